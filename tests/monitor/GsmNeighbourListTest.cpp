/*
 * Checks the text form of a neighbour list, where channels are written singly or as dash ranges
 * and, with BSICs, channels and BSICs alternate. The tests cover parsing, formatting, a round trip
 * between the two, the edit-key filter and the limit message. The second half drives
 * SelectBandModel, which maps a band number to its checkboxes and back: 0 is the default, 1 and 2
 * are the European 900 and 1800 bands, 3 is both and 4 is the American bands.
 */
#include <gtest/gtest.h>

#include "monitor/NeighbourList.h"
#include "monitor/SelectBandModel.h"

namespace orvento::monitor {
namespace {

using Channels = std::vector<std::uint16_t>;

// Ranges are inclusive and count toward the limit, so 1-16 is exactly sixteen channels. In BSIC
// form a range shares the BSIC that follows it, so 10-11,3 gives BSIC 3 twice.
TEST(GsmNeighbourListTest, AcceptedTexts) {
    const struct {
        const char* text;
        bool withBsic;
        NeighbourList list;
    } cases[] = {
        {"10-12,20", false, {{10, 11, 12, 20}, {}}},
        {"5", false, {{5}, {}}},
        {"0,65535", false, {{0, 65535}, {}}},
        {"", false, {}},
        {"1-16", false, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {}}},
        {"10,5,20,7", true, {{10, 20}, {5, 7}}},
        {"10-11,3,20,65535", true, {{10, 11, 20}, {3, 3, 65535}}},
    };
    for (const auto& c : cases) {
        const auto list = parseNeighbourList(c.text, c.withBsic);
        ASSERT_TRUE(list) << c.text;
        EXPECT_EQ(*list, c.list) << c.text;
    }
}

// Seventeen channels fail whether written as a range or listed one by one. In BSIC form, an odd
// count of numbers, a BSIC above 65535 or a range in a BSIC position fails, and spaces are never
// accepted.
TEST(GsmNeighbourListTest, RejectedTexts) {
    const struct {
        const char* text;
        bool withBsic;
    } cases[] = {
        {"12-10", false},  // end below start
        {"12-12", false},  // end not above start
        {"5,,6", false},   // a comma where a number must be
        {",5", false},
        {"5,", false},
        {"1-2-3", false},  // a second dash
        {"5-", false},     // missing end
        {"-5", false},
        {"65536", false},  // above 65535
        {"99999999999", false},
        {"1-17", false},  // seventeen channels
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17", false},
        {"0-65535", false},
        {"10,5,20", true},  // missing BSIC
        {"10", true},
        {"10,70000", true},
        {"10,5-6", true},  // a BSIC is no range
        {"1 2", false},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(parseNeighbourList(c.text, c.withBsic)) << c.text;
}

// Only ascending runs of consecutive channels collapse into ranges, and list order is kept; in
// BSIC form no ranges are written, and channels lacking a BSIC get 0.
TEST(GsmNeighbourListTest, FormattedTexts) {
    const struct {
        NeighbourList list;
        bool withBsic;
        const char* text;
    } cases[] = {
        {{{10, 11, 12, 20}, {}}, false, "10-12,20"},
        {{{10, 11, 20, 21, 22, 5}, {}}, false, "10-11,20-22,5"},
        {{{12, 11, 10}, {}}, false, "12,11,10"},
        {{{65534, 65535}, {}}, false, "65534-65535"},
        {{}, false, ""},
        {{{10, 20}, {5, 7}}, true, "10,5,20,7"},
        {{{10, 20, 30}, {5}}, true, "10,5,20,0,30,0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNeighbourList(c.list, c.withBsic), c.text);
}

TEST(GsmNeighbourListTest, FormattedTextReadsBackAsTheSameList) {
    const NeighbourList list{{3, 4, 5, 9, 100, 101}, {}};
    EXPECT_EQ(parseNeighbourList(formatNeighbourList(list, false), false), list);
    const NeighbourList withBsics{{3, 4, 9}, {1, 2, 3}};
    EXPECT_EQ(parseNeighbourList(formatNeighbourList(withBsics, true), true), withBsics);
}

// Only digits, dash and comma pass; spaces, letters and other punctuation are refused.
TEST(GsmNeighbourListTest, EditTakesDigitsDashAndComma) {
    for (char c : std::string("0123456789-,"))
        EXPECT_TRUE(isNeighbourListChar(c)) << c;
    for (char c : std::string(" a;.+"))
        EXPECT_FALSE(isNeighbourListChar(c)) << c;
}

// The message must carry the limit 16 with its %1 placeholder already replaced.
TEST(GsmNeighbourListTest, ErrorNamesTheLimitOfSixteen) {
    const core::StringTable strings;
    const std::string text = neighbourListError(strings);
    EXPECT_NE(text.find("You can specify a maximum of 16 neighbours in the list."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("%1"), std::string::npos);
}

using Band = SelectBandModel;

// An unknown band such as 9 opens as the default and is reported back as 0.
TEST(GsmSelectBandTest, OpeningShowsTheBand) {
    const struct {
        int band;
        bool useDefault, european, american, b900, b1800;
    } cases[] = {
        {0, true, false, false, false, false}, {1, false, true, false, true, false},
        {2, false, true, false, false, true},  {3, false, true, false, true, true},
        {4, false, false, true, false, false}, {9, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        const Band m(c.band);
        EXPECT_EQ(m.checked(Band::UseDefault), c.useDefault) << c.band;
        EXPECT_EQ(m.checked(Band::EuropeanBands), c.european) << c.band;
        EXPECT_EQ(m.checked(Band::AmericanBands), c.american) << c.band;
        EXPECT_EQ(m.checked(Band::Band900), c.b900) << c.band;
        EXPECT_EQ(m.checked(Band::Band1800), c.b1800) << c.band;
        EXPECT_EQ(m.band(), c.band == 9 ? 0 : c.band);
    }
}

// Setters on disabled controls are ignored, so the band stays 0.
TEST(GsmSelectBandTest, DefaultDisablesEverythingElse) {
    Band m(0);
    for (auto control : {Band::EuropeanBands, Band::AmericanBands, Band::Band900, Band::Band1800})
        EXPECT_FALSE(m.enabled(control)) << control;
    EXPECT_TRUE(m.enabled(Band::UseDefault));
    m.set900(true);
    m.selectAmerican();
    EXPECT_EQ(m.band(), 0) << "disabled controls do not change";
}

// Leaving the default picks the European bands with 900 ticked, giving band 1.
TEST(GsmSelectBandTest, ClearingDefaultChoosesAtLeastOneBand) {
    Band m(0);
    m.setUseDefault(false);
    EXPECT_TRUE(m.enabled(Band::EuropeanBands));
    EXPECT_TRUE(m.enabled(Band::AmericanBands));
    EXPECT_TRUE(m.checked(Band::EuropeanBands));
    EXPECT_TRUE(m.checked(Band::Band900));
    EXPECT_TRUE(m.enabled(Band::Band900));
    EXPECT_EQ(m.band(), 1);
}

// Switching from American to European ticks 900 so that a band is chosen (band 1); going back to
// American gives 4 again.
TEST(GsmSelectBandTest, BandBoxesOnlyWithTheEuropeanBands) {
    Band m(4);
    EXPECT_FALSE(m.enabled(Band::Band900));
    EXPECT_FALSE(m.enabled(Band::Band1800));
    m.selectEuropean();
    EXPECT_TRUE(m.enabled(Band::Band1800));
    EXPECT_TRUE(m.checked(Band::Band900)) << "one band is ticked on the way in";
    EXPECT_EQ(m.band(), 1);
    m.selectAmerican();
    EXPECT_FALSE(m.enabled(Band::Band900));
    EXPECT_EQ(m.band(), 4);
}

// Unticking the last box ticks the other one instead: from band 2, clearing 1800 gives 900 (band
// 1), and clearing 900 then gives 1800 (band 2).
TEST(GsmSelectBandTest, OneBandBoxStaysTicked) {
    Band m(3);
    m.set900(false);
    EXPECT_EQ(m.band(), 2);
    m.set1800(false);
    EXPECT_TRUE(m.checked(Band::Band900));
    EXPECT_EQ(m.band(), 1);
    m.set900(false);
    EXPECT_TRUE(m.checked(Band::Band1800));
    EXPECT_EQ(m.band(), 2);
    m.set900(true);
    EXPECT_EQ(m.band(), 3);
}

// The default reads as 0, but the earlier choice is kept and comes back when the default is
// cleared.
TEST(GsmSelectBandTest, TickingDefaultAgainGivesZeroAndKeepsTheChoice) {
    Band m(2);
    m.setUseDefault(true);
    EXPECT_EQ(m.band(), 0);
    EXPECT_FALSE(m.enabled(Band::Band1800));
    m.setUseDefault(false);
    EXPECT_EQ(m.band(), 2);
}

}  // namespace
}  // namespace orvento::monitor
