/*
 * Checks the wizard's field checks against a default string table. A check returns nothing when
 * the text passes, or a result naming the control, the row and a warning text. Expected messages
 * are filled in from the same table, so they must match exactly. The bound checks that Back makes
 * are tested case by case, then compared with what Next's store functions return.
 */
#include "commissioning/WizardFieldChecks.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "core/Text.h"

namespace orvento::commissioning {
namespace {

const core::StringTable kStrings;

std::string between(std::uint32_t id, const char* min, const char* max) {
    // Fills min and max into the text of the given message, the way the range messages are built.
    return core::fillIn(kStrings.text(id), {min, max});
}

std::string enterBetween(const char* min, const char* max) {
    return between(core::strings::kEnterInteger, min, max);
}

// What a check is expected to give: nothing, or a failure naming the field and its message.
struct Expected {
    int control = 0;  // 0: the value passes
    int row = 0;
    std::string message;
};

void expectResult(const CheckResult& result, const Expected& expected) {
    if (expected.control == 0) {
        // The streamed message is evaluated only when this assertion fails, that is when result
        // holds a failure, so the dereference then has a value.
        EXPECT_FALSE(result) << result->message;
        return;
    }
    // Stops this helper before the dereferences below when the check passed unexpectedly.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->control, expected.control);
    EXPECT_EQ(result->row, expected.row);
    EXPECT_EQ(result->message, expected.message);
    EXPECT_EQ(result->icon, core::PromptIcon::Warning);
}

TEST(RtdChannelsField, TakesZeroToFifteen) {
    const std::string bad = between(core::strings::kChannelCountRange, "0", "15");
    struct Case {
        const char* text;
        bool passes;
    };
    // Surrounding spaces are accepted. Trailing letters and numbers beyond 32 bits are not.
    // Failures name the channel-count control with row 0.
    const Case cases[] = {
        {"0", true},   {"15", true}, {" 7 ", true}, {"16", false},
        {"-1", false}, {"", false},  {"3x", false}, {"99999999999", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expectResult(checkRtdChannelsField(c.text, kStrings),
                     c.passes ? Expected{} : Expected{control::kRtdChannels, 0, bad});
    }
}

TEST(RtdDelayField, TakesSixteenBitSignedNanoseconds) {
    const std::string bad = between(core::strings::kRtdDelayRange, "-32768", "32767");
    struct Case {
        const char* text;
        bool passes;
    };
    const Case cases[] = {
        {"-32768", true}, {"32767", true}, {"0", true},   {"-32769", false},
        {"32768", false}, {"", false},     {"1-", false}, {"70000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The row given, 9, is carried into the failure unchanged.
        expectResult(checkRtdDelayField(9, c.text, kStrings),
                     c.passes ? Expected{} : Expected{control::kRtdDelay, 9, bad});
    }
}

TEST(CiField, RangeAndDuplicatesAmongAllOtherRows) {
    const std::string range = between(core::strings::kCiRange, "0", "65535");
    const std::string duplicate = kStrings.text(core::strings::kCiDuplicate);
    struct Case {
        const char* name;
        std::array<const char*, 4> firstRows;  // rows 1..4; the others hold "0"
        int row;
        Expected expected;
    };
    // CIs must lie in 0 to 65535 and be unique, compared by value, so " 05" matches "5". Zero may
    // repeat. Both rows of an equal pair fail. Text in another row that is not a number never
    // counts as a match. Each expected 2002 must equal the kNeighbourCi passed below for these
    // cases to hold.
    const Case cases[] = {
        {"unique CI", {"5", "6", "7", "8"}, 2, {}},
        {"highest CI", {"65535", "0", "0", "0"}, 1, {}},
        {"above 65535", {"65536", "0", "0", "0"}, 1, {2002, 1, range}},
        {"negative", {"0", "-1", "0", "0"}, 2, {2002, 2, range}},
        {"not a number", {"0", "0", "abc", "0"}, 3, {2002, 3, range}},
        {"empty", {"", "0", "0", "0"}, 1, {2002, 1, range}},
        {"zero in many rows is no duplicate", {"0", "0", "0", "0"}, 3, {}},
        {"the second of two equal CIs", {"5", "0", "0", "5"}, 4, {2002, 4, duplicate}},
        {"the first of two equal CIs too", {"5", "0", "0", "5"}, 1, {2002, 1, duplicate}},
        {"same number written differently", {"5", " 05", "0", "0"}, 2, {2002, 2, duplicate}},
        {"another row's text that is no number", {"5", "5x", "0", "0"}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::string, kNeighbourRows> cis;
        cis.fill("0");
        for (std::size_t i = 0; i < c.firstRows.size(); ++i)
            cis[i] = c.firstRows[i];
        expectResult(checkCiField(cis, c.row, control::kNeighbourCi, kStrings), c.expected);
    }
}

TEST(CiField, DuplicateInTheLastRowAndTheControlGiven) {
    std::array<std::string, kNeighbourRows> cis;
    cis.fill("0");
    cis[0] = "321";
    cis[14] = "321";
    // Rows run from 1 to 15, so row 15 reads cis[14]. The control passed in is the control
    // reported.
    expectResult(checkCiField(cis, 15, control::kRtdCi, kStrings),
                 {control::kRtdCi, 15, kStrings.text(core::strings::kCiDuplicate)});
    // Rows 0 and 16 give no result at all.
    EXPECT_FALSE(checkCiField(cis, 0, control::kRtdCi, kStrings)) << "no such row";
    EXPECT_FALSE(checkCiField(cis, 16, control::kRtdCi, kStrings)) << "no such row";
}

// Baseline entries that pass every bound check; each case changes only the fields it tests.
GpsEntry goodGps() {
    GpsEntry e;
    e.altitude = "12.5";
    e.gsmAltitude = "47";
    e.selfSurveyTime = "24";
    return e;
}
BtsEntry goodBts() {
    return {0, 0, "30", "12"};
}
RfEntry goodRf() {
    return {"100", "-100", "500", "600"};
}
SystemEntry goodSystem() {
    SystemEntry e;
    e.frameNumberOffset = "255";
    e.timeSlotOffset = "0";
    e.neighbourList = "1,2,3";
    return e;
}

// The checks bound to fields, as Back makes them: the bounds with their two messages, and nothing
// of the checks that only Next and Finish make.
TEST(BoundFields, CheckedWhenThePageIsLeftBackwards) {
    // Text that is not a whole number, empty text and "4.5" included, gets this message. An
    // integer out of range gets the range message instead.
    const std::string notInteger = kStrings.text(core::strings::kEnterWholeNumber);
    struct Case {
        const char* name;
        std::function<CheckResult()> check;
        Expected expected;
    };
    // Each helper returns a closure that copies the baseline, applies the change and runs one
    // page's bound check, so every case starts from a passing entry.
    const auto gps = [](auto change) {
        return [change] {
            GpsEntry e = goodGps();
            change(e);
            return checkGpsBounds(e, kStrings);
        };
    };
    const auto bts = [](const char* altitude) {
        return [altitude] {
            BtsEntry e = goodBts();
            e.altitude = altitude;
            return checkBtsBounds(e, kStrings);
        };
    };
    const auto rf = [](auto change) {
        return [change] {
            RfEntry e = goodRf();
            change(e);
            return checkRfBounds(e, kStrings);
        };
    };
    const auto system = [](auto change) {
        return [change] {
            SystemEntry e = goodSystem();
            change(e);
            return checkSystemBounds(e, kStrings);
        };
    };
    using C = Case;
    const Case cases[] = {
        {"GPS page as entered", gps([](GpsEntry&) {}), {}},
        {"GSM altitude 65535", gps([](GpsEntry& e) { e.gsmAltitude = "65535"; }), {}},
        {"GSM altitude 65536",
         gps([](GpsEntry& e) { e.gsmAltitude = "65536"; }),
         {control::kGsmAltitude, 0, enterBetween("0", "65535")}},
        {"GSM altitude -1",
         gps([](GpsEntry& e) { e.gsmAltitude = "-1"; }),
         {control::kGsmAltitude, 0, enterBetween("0", "65535")}},
        {"GSM altitude with decimals",
         gps([](GpsEntry& e) { e.gsmAltitude = "4.5"; }),
         {control::kGsmAltitude, 0, notInteger}},
        {"self-survey time 1", gps([](GpsEntry& e) { e.selfSurveyTime = "1"; }), {}},
        {"self-survey time 65535", gps([](GpsEntry& e) { e.selfSurveyTime = "65535"; }), {}},
        {"self-survey time 0",
         gps([](GpsEntry& e) { e.selfSurveyTime = "0"; }),
         {control::kSelfSurveyTime, 0, enterBetween("1", "65535")}},
        {"self-survey time 65536",
         gps([](GpsEntry& e) { e.selfSurveyTime = "65536"; }),
         {control::kSelfSurveyTime, 0, enterBetween("1", "65535")}},
        {"self-survey time empty",
         gps([](GpsEntry& e) { e.selfSurveyTime = ""; }),
         {control::kSelfSurveyTime, 0, notInteger}},
        {"GSM altitude named before the survey time",
         gps([](GpsEntry& e) {
             // With both fields bad, the GSM altitude is reported, so it is checked first.
             e.gsmAltitude = "x";
             e.selfSurveyTime = "0";
         }),
         {control::kGsmAltitude, 0, notInteger}},
        {"GPS altitude is Next's alone", gps([](GpsEntry& e) { e.altitude = "12,5"; }), {}},
        {"BTS altitude 0", bts("0"), {}},
        {"BTS altitude 65535", bts("65535"), {}},
        {"BTS altitude 65536",
         bts("65536"),
         {control::kBtsAltitude, 0, enterBetween("0", "65535")}},
        {"BTS altitude empty", bts(""), {control::kBtsAltitude, 0, notInteger}},
        {"frame clock delays 0 and 2000",
         rf([](RfEntry& e) {
             e.frameClockDelay = "0";
             e.extFrameClockDelay = "2000";
         }),
         {}},
        {"frame clock delay 2001",
         rf([](RfEntry& e) { e.frameClockDelay = "2001"; }),
         {control::kFrameClockDelay, 0, enterBetween("0", "2000")}},
        {"external frame clock delay -1",
         rf([](RfEntry& e) { e.extFrameClockDelay = "-1"; }),
         {control::kExtFrameClockDelay, 0, enterBetween("0", "2000")}},
        {"external frame clock delay text",
         rf([](RfEntry& e) { e.extFrameClockDelay = "ns"; }),
         {control::kExtFrameClockDelay, 0, notInteger}},
        {"antenna delays are Next's alone",
         rf([](RfEntry& e) {
             e.gpsAntennaDelay = "-5";
             e.gsmAntennaDelay = "70000";
         }),
         {}},
        {"time-slot offset 7", system([](SystemEntry& e) { e.timeSlotOffset = "7"; }), {}},
        {"time-slot offset 8",
         system([](SystemEntry& e) { e.timeSlotOffset = "8"; }),
         {control::kTimeSlotOffset, 0, enterBetween("0", "7")}},
        {"time-slot offset empty",
         system([](SystemEntry& e) { e.timeSlotOffset = ""; }),
         {control::kTimeSlotOffset, 0, notInteger}},
        {"frame number offset and list are Next's alone",
         system([](SystemEntry& e) {
             e.clockOutput = true;
             e.frameNumberOffset = "52";
             e.neighbourList = "1,,2";
         }),
         {}},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        expectResult(c.check(), c.expected);
    }
}

// Next makes the same bound checks as Back, with the same result, as part of its store.
TEST(BoundFields, NextFailsAlikeWhereBackFails) {
    GpsEntry gps = goodGps();
    gps.selfSurveyTime = "0";
    GpsPageValues gpsValues;
    // For one failing field on each of three pages, the store function returns the same message or
    // control as the bound check alone.
    EXPECT_EQ(storeGps(gps, false, gpsValues, kStrings)->message,
              checkGpsBounds(gps, kStrings)->message);
    RfEntry rf = goodRf();
    rf.extFrameClockDelay = "2001";
    RfPageValues rfValues;
    EXPECT_EQ(storeRf(rf, rfValues, kStrings)->control, checkRfBounds(rf, kStrings)->control);
    SystemEntry system = goodSystem();
    system.timeSlotOffset = "8";
    SystemPageValues systemValues;
    EXPECT_EQ(storeSystem(system, systemValues, kStrings)->message,
              checkSystemBounds(system, kStrings)->message);
}

}  // namespace
}  // namespace orvento::commissioning
