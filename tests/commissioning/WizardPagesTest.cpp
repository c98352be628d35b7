/*
 * Checks the wizard page store functions, which turn the text typed on a page into stored values
 * or point at the first bad field. Each storeX call returns a CheckResult that tests false on
 * success; otherwise it names the refused control, its row where the page has rows, and the
 * message to show. A refused store is expected to leave the values struct as it was. Expected
 * messages are rebuilt from the same string table with core::fillIn, so exact texts are compared.
 */
#include "commissioning/WizardPages.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Text.h"

namespace orvento::commissioning {
namespace {

// A default string table shared by all cases, so expected messages come from the same source as
// the pages' own messages.
const core::StringTable kStrings;

// The generic integer-range message with both bounds filled in; enterBetween("0", "65535") is the
// text for the GSM altitude range.
std::string enterBetween(const char* min, const char* max) {
    return core::fillIn(kStrings.text(core::strings::kEnterInteger), {min, max});
}

// The same idea for a field that has its own range message, chosen by string id.
std::string between(std::uint32_t id, const char* min, const char* max) {
    return core::fillIn(kStrings.text(id), {min, max});
}

// Every field except the altitude text is valid, so each case changes only what it tests.
GpsEntry gpsEntry(std::string altitude) {
    GpsEntry e;
    e.latitude = 60.5;
    e.longitude = 24.25;
    e.altitude = std::move(altitude);
    e.gsmAltitude = "47";
    e.selfSurveyTime = "24";
    return e;
}

TEST(GpsPage, AltitudeTextBecomesCentimetres) {
    struct Case {
        const char* text;
        bool imperial;
        std::int32_t cm;
    };
    // Fractional centimetres are dropped: "12.345" m gives 1234 and "-3.5" m gives -350, while
    // "0.29" must still give 29. With imperial set the text is feet: 100 ft × 30.48 = 3048 cm, and
    // 10.5 ft = 320.04 cm stores 320.
    const Case cases[] = {
        {"12.345", false, 1234}, {"12.34", false, 1234}, {"0.29", false, 29},
        {"-3.5", false, -350},   {"100", true, 3048},    {"10.5", true, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GpsPageValues values;
        EXPECT_FALSE(storeGps(gpsEntry(c.text), c.imperial, values, kStrings));
        EXPECT_EQ(values.altitude, c.cm);
    }
}

TEST(GpsPage, BadEntriesKeepThePage) {
    struct Case {
        const char* name;
        GpsEntry entry;
        int control;
        std::string message;
    };
    // A comma as decimal separator is refused.
    GpsEntry badAltitude = gpsEntry("12,5");
    GpsEntry gsmTooHigh = gpsEntry("1");
    gsmTooHigh.gsmAltitude = "65536";
    GpsEntry gsmText = gpsEntry("1");
    gsmText.gsmAltitude = "4x";
    GpsEntry surveyZero = gpsEntry("1");
    surveyZero.selfSurveyTime = "0";
    // A non-integer GSM altitude gets the whole-number message, while an integer out of range gets
    // the range message. The self-survey time must be at least 1.
    const Case cases[] = {
        {"altitude not a number", badAltitude, control::kGpsAltitude,
         kStrings.text(core::strings::kEnterDecimal)},
        {"GSM altitude above 65535", gsmTooHigh, control::kGsmAltitude, enterBetween("0", "65535")},
        {"GSM altitude not an integer", gsmText, control::kGsmAltitude,
         kStrings.text(core::strings::kEnterWholeNumber)},
        {"self-survey time 0", surveyZero, control::kSelfSurveyTime, enterBetween("1", "65535")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpsPageValues values;
        const CheckResult result = storeGps(c.entry, false, values, kStrings);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->control, c.control);
        EXPECT_EQ(result->message, c.message);
        // Valid entries hold GSM altitude 47, so a 0 here means the failing check ran before
        // anything was written.
        EXPECT_EQ(values.gsmAltitude, 0) << "nothing is stored from a failed check";
    }
}

TEST(GpsPage, StartSelfSurveyZeroesThePositionAndSetsMode2) {
    // The altitude text is not a number, yet the store succeeds because starting a self-survey
    // skips the position fields.
    GpsEntry e = gpsEntry("not looked at");
    e.startSelfSurvey = true;
    e.useAsSurveyed = true;
    GpsPageValues values;
    EXPECT_FALSE(storeGps(e, false, values, kStrings));
    EXPECT_EQ(values.latitude, 0);
    EXPECT_EQ(values.altitude, 0);
    EXPECT_FALSE(values.useAsSurveyed);
    EXPECT_EQ(values.modeCode(), 2);
}

TEST(BtsPage, ImperialAltitudeIsKeptInWholeMetres) {
    BtsPageValues values;
    // 100 ft is 30.48 m, and the BTS page keeps whole metres, so it stores 30. The height text is
    // kept as typed.
    EXPECT_FALSE(storeBts({60.1, 24.9, "100", "30 m mast"}, true, values, kStrings));
    EXPECT_EQ(values.altitude, 30);
    EXPECT_EQ(values.height, "30 m mast");
    // 65536 is refused, and the 30 from the previous call stays.
    const CheckResult tooHigh = storeBts({0, 0, "65536", ""}, false, values, kStrings);
    ASSERT_TRUE(tooHigh);
    EXPECT_EQ(tooHigh->control, control::kBtsAltitude);
    EXPECT_EQ(values.altitude, 30);
}

TEST(RfPage, DelayChecks) {
    struct Case {
        const char* name;
        RfEntry entry;
        int control;  // 0: accepted
        std::string message;
    };
    // The accepted row puts each field at a bound: the GPS delay at 65535, the GSM delay at
    // -65535, the frame clock delay at 2000 and the external one at 0. A non-numeric GPS delay
    // gets the range message, but an empty external delay gets the whole-number message.
    const Case cases[] = {
        {"all in range", {"65535", "-65535", "2000", "0"}, 0, ""},
        {"GPS delay -5",
         {"-5", "0", "0", "0"},
         control::kGpsAntennaDelay,
         enterBetween("0", "65535")},
        {"GPS delay text",
         {"abc", "0", "0", "0"},
         control::kGpsAntennaDelay,
         enterBetween("0", "65535")},
        {"GSM delay 70000",
         {"0", "70000", "0", "0"},
         control::kGsmAntennaDelay,
         between(core::strings::kGsmDelayRange, "-65535", "65535")},
        {"frame clock delay 2001",
         {"0", "0", "2001", "0"},
         control::kFrameClockDelay,
         enterBetween("0", "2000")},
        {"external frame clock delay empty",
         {"0", "0", "0", ""},
         control::kExtFrameClockDelay,
         kStrings.text(core::strings::kEnterWholeNumber)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RfPageValues values;
        const CheckResult result = storeRf(c.entry, values, kStrings);
        if (c.control == 0) {
            EXPECT_FALSE(result);
            EXPECT_EQ(values.gsmAntennaDelay, -65535);
            continue;
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(result->control, c.control);
        EXPECT_EQ(result->message, c.message);
    }
}

RtdEntry rtdEntry(const char* channels) {
    RtdEntry e;
    e.channels = channels;
    e.ci.fill("0");
    e.delay.fill("0");
    return e;
}

TEST(RtdPage, ChannelCountCisAndDelays) {
    struct Case {
        const char* name;
        RtdEntry entry;
        int control;  // 0: accepted
        int row;
        std::string message;
    };
    RtdEntry twoZeroCis = rtdEntry("2");
    RtdEntry duplicate = rtdEntry("2");
    duplicate.ci[0] = "5";
    duplicate.ci[3] = "5";
    RtdEntry ciTooHigh = rtdEntry("1");
    ciTooHigh.ci[2] = "65536";
    RtdEntry delayLow = rtdEntry("1");
    delayLow.delay[1] = "-32769";
    // Rows are reported one-based: ci[3] is row 4 and delay[1] is row 2. A CI of 0 may repeat.
    // Rows past the channel count are still checked, as with ci[3] when there are two channels.
    const Case cases[] = {
        {"0 channels", rtdEntry("0"), 0, 0, ""},
        {"two rows with CI 0", twoZeroCis, 0, 0, ""},
        {"16 channels", rtdEntry("16"), control::kRtdChannels, 0,
         between(core::strings::kChannelCountRange, "0", "15")},
        {"two rows with CI 5", duplicate, control::kRtdCi, 4,
         kStrings.text(core::strings::kCiDuplicate)},
        {"CI 65536", ciTooHigh, control::kRtdCi, 3, between(core::strings::kCiRange, "0", "65535")},
        {"delay -32769", delayLow, control::kRtdDelay, 2,
         between(core::strings::kRtdDelayRange, "-32768", "32767")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtdPageValues values;
        const CheckResult result = storeRtd(c.entry, values, kStrings);
        if (c.control == 0) {
            EXPECT_FALSE(result);
            continue;
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(result->control, c.control);
        EXPECT_EQ(result->row, c.row);
        EXPECT_EQ(result->message, c.message);
    }
}

TEST(NeighbourPage, DuplicateCiIsRefusedOnTheSecondRow) {
    // Every row starts valid. Indices 1 and 6, which are rows 2 and 7, then share CI 7.
    std::array<NeighbourEntry, kNeighbourRows> entries;
    for (auto& e : entries)
        e = {0, 0, "0", "0"};
    entries[1].ci = "7";
    entries[6].ci = "7";
    std::array<NeighbourRow, kNeighbourRows> rows{};
    const CheckResult result = storeNeighbours(entries, false, rows, kStrings);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->row, 7);  // the second of the two
    entries[6].ci = "8";
    entries[6].altitude = "100";
    // With the duplicate gone the store succeeds, and imperial 100 ft becomes 30 whole metres.
    EXPECT_FALSE(storeNeighbours(entries, true, rows, kStrings));
    EXPECT_EQ(rows[6].ci, 8);
    EXPECT_EQ(rows[6].altitude, 30);
}

SystemEntry systemEntry(bool clockOutput, const char* offset, const char* list) {
    return {.btsTypeIndex = 1,
            .alarms = true,
            .clockOutput = clockOutput,
            .frameNumberOffset = offset,
            .timeSlotOffset = "0",
            .neighbourList = list};
}

TEST(SystemPage, FrameOffsetAndNeighbourList) {
    // Every bad neighbour list gets this one message, which takes the 16-number limit as its
    // argument.
    const std::string listMessage =
        core::fillIn(kStrings.text(core::strings::kNeighbourListInvalid), {"16"});
    struct Case {
        const char* name;
        SystemEntry entry;
        int control;  // 0: accepted
        std::string message;
    };
    // Offset 52 is refused only while the clock output is on. Lists refuse empty items, a trailing
    // comma, values above 65535, more than 16 numbers, and signs.
    const Case cases[] = {
        {"offset 52 with the clock on", systemEntry(true, "52", "1"), control::kFrameNumberOffset,
         kStrings.text(core::strings::kFrameOffsetHigh)},
        {"offset 52 with the clock off is not looked at", systemEntry(false, "52", "1"), 0, ""},
        {"two commas in a row", systemEntry(false, "0", "1,,2"), control::kNeighbourList,
         listMessage},
        {"a trailing comma", systemEntry(false, "0", "1,2,"), control::kNeighbourList, listMessage},
        {"65536", systemEntry(false, "0", "65536"), control::kNeighbourList, listMessage},
        {"seventeen numbers", systemEntry(false, "0", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"),
         control::kNeighbourList, listMessage},
        {"a minus sign", systemEntry(false, "0", "-1"), control::kNeighbourList, listMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemPageValues values;
        const CheckResult result = storeSystem(c.entry, values, kStrings);
        if (c.control == 0) {
            EXPECT_FALSE(result);
            continue;
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(result->control, c.control);
        EXPECT_EQ(result->message, c.message);
    }
}

TEST(SystemPage, ShortListFillsWithZerosAndClockOffMeansNoOffset) {
    SystemPageValues values;
    // Three numbers fill slots 0 to 2 and the rest become 0. With the clock off the offset is not
    // stored, and kNoFrameNumberOffset takes its place.
    ASSERT_FALSE(storeSystem(systemEntry(false, "52", "1,2,3"), values, kStrings));
    EXPECT_EQ(values.channels[0], 1);
    EXPECT_EQ(values.channels[2], 3);
    EXPECT_EQ(values.channels[3], 0);
    EXPECT_EQ(values.channels[15], 0);
    EXPECT_EQ(values.frameNumberOffset, kNoFrameNumberOffset);
    EXPECT_EQ(neighbourListText(values.channels), "1,2,3,0,0,0,0,0,0,0,0,0,0,0,0,0");
    // An empty list is accepted and clears the channels left by the previous store.
    ASSERT_FALSE(storeSystem(systemEntry(true, "51", ""), values, kStrings));
    EXPECT_EQ(values.frameNumberOffset, 51);
    EXPECT_EQ(values.channels[0], 0);
}

TEST(Q1Page, AddressLimits) {
    Q1PageValues values;
    EXPECT_FALSE(storeQ1("4095", 3, values, kStrings));
    EXPECT_EQ(values.address, 4095);
    EXPECT_EQ(values.speedIndex, 3);
    const CheckResult result = storeQ1("4096", 4, values, kStrings);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->control, control::kQ1Address);
    EXPECT_EQ(result->message, enterBetween("0", "4095"));
    EXPECT_EQ(values.address, 4095);
}

TEST(EntryText, WholeAndDecimalNumbers) {
    // wholeNumber trims spaces and takes a sign, but refuses empty text, an inner space and
    // 99999999999.
    EXPECT_EQ(wholeNumber(" 42 "), 42);
    EXPECT_EQ(wholeNumber("+7"), 7);
    EXPECT_EQ(wholeNumber("-7"), -7);
    EXPECT_FALSE(wholeNumber(""));
    EXPECT_FALSE(wholeNumber("4 2"));
    EXPECT_FALSE(wholeNumber("99999999999"));
    // decimalNumber accepts a leading point but refuses exponents, a second point and a lone sign.
    EXPECT_EQ(decimalNumber("12.5"), 12.5);
    EXPECT_EQ(decimalNumber(".5"), 0.5);
    EXPECT_FALSE(decimalNumber("1e3"));
    EXPECT_FALSE(decimalNumber("1.2.3"));
    EXPECT_FALSE(decimalNumber("-"));
    EXPECT_FALSE(storedLength(1e9, false, 100));  // beyond 32 bits of centimetres
}

}  // namespace
}  // namespace orvento::commissioning
