/*
 * Drives CGPSData through ParameterRig, which collects the requests the record sends and feeds
 * back hex answers, so each test checks wire bytes, decoded fields, write-queue contents and
 * subscriber notices. Coordinates travel as signed 32-bit counts of 1e-7 degree, converted by
 * degreesToCount. Reads are checked item by item and as a ReadAll batch. Writes are checked as
 * single queued items, as a WriteAll bracketed by begin and end requests, and as a batch cut short
 * by a value too long for its length byte. The setters' own rules decide which items join the
 * write queue, and in what order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "ParameterRig.h"
#include "records/GPSData.h"

namespace orvento::records {
namespace {

using test::Note;
using Rig = test::ParameterRig<CGPSData>;

// These are the largest and smallest counts a coordinate can have; at 1e-7 degree per count they
// are 214.7483647 and -214.7483648 degrees.
constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinCount = std::numeric_limits<std::int32_t>::min();

using ConfigWords = std::array<std::uint16_t, 22>;

// The conversion multiplies by 1e7 and truncates toward zero, so 0.00000019 is 1.9 counts and
// gives 1, and -0.00000005 is -0.5 and gives 0. Any count outside int32, and also infinity and
// NaN, yields nullopt rather than a wrapped value.
TEST(DegreesToCount, TruncatesTowardZeroAndRefusesWhatDoesNotFit) {
    const struct {
        double degrees;
        std::optional<std::int32_t> count;
    } cases[] = {
        {60.5, 605000000},
        {-12.25, -122500000},
        {-0.00000005, 0},
        {0.00000019, 1},
        {-0.00000019, -1},
        {-0.0, 0},
        {214.7483647, kMaxCount},
        {-214.7483648, kMinCount},
        {214.7483648, std::nullopt},
        {-214.7483649, std::nullopt},
        {1e300, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(degreesToCount(c.degrees), c.count) << c.degrees;
}

// A count read from the unit, shown in degrees and written back, must come back as itself; plain
// truncation of count / 1e7 * 1e7 loses one on these.
TEST(DegreesToCount, ACountTurnedIntoDegreesComesBackWhole) {
    // Both int32 limits are included, so the exact round trip must also hold where one count more
    // would overflow.
    for (std::int32_t count : {-899904972, -899849539, 601234567, 1, -1, 1799999999, -1799999999,
                               kMaxCount, kMinCount}) {
        EXPECT_EQ(degreesToCount(count / 1e7), count) << count;
    }
}

// Each item read on its own: the request, and what the answer's value does to the record.
TEST(GPSDataRead, EachItemsRequestAndDecoding) {
    // Each row gives the item number passed to Read, the request it must produce, the hex value
    // carried by the answer, and a check on the fields afterwards.
    struct Case {
        const char* name;
        std::uint16_t item;
        const char* request;
        std::string value;
        std::function<void(const CGPSData&)> check;
    };
    // Every request has the same six-byte head followed by the item number, so 0x200C ends in 20
    // 0C. Setup strings end at their first NUL or at the end of the value. A position value holds
    // latitude, longitude and altitude as 4-byte big-endian signed words, then a 2-byte flag.
    const Case cases[] = {
        {"setup string 1", 0x200C, "84 04 17 01 00 20 0C", "50 4F 53 00",
         [](const CGPSData& r) { EXPECT_EQ(r.setupStrings()[0], "POS"); }},
        {"setup string 3 without a NUL", 0x200E, "84 04 17 01 00 20 0E", "41 42",
         [](const CGPSData& r) { EXPECT_EQ(r.setupStrings()[2], "AB"); }},
        {"setup string 5 ends at its NUL", 0x2010, "84 04 17 01 00 20 10", "41 00 42 00",
         [](const CGPSData& r) { EXPECT_EQ(r.setupStrings()[4], "A"); }},
        {"empty setup string", 0x200D, "84 04 17 01 00 20 0D", "",
         [](const CGPSData& r) { EXPECT_EQ(r.setupStrings()[1], ""); }},
        {"position", 0x2003, "84 04 17 01 00 20 03", "24 0F 91 40  F8 B2 CC 60  00 00 30 39  00 01",
         [](const CGPSData& r) {
             // 24 0F 91 40 is 605000000 counts, or 60.5 degrees; F8 B2 CC 60 is -122500000, or
             // -12.25; and 00 00 30 39 is 12345.
             EXPECT_DOUBLE_EQ(r.latitude(), 60.5);
             EXPECT_DOUBLE_EQ(r.longitude(), -12.25);
             EXPECT_EQ(r.altitude(), 12345);
             EXPECT_TRUE(r.useAsSurveyed());
         }},
        {"position below sea level, flag other than 1", 0x2003, "84 04 17 01 00 20 03",
         "FF FF FF FF  00 00 00 01  FF FF FF 9C  00 02",
         [](const CGPSData& r) {
             // All-ones decodes as -1 count, so the words are signed; a flag of 2 is not taken as
             // surveyed, only 1 is.
             EXPECT_DOUBLE_EQ(r.latitude(), -1e-7);
             EXPECT_DOUBLE_EQ(r.longitude(), 1e-7);
             EXPECT_EQ(r.altitude(), -100);
             EXPECT_FALSE(r.useAsSurveyed());
         }},
        {"receiver mode 2", 0x2034, "84 04 17 01 00 20 34", "00 02",
         [](const CGPSData& r) {
             // Modes 2 and 3 set startSurvey and modes 0 and 6 leave it false, while receiverMode
             // still reports the raw value.
             EXPECT_TRUE(r.startSurvey());
             EXPECT_EQ(r.receiverMode(), 2);
         }},
        {"receiver mode 3", 0x2034, "84 04 17 01 00 20 34", "00 03",
         [](const CGPSData& r) { EXPECT_TRUE(r.startSurvey()); }},
        {"receiver mode 6", 0x2034, "84 04 17 01 00 20 34", "00 06",
         [](const CGPSData& r) {
             EXPECT_FALSE(r.startSurvey());
             EXPECT_EQ(r.receiverMode(), 6);
         }},
        {"receiver mode 0", 0x2034, "84 04 17 01 00 20 34", "00 00",
         [](const CGPSData& r) { EXPECT_FALSE(r.startSurvey()); }},
        {"self-survey time", 0x2035, "84 04 17 01 00 20 35", "00 18",
         [](const CGPSData& r) { EXPECT_EQ(r.selfSurveyTime(), 24); }},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh rig, so sent requests and notices never carry over from one case
        // to the next.
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.record->Read({c.item}));
        EXPECT_EQ(rig.sent(), std::vector<std::string>{c.request});
        rig.readAnswer(c.item, c.value);
        // A successful single-item read ends with exactly one 0x8005 notice carrying 1.
        EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8005, 1}}));
        c.check(*rig.record);
    }
}

// Both items are read in one batch, position first. With its flag at 1 the position counts as
// surveyed, which keeps startSurvey false even though mode 2 alone would set it.
TEST(GPSDataRead, ASurveyIsNotAnnouncedForAPositionUsedAsSurveyed) {
    Rig rig;
    ASSERT_TRUE(rig.record->Read({0x2003, 0x2034}));
    rig.serve({{0x2003, test::zeroBytes(12) + " 00 01"}, {0x2034, "00 02"}});
    EXPECT_TRUE(rig.record->useAsSurveyed());
    EXPECT_FALSE(rig.record->startSurvey());
}

// Position needs 14 bytes and gets 13, and mode and survey time each need 2 and get 1. The
// configuration item is refused on a read at all. In every case the batch ends with 0x8005
// carrying 0, and the altitude stays at its default.
TEST(GPSDataRead, AValueTooShortFailsTheBatch) {
    const struct {
        std::uint16_t item;
        std::string value;
    } cases[] = {
        {0x2003, test::zeroBytes(13)},  // the flag word is cut
        {0x2034, "02"},
        {0x2035, "18"},
        {0x2033, test::zeroBytes(44)},  // the configuration is never read back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Rig rig;
        ASSERT_TRUE(rig.record->Read({c.item}));
        // The request is taken and dropped; only the effect of the short answer is checked.
        rig.sent();
        rig.readAnswer(c.item, c.value);
        EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8005, 0}}));
        EXPECT_EQ(rig.record->altitude(), 0);
    }
}

// ReadAll covers the five setup strings, the position and the receiver mode, in that order, but
// not the self-survey time or the configuration. One notice covers the whole batch.
TEST(GPSDataRead, ReadAllAsksForEveryItemInOrder) {
    Rig rig;
    ASSERT_TRUE(rig.record->ReadAll());
    const auto requests = rig.serve({
        {0x200C, "31 00"},
        {0x200D, "32 00"},
        {0x200E, "33 00"},
        {0x200F, "34 00"},
        {0x2010, "35 00"},
        {0x2003, "F8 B2 CC 60  24 0F 91 40  00 00 03 E8  00 00"},
        {0x2034, "00 03"},
    });
    EXPECT_EQ(requests, (std::vector<std::string>{"84 04 17 01 00 20 0C", "84 04 17 01 00 20 0D",
                                                  "84 04 17 01 00 20 0E", "84 04 17 01 00 20 0F",
                                                  "84 04 17 01 00 20 10", "84 04 17 01 00 20 03",
                                                  "84 04 17 01 00 20 34"}));
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8005, 1}}));
    EXPECT_EQ(rig.record->setupStrings(), (std::array<std::string, 5>{"1", "2", "3", "4", "5"}));
    // The first four position bytes are the latitude, so F8 B2 CC 60 gives -12.25 here and 24 0F
    // 91 40 gives a longitude of 60.5; 00 00 03 E8 is 1000.
    EXPECT_DOUBLE_EQ(rig.record->latitude(), -12.25);
    EXPECT_DOUBLE_EQ(rig.record->longitude(), 60.5);
    EXPECT_EQ(rig.record->altitude(), 1000);
    // A flag of 00 00 leaves the position unsurveyed, so mode 3 does set startSurvey.
    EXPECT_FALSE(rig.record->useAsSurveyed());
    EXPECT_TRUE(rig.record->startSurvey());
    EXPECT_EQ(rig.record->receiverMode(), 3);
}

// The second answer carries 1 as its last argument, which fails the batch with 0x8005 carrying 0.
// Setup string 1 still keeps the "A" decoded before the failure, while string 2 stays empty.
TEST(GPSDataRead, AFailedItemKeepsWhatWasReadBeforeIt) {
    Rig rig;
    ASSERT_TRUE(rig.record->ReadAll());
    rig.sent();
    rig.readAnswer(0x200C, "41 00");
    rig.sent();
    rig.readAnswer(0x200D, "42 00", 1);
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8005, 0}}));
    EXPECT_EQ(rig.record->setupStrings()[0], "A");
    EXPECT_EQ(rig.record->setupStrings()[1], "");
}

// Defaults and the fields that are only kept by the record.
TEST(GPSDataFields, DefaultsAndStoreOnlySetters) {
    // Dates default to 1900-01-01 00:00:00, and every numeric field and flag starts at zero or
    // false.
    Rig rig;
    CGPSData& r = *rig.record;
    EXPECT_EQ(r.setupStrings(), (std::array<std::string, 5>{}));
    EXPECT_EQ(r.year(), 1900);
    EXPECT_EQ(r.month(), 1);
    EXPECT_EQ(r.day(), 1);
    EXPECT_EQ(r.hour(), 0);
    EXPECT_EQ(r.minute(), 0);
    EXPECT_EQ(r.second(), 0);
    EXPECT_EQ(r.latitude(), 0.0);
    EXPECT_EQ(r.longitude(), 0.0);
    EXPECT_EQ(r.altitude(), 0);
    EXPECT_EQ(r.selfSurveyTime(), 0);
    EXPECT_FALSE(r.startSurvey());
    EXPECT_FALSE(r.useAsSurveyed());
    EXPECT_EQ(r.receiverMode(), 0);

    // Coordinates, altitude, date, time and self-survey time are stored without queuing anything
    // or marking the record modified. Only the coordinate setters return a result, because they
    // can refuse a value.
    EXPECT_TRUE(r.setLatitude(60.5));
    EXPECT_TRUE(r.setLongitude(-12.25));
    r.setAltitude(-250);
    r.setYear(2009);
    r.setMonth(4);
    r.setDay(21);
    r.setHour(13);
    r.setMinute(5);
    r.setSecond(59);
    r.setSelfSurveyTime(24);
    EXPECT_EQ(r.latitude(), 60.5);
    EXPECT_EQ(r.longitude(), -12.25);
    EXPECT_EQ(r.altitude(), -250);
    EXPECT_EQ(r.year(), 2009);
    EXPECT_EQ(r.month(), 4);
    EXPECT_EQ(r.day(), 21);
    EXPECT_EQ(r.hour(), 13);
    EXPECT_EQ(r.minute(), 5);
    EXPECT_EQ(r.second(), 59);
    EXPECT_EQ(r.selfSurveyTime(), 24);
    EXPECT_TRUE(r.writeQueue().empty());
    EXPECT_FALSE(r.IsModified());
}

// A refused coordinate leaves the previous one in place: 215 degrees exceeds 214.7483647, NaN has
// no count, and -1e12 overflows.
TEST(GPSDataFields, ACoordinateThatDoesNotFitIsRefusedAndTheOldOneKept) {
    Rig rig;
    CGPSData& r = *rig.record;
    ASSERT_TRUE(r.setLatitude(45.0));
    ASSERT_TRUE(r.setLongitude(-45.0));
    EXPECT_FALSE(r.setLatitude(215.0));
    EXPECT_FALSE(r.setLatitude(std::nan("")));
    EXPECT_FALSE(r.setLongitude(-1e12));
    EXPECT_EQ(r.latitude(), 45.0);
    EXPECT_EQ(r.longitude(), -45.0);
    // The written position shows the kept values, 45 as 450000000 = 1A D2 74 80 and -45 as E5 2D
    // 8B 80, under length 0x10 for sixteen value bytes.
    r.QueueItem(CGPSData::kPosition);
    EXPECT_EQ(rig.writeQueued(), std::vector<std::string>{"84 04 05 20 03 10 1A D2 74 80 E5 2D "
                                                          "8B 80 00 00 00 00 00 00 00 01"});
}

// The rules of the two setters that decide what a commissioning run sends.
TEST(GPSDataFields, SurveyFlagAndReceiverModeQueueByTheirRules) {
    // Each row runs some setter calls on a fresh record and gives the exact write queue, the
    // IsModified result, and the resulting flag and mode.
    const struct {
        const char* name;
        std::function<void(CGPSData&)> act;
        std::vector<std::uint16_t> queued;
        bool modified;
        bool useAsSurveyed;
        int receiverMode;
    } cases[] = {
        {"clearing the flag in mode 0 does nothing",
         [](CGPSData& r) { r.setUseAsSurveyed(false); },
         {},
         false,
         false,
         0},
        {"setting the flag queues the position",
         [](CGPSData& r) { r.setUseAsSurveyed(true); },
         {0x2003},
         true,
         true,
         0},
        {"mode 2 queues the mode and then the configuration",
         [](CGPSData& r) { r.setReceiverMode(2); },
         {0x2034, 0x2033},
         true,
         false,
         2},
        {"mode 0 is stored and queues nothing",
         [](CGPSData& r) { r.setReceiverMode(0); },
         {},
         true,
         false,
         0},
        {"with a mode set, clearing the flag queues the position",
         [](CGPSData& r) {
             // A nonzero mode lets the flag be cleared, so the clear goes through and queues the
             // position after the mode and configuration.
             r.setReceiverMode(2);
             r.setUseAsSurveyed(false);
         },
         {0x2034, 0x2033, 0x2003},
         true,
         false,
         2},
        {"a flag set in mode 0 stays when cleared",
         [](CGPSData& r) {
             // In mode 0 the clear is refused, so the flag stays set and the position is queued
             // only once.
             r.setUseAsSurveyed(true);
             r.setUseAsSurveyed(false);
         },
         {0x2003},
         true,
         true,
         0},
        {"each item is queued once",
         [](CGPSData& r) {
             // Mode 6 queues the mode and configuration, and setting the flag adds the position.
             // Mode 2 then adds nothing, because an already queued item is not queued again and
             // keeps its first place.
             r.setReceiverMode(6);
             r.setUseAsSurveyed(true);
             r.setReceiverMode(2);
         },
         {0x2034, 0x2033, 0x2003},
         true,
         true,
         2},
        {"setup string 2", [](CGPSData& r) { r.setSetupString(1, "x"); }, {0x200D}, true, false, 0},
        {"no sixth setup string",
         [](CGPSData& r) { r.setSetupString(5, "x"); },
         {},
         false,
         false,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.act(*rig.record);
        // The queue is compared as a sequence, so its order is part of the rule.
        EXPECT_EQ(rig.record->writeQueue(), c.queued);
        EXPECT_EQ(rig.record->IsModified(), c.modified);
        EXPECT_EQ(rig.record->useAsSurveyed(), c.useAsSurveyed);
        EXPECT_EQ(rig.record->receiverMode(), c.receiverMode);
    }
}

// The survey flag's setter says whether it took the flag: a caller that asked to clear it in mode
// 0 learns that the record kept it.
TEST(GPSDataFields, SurveyFlagSetterSaysWhetherItTookTheFlag) {
    const struct {
        const char* name;
        int mode;
        bool flagBefore;
        bool flag;
        bool taken;
        bool flagAfter;
    } cases[] = {
        {"clearing in mode 0 is refused", 0, false, false, false, false},
        {"clearing a set flag in mode 0 is refused and keeps it", 0, true, false, false, true},
        {"setting in mode 0", 0, false, true, true, true},
        {"clearing in mode 2", 2, true, false, true, false},
        {"clearing in mode 6", 6, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // The flag is set before the mode because it can be set in any mode; the clear that
        // follows is what gets tested against the mode.
        if (c.flagBefore) rig.record->setUseAsSurveyed(true);
        rig.record->setReceiverMode(c.mode);
        // The setter returns whether the requested value was taken, and only a clear in mode 0 is
        // refused.
        EXPECT_EQ(rig.record->setUseAsSurveyed(c.flag), c.taken);
        EXPECT_EQ(rig.record->useAsSurveyed(), c.flagAfter);
    }
}

// The 22-word block differs by mode only in words 3, 4 and 7: mode 2 puts 3, 0 and 1 there, mode 6
// puts 6, 1 and 24, and modes 0 and 3 give the same block. The last word makes the 16-bit sum
// zero; for mode 0 the others sum to 24+1+20 = 45, and 65536-45 = 65491 = 0xFFD3.
TEST(GPSDataWrite, ReceiverConfigurationBlockPerMode) {
    using Words = ConfigWords;
    const struct {
        int mode;
        Words words;
    } cases[] = {
        {0, Words{0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1, 0, 20, 0, 0, 0, 0xFFD3}},
        {2, Words{0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 20, 0, 0, 0, 0xFFE7}},
        {6, Words{0, 0, 0, 6, 1, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1, 0, 20, 0, 0, 0, 0xFFCC}},
        {3, Words{0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1, 0, 20, 0, 0, 0, 0xFFD3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Rig rig;
        rig.record->setReceiverMode(c.mode);
        EXPECT_EQ(rig.record->receiverConfig(), c.words);
        // Summing in unsigned avoids any wrap before the final modulo, since 22 words stay far
        // below its range.
        unsigned sum = 0;
        for (std::uint16_t w : c.words)
            sum += w;
        EXPECT_EQ(sum % 65536, 0u);

        // On the wire: the 22 words in order, 44 value bytes.
        rig.record->QueueItem(CGPSData::kReceiverConfig);
        const auto requests = rig.writeQueued();
        ASSERT_FALSE(requests.empty());
        // 0x2C is 44, the block's byte count. The configuration is the last request; for modes 2
        // and 6 the mode write comes before it.
        EXPECT_EQ(requests.back(), "84 04 05 20 33 2C " + test::wordsHex(c.words));
    }
}

// Each item written on its own: the request carrying the record's values.
TEST(GPSDataWrite, EachItemsRequest) {
    // A string is written with its NUL, so six characters take length 07 and an empty string takes
    // 01. The mode and the survey time are two big-endian bytes, so 0x1234 is sent as 12 34.
    const struct {
        const char* name;
        std::function<void(CGPSData&)> set;
        std::uint16_t item;
        const char* request;
    } cases[] = {
        {"position north-east, used as surveyed",
         [](CGPSData& r) {
             ASSERT_TRUE(r.setLatitude(60.5));
             ASSERT_TRUE(r.setLongitude(-12.25));
             r.setAltitude(12345);
             r.setUseAsSurveyed(true);
         },
         0x2003, "84 04 05 20 03 10 24 0F 91 40 F8 B2 CC 60 00 00 30 39 00 01 00 01"},
        {"position a hair south of the equator, not surveyed",
         [](CGPSData& r) {
             // -0.00000005 truncates to count 0, 180 is 1800000000 = 6B 49 D2 00, and -100 is FF
             // FF FF 9C. The flag bytes stay 00 00.
             ASSERT_TRUE(r.setLatitude(-0.00000005));
             ASSERT_TRUE(r.setLongitude(180.0));
             r.setAltitude(-100);
         },
         0x2003, "84 04 05 20 03 10 00 00 00 00 6B 49 D2 00 FF FF FF 9C 00 00 00 01"},
        {"setup string 5", [](CGPSData& r) { r.setSetupString(4, "$PASHS"); }, 0x2010,
         "84 04 05 20 10 07 24 50 41 53 48 53 00"},
        {"empty setup string 1", [](CGPSData&) {}, 0x200C, "84 04 05 20 0C 01 00"},
        {"receiver mode", [](CGPSData& r) { r.setReceiverMode(6); }, 0x2034,
         "84 04 05 20 34 02 00 06"},
        {"self-survey time", [](CGPSData& r) { r.setSelfSurveyTime(0x1234); }, 0x2035,
         "84 04 05 20 35 02 12 34"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.set(*rig.record);
        rig.record->QueueItem(c.item);  // beside whatever the setters queued
        EXPECT_THAT(rig.writeQueued(), ::testing::Contains(c.request));
    }
}

// WriteAll sends each item between a "12 00 01" request and a "12 00 00" request. The self-survey
// time is not among the items.
TEST(GPSDataWrite, WriteAllSendsEveryItemBetweenBeginAndEndUpdate) {
    Rig rig;
    CGPSData& r = *rig.record;
    r.setSetupString(0, "A");
    ASSERT_TRUE(r.setLatitude(60.5));
    r.setReceiverMode(2);
    ASSERT_TRUE(r.WriteAll());
    // The gauge maximum counts all ten requests: eight items plus the two brackets.
    EXPECT_EQ(rig.gauge.maximum, 10);
    const auto requests = rig.serve();
    const std::vector<std::string> expected = {
        "84 04 12 00 01",
        "84 04 05 20 0C 02 41 00",
        "84 04 05 20 0D 01 00",
        "84 04 05 20 0E 01 00",
        "84 04 05 20 0F 01 00",
        "84 04 05 20 10 01 00",
        "84 04 05 20 03 10 24 0F 91 40 00 00 00 00 00 00 00 00 00 00 00 01",
        "84 04 05 20 34 02 00 02",
        "84 04 05 20 33 2C " + test::wordsHex(ConfigWords{0, 0, 0, 3, 0, 0, 0,  1, 0, 0, 0,
                                                          0, 0, 0, 0, 1, 0, 20, 0, 0, 0, 0xFFE7}),
        "84 04 12 00 00",
    };
    EXPECT_EQ(requests, expected);
    // One 0x8006 notice carrying 1 covers the batch, after which the record is unmodified and back
    // to Idle.
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8006, 1}}));
    EXPECT_FALSE(r.IsModified());
    EXPECT_EQ(r.state(), CDataClass::Idle);
}

// One length byte counts the value of a write: a longer value is not sent garbled, the batch fails.
TEST(GPSDataWrite, ASetupStringTooLongForOneWriteFailsTheBatch) {
    Rig rig;
    rig.record->setSetupString(0, std::string(254, 'a'));  // 255 bytes with its NUL: still fits
    rig.record->setSetupString(1, std::string(255, 'b'));
    rig.record->setSetupString(2, "c");
    // String 2 needs 256 bytes with its NUL, which one length byte cannot count, so the batch
    // stops there. Only two requests go out, the second being string 1 with length FF, and string
    // 3 is never sent.
    ASSERT_TRUE(rig.record->BeginQueuedWrite());
    const auto requests = rig.serve();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].substr(0, 20), "84 04 05 20 0C FF 61");
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8006, 0}}));
    // After the failure the queue is cleared, the record returns to Idle, the gauge is destroyed
    // once, and 0x8006 carries 0.
    EXPECT_TRUE(rig.record->writeQueue().empty());
    EXPECT_EQ(rig.record->state(), CDataClass::Idle);
    EXPECT_EQ(rig.gauge.destroyed, 1);
}

}  // namespace
}  // namespace orvento::records
