/*
 * Loads small work-order plans into a CWorkOrderDoc and checks what ReadAll copies into a
 * CWorkOrderData. The tests cover every field of a complete LMU, which parameter is reported as
 * missing, where the reads stop, and how text that is not a number reads. The neighbour list
 * readers are also called directly, to check how each list item becomes one channel pair and five
 * position words. Each test loads its own document, so no state carries from one test to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorkOrderText.h"
#include "commissioning/WorkOrderData.h"
#include "commissioning/WorkOrderDoc.h"

namespace orvento::commissioning {
namespace {

using namespace test;
using Words16 = std::vector<std::uint16_t>;
using Words32 = std::vector<std::int32_t>;

// Loads the body as a plan; the test fails when it does not load.
void loadPlan(CWorkOrderDoc& doc, const std::string& body) {
    // Loads the body under the name plan.xml with empty options. ASSERT_TRUE inside this void
    // helper only returns from the helper, so a calling test goes on after a failed load, with the
    // failure already recorded.
    const LoadResult result = doc.loadBuffer(plan(body), "plan.xml", {});
    ASSERT_TRUE(result) << result.detail;
}

// Builds one LMU named L from the default LMU parameters with the changes applied, followed by its
// neighbour list. A change to std::nullopt leaves that parameter out, which the missing-parameter
// test relies on.
std::string lmuWith(const Params& changes,
                    const std::vector<Params>& items = {itemParams(62, 3, 5, 10021),
                                                        itemParams(75, 3, 2, 10022)}) {
    return lmuObject("L", paramsXml(withParams(changes)) + neighbourList(items));
}

TEST(ReadAll, EveryFieldOfACompleteLmu) {
    CWorkOrderDoc doc;
    // The BTS object placed first must not be taken for the LMU. The name is given in UTF-8 and
    // comes back converted to the 8-bit code page.
    loadPlan(doc, otherObject("BTS", "B") + lmuWith({{"lmuName", "K\xC3\xB6ln 1"}}));
    CWorkOrderData d;
    ASSERT_TRUE(ReadAll(doc, d));
    EXPECT_EQ(d.name, "K\xF6ln 1");  // in the 8-bit code page
    EXPECT_EQ(d.type, "L2");
    EXPECT_EQ(d.q1Address, 12);
    EXPECT_EQ(d.q1Speed, 3);
    EXPECT_EQ(d.q1AlarmOutput, 1);
    EXPECT_EQ(d.clockConf, 1);
    EXPECT_DOUBLE_EQ(d.btsLatitude, 60.1701234);
    EXPECT_DOUBLE_EQ(d.btsLongitude, 24.9401234);
    EXPECT_DOUBLE_EQ(d.gpsLatitude, 60.1701354);
    EXPECT_DOUBLE_EQ(d.gpsLongitude, 24.9401154);
    EXPECT_DOUBLE_EQ(d.gsmLatitude, 60.1701294);
    EXPECT_DOUBLE_EQ(d.gsmLongitude, 24.9401274);
    EXPECT_EQ(d.btsAltitude, 42);
    EXPECT_EQ(d.gpsAltitude, 4650);
    EXPECT_EQ(d.gpsStartSelfSurvey, 1);
    EXPECT_EQ(d.gpsUseAsSurveyed, 0);
    EXPECT_EQ(d.gsmAltitude, 47);
    EXPECT_EQ(d.band, 1);
    EXPECT_EQ(d.btsType, 4);
    EXPECT_EQ(d.rtdDelay, 7);
    EXPECT_EQ(d.frameOffset, 12);
    EXPECT_EQ(d.timeSlotOffset, 3);
    EXPECT_EQ(d.gpsAntennaDelay, 310);
    EXPECT_EQ(d.gsmAntennaDelay, 145);
    EXPECT_EQ(d.frameClockDelay, 80);
    EXPECT_EQ(d.extFrameClockDelay, 25);
    // Each item gives its BCCH, then its BSIC packed as NCC * 8 + BCC. So the first item's 62, 3,
    // 5 gives 62 and 29, and the second's 75, 3, 2 gives 75 and 26.
    EXPECT_EQ(d.neighbourChannels, (Words16{62, 3 * 8 + 5, 75, 3 * 8 + 2}));
    // Five words per item: cell id, GSM antenna latitude and longitude, altitude 35 and RTD delay
    // 20.
    EXPECT_EQ(d.neighbourPositions,
              (Words32{10021, 601702345, 249412345, 35, 20, 10022, 601702345, 249412345, 35, 20}));
}

TEST(ReadAll, EachMissingParameterFailsAtItsPlaceInTheOrder) {
    // Every name in lmuParams() is removed in turn, so a parameter added there must also be read
    // by ReadAll, or this loop fails.
    for (const auto& [name, value] : lmuParams()) {
        CWorkOrderDoc doc;  // no list items, which could hold a parameter of the same name
        loadPlan(doc, lmuWith({{name, std::nullopt}}, {}));
        CWorkOrderData d;
        std::string missing;
        EXPECT_FALSE(ReadAll(doc, d, &missing)) << name;
        EXPECT_EQ(missing, name);
    }
    // The reads before the missing one keep their values, the ones after it are not made.
    CWorkOrderDoc doc;
    // lmuClockConf sits in the middle of the read order. extFrameClockDelay and btsType are read
    // before it; band and the neighbour channels come after it. A field whose read is not reached
    // keeps -1, its starting value.
    loadPlan(doc, lmuWith({{"lmuClockConf", std::nullopt}}));
    CWorkOrderData d;
    EXPECT_FALSE(ReadAll(doc, d));
    EXPECT_EQ(d.extFrameClockDelay, 25);
    EXPECT_EQ(d.btsType, 4);
    EXPECT_EQ(d.clockConf, -1);
    EXPECT_EQ(d.band, -1);
    EXPECT_TRUE(d.neighbourChannels.empty());
}

TEST(ReadAll, FrameOffset255MeansNoClockConfiguration) {
    CWorkOrderDoc doc;
    // A frame offset of 255 overrides the stored configuration: clockConf reads as 0 although
    // lmuClockConf holds 3.
    loadPlan(doc, lmuWith({{"lmuFrameOffset", "255"}, {"lmuClockConf", "3"}}));
    CWorkOrderData d;
    ASSERT_TRUE(ReadAll(doc, d));
    EXPECT_EQ(d.frameOffset, 255);
    EXPECT_EQ(d.clockConf, 0);
}

TEST(ReadAll, TextThatIsNotANumberReadsAsZero) {
    CWorkOrderDoc doc;
    // Text that is not a number does not fail the read; both the integer and the real field come
    // out as zero.
    loadPlan(doc, lmuWith({{"lmuQ1Speed", "fast"}, {"lmuBTSAntennaLatitudeLocation", "north"}}));
    CWorkOrderData d;
    ASSERT_TRUE(ReadAll(doc, d));
    EXPECT_EQ(d.q1Speed, 0);
    EXPECT_EQ(d.btsLatitude, 0.0);
}

// A lookup by name takes whichever match comes first in the document. So the item's 35 wins when
// the list comes first, and the LMU's own 47 wins otherwise.
TEST(ReadAll, AParameterInTheLmuAndInListItemsDocumentOrderWins) {
    const Params items = itemParams(62, 3, 5, 10021);  // its altitude is 35
    {
        CWorkOrderDoc doc;  // the list before the LMU's own parameter
        loadPlan(doc, lmuObject("L", neighbourList({items}) + paramsXml(lmuParams())));
        CWorkOrderData d;
        ASSERT_TRUE(ReadAll(doc, d));
        EXPECT_EQ(d.gsmAltitude, 35);
    }
    {
        CWorkOrderDoc doc;  // the LMU's own parameter first
        loadPlan(doc, lmuObject("L", paramsXml(lmuParams()) + neighbourList({items})));
        CWorkOrderData d;
        ASSERT_TRUE(ReadAll(doc, d));
        EXPECT_EQ(d.gsmAltitude, 47);
    }
}

TEST(NeighbourList, EmptyListGivesNoWordsAndSucceeds) {
    CWorkOrderDoc doc;
    loadPlan(doc, lmuWith({}, {}));
    CWorkOrderData d;
    // The vectors are replaced by the read, not appended to.
    d.neighbourChannels = {1, 2};  // from an earlier read: emptied
    ASSERT_TRUE(ReadAll(doc, d));
    EXPECT_TRUE(d.neighbourChannels.empty());
    EXPECT_TRUE(d.neighbourPositions.empty());
}

TEST(NeighbourList, NoListFails) {
    CWorkOrderDoc doc;
    // Without a list, both readers fail on their own, and ReadAll names the list parameter.
    loadPlan(doc, lmuObject("L", paramsXml(lmuParams())));
    Words16 channels;
    Words32 positions;
    EXPECT_FALSE(doc.ReadNeighbourChannels(channels));
    EXPECT_FALSE(doc.ReadNeighbourPositions(positions));
    CWorkOrderData d;
    std::string missing;
    EXPECT_FALSE(ReadAll(doc, d, &missing));
    EXPECT_EQ(missing, "lmuDefaultNeighbourList");
}

TEST(NeighbourList, ItemWithoutCellIdFailsAfterTheChannelsWereRead) {
    Params second = itemParams(75, 3, 2, 10022);
    // The channel reader does not use cell ids, so it succeeds for both items. The position reader
    // has already written the first item's five words when it fails on the second. ReadAll stops
    // there, before the frame offset.
    second.erase(second.begin() + 3);  // CellID
    CWorkOrderDoc doc;
    loadPlan(doc, lmuWith({}, {itemParams(62, 3, 5, 10021), second}));
    CWorkOrderData d;
    std::string missing;
    EXPECT_FALSE(ReadAll(doc, d, &missing));
    EXPECT_EQ(missing, "lmuDefaultNeighbourList");
    EXPECT_EQ(d.neighbourChannels, (Words16{62, 29, 75, 26}));  // the channel reader succeeded
    EXPECT_EQ(d.neighbourPositions, (Words32{10021, 601702345, 249412345, 35, 20}));
    EXPECT_EQ(d.frameOffset, -1);  // not reached
}

// Coordinates are read as reals, truncated toward zero and clamped to the 32-bit range. BCCH and
// the packed BSIC are cut to 16 bits, so 70000 becomes 4464 and 8191 * 8 + 9 = 65537 becomes 1. An
// NCC of "x" reads as 0, leaving 0 * 8 + 5 = 5.
TEST(NeighbourList, ItemValues) {
    struct Case {
        const char* name;
        Params changes;
        Words16 channels;
        Words32 positions;
    };
    const Case cases[] = {
        {"coordinates truncated toward zero",
         {{"lmuGSMAntennaLatitude", "-1234567"}, {"lmuGSMAntennaLongitude", "1234567.9"}},
         {62, 29},
         {10021, -1234567, 1234567, 35, 20}},
        {"negative fraction truncated toward zero",
         {{"lmuGSMAntennaLatitude", "-1234567.9"}, {"lmuGSMAntennaLongitude", "1e3"}},
         {62, 29},
         {10021, -1234567, 1000, 35, 20}},
        {"coordinate beyond 32 bits saturates",
         {{"lmuGSMAntennaLatitude", "1e12"}, {"lmuGSMAntennaLongitude", "-1e12"}},
         {62, 29},
         {10021, 2147483647, -2147483647 - 1, 35, 20}},
        {"BSIC and BCCH cut to 16 bits",
         {{"bcchFrequency", "70000"}, {"bsicNCC", "8191"}, {"bsicBCC", "9"}},
         {static_cast<std::uint16_t>(70000), static_cast<std::uint16_t>(8191 * 8 + 9)},
         {10021, 601702345, 249412345, 35, 20}},
        {"letters read as zero",
         {{"bsicNCC", "x"}, {"RTDCompensationDelay", "n/a"}},
         {62, 5},
         {10021, 601702345, 249412345, 35, 0}},
    };
    for (const Case& c : cases) {
        Params item = itemParams(62, 3, 5, 10021);
        // Only names the item already holds are changed; a misspelt name leaves the default in
        // place.
        for (const auto& [name, value] : c.changes)
            for (auto& [n, v] : item)
                if (n == name) v = value;
        CWorkOrderDoc doc;
        loadPlan(doc, lmuWith({}, {item}));
        Words16 channels;
        Words32 positions;
        EXPECT_TRUE(doc.ReadNeighbourChannels(channels)) << c.name;
        EXPECT_TRUE(doc.ReadNeighbourPositions(positions)) << c.name;
        EXPECT_EQ(channels, c.channels) << c.name;
        EXPECT_EQ(positions, c.positions) << c.name;
    }
}

TEST(Getters, RelativeToAContextElement) {
    CWorkOrderDoc doc;
    loadPlan(doc, lmuWith({}));
    std::int32_t value = 0;
    // getInteger searches below the LMU, so the first list item's CellID is found; an unknown name
    // returns false.
    EXPECT_TRUE(doc.getInteger("CellID", value));  // a descendant search from the LMU
    EXPECT_EQ(value, 10021);
    EXPECT_FALSE(doc.getInteger("noSuchParameter", value));
    EXPECT_FALSE(doc.getInteger("name\"] | //*[\"", value));  // never built into an expression
}

}  // namespace
}  // namespace orvento::commissioning
