/*
 * Checks how CClockTimingData takes its firmware number from the software version text, and how
 * that version picks the decoding of the alarm-times answer (item 0x2012) and the length of the
 * alarm-times and clock-disable writes. VersionRig first feeds the record an answer for item
 * 0x0001, so later reads and writes see that firmware. With an empty version the record keeps none
 * and uses the older layouts. Each case then starts a read or write, answers it through serve, and
 * compares the requests sent, the subscriber's notes and the stored values.
 */
#include <gtest/gtest.h>

#include "ParameterRig.h"
#include "records/ClockTimingData.h"

namespace orvento::records {
namespace {

using test::Note;
using test::textHex;
using Rig = test::ParameterRig<CClockTimingData>;

// Versions whose characters 10-15 hold the firmware number.
constexpr const char* kVersion156000 = "LMU SW V7 156000 2008-01-10";
// 157000 is the first of these versions the record treats as newer firmware: its 8-byte alarm
// answer gives fixed times, and its alarm-times write grows to 12 bytes.
constexpr const char* kVersion157000 = "LMU SW V7 157000 2008-06-30";
constexpr const char* kVersion158000 = "LMU SW V7 158000 2008-11-02";
// Of these versions, only 159000 also lengthens the clock-disable write, from two bytes to four.
constexpr const char* kVersion159000 = "LMU SW V7 159000 2009-02-17";

// A rig whose record has read the given software version.
struct VersionRig : Rig {
    explicit VersionRig(const std::string& version) {
        // An empty version sends no read, leaving the record with no version and the older
        // layouts.
        if (version.empty()) return;
        // The read must be queued before serve can answer it; serve then answers 0x0001 with the
        // version as text hex.
        record->Read({0x0001});
        serve({{0x0001, textHex(version)}});
        // Drops the note from the version read, so each test sees only the notes of its own
        // requests.
        subscriber.notes.clear();
    }
};

// Characters 10 to 15 are read up to the first non-digit. For "0123456789012x45" they are
// "012x45", whose leading digits 012 give 12. A space or letter at position 10, or a text that
// ends before it, gives 0.
TEST(ClockTimingData, FirmwareNumberFromCharactersTenToFifteen) {
    const struct {
        const char* version;
        int number;
    } cases[] = {
        {"LMU SW V7 183010 2009-04-21", 183010},
        {kVersion157000, 157000},
        {"0123456789123456789", 123456},  // six characters at most
        {"0123456789012x45", 12},         // leading digits only
        {"0123456789 12345", 0},
        {"0123456789ABCDEF", 0},
        {"0123456789", 0},  // nothing after position 9
        {"01234567891", 1},
        {"short", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        VersionRig rig(c.version);
        EXPECT_EQ(rig.record->softwareVersion(), c.version);
        EXPECT_EQ(rig.record->firmwareNumber(), c.number);
    }
    // An empty version never reaches Read and still yields 0.
    EXPECT_EQ(VersionRig("").record->firmwareNumber(), 0);
}

// A fresh record holds these values before any read; a failed alarm-times read leaves them
// unchanged.
TEST(ClockTimingData, Defaults) {
    Rig rig;
    const CClockTimingData& r = *rig.record;
    EXPECT_EQ(r.fixLostAlarmTime(), 10);
    EXPECT_EQ(r.clocksOutAlarmTime(), 60);
    EXPECT_EQ(r.clockDisableTime(), 120);
    EXPECT_EQ(r.timingWord4(), 10000);
    EXPECT_EQ(r.timingWord5(), 1);
    EXPECT_EQ(r.timingWord2015(), 1);
    EXPECT_EQ(r.softwareVersion(), "");
}

// The alarm times answer decoded by the firmware the record read before it.
TEST(ClockTimingData, AlarmTimesReadByFirmware) {
    // Twelve-byte answers decode the same on both firmwares; only an 8-byte answer differs. Old
    // firmware takes its four words, while 157000 or later ignores them and sets 10, 240, 60 and
    // 10000. An answer shorter than 8 bytes fails with note 0 and keeps the defaults.
    const struct {
        const char* name;
        std::string version;
        std::string value;
        bool ok;
        std::array<int, 4> times;  // fix lost, clocks out, disable, word 4
    } cases[] = {
        {"old firmware, 8 bytes", "", "00 05 00 06 00 07 00 08", true, {5, 6, 7, 8}},
        {"old firmware, 12 bytes",
         kVersion156000,
         "00 05 00 06 00 07 00 08 00 01 00 00",
         true,
         {5, 6, 7, 8}},
        {"156000 is not newer firmware",
         kVersion156000,
         "00 05 00 06 00 07 00 08",
         true,
         {5, 6, 7, 8}},
        {"newer firmware, 8 bytes: fixed times",
         kVersion157000,
         "00 05 00 06 00 07 00 08",
         true,
         {10, 240, 60, 10000}},
        {"newer firmware, 12 bytes",
         kVersion157000,
         "00 05 00 06 00 07 00 08 00 09 00 00",
         true,
         {5, 6, 7, 8}},
        {"old firmware, too short", "", "00 05 00 06 00 07", false, {10, 60, 120, 10000}},
        {"newer firmware, too short",
         kVersion159000,
         "00 05 00 06 00 07 00",
         false,
         {10, 60, 120, 10000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VersionRig rig(c.version);
        // Each case reads only 0x2012, so exactly one request goes out.
        ASSERT_TRUE(rig.record->Read({0x2012}));
        EXPECT_EQ(rig.serve({{0x2012, c.value}}), std::vector<std::string>{"84 10 17 01 00 20 12"});
        // The single read note carries 1 when the answer was decoded and 0 when it was too short.
        EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x801A, c.ok ? 1u : 0u}}));
        const CClockTimingData& r = *rig.record;
        EXPECT_EQ((std::array<int, 4>{r.fixLostAlarmTime(), r.clocksOutAlarmTime(),
                                      r.clockDisableTime(), r.timingWord4()}),
                  c.times);
        EXPECT_EQ(r.timingWord5(), 1);  // never read
    }
}

// An answer to 0x2015 of any length ends the read with success, yet neither value changes: 00 3C
// (60) is answered and 120 stays.
TEST(ClockTimingData, ClockDisableAnswerIsAcceptedAndNotTaken) {
    for (const char* value : {"00 3C", "", "00 3C 00 05"}) {
        SCOPED_TRACE(value);
        Rig rig;
        ASSERT_TRUE(rig.record->Read({0x2015}));
        EXPECT_EQ(rig.serve({{0x2015, value}}), std::vector<std::string>{"84 10 17 01 00 20 15"});
        EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x801A, 1}}));
        EXPECT_EQ(rig.record->clockDisableTime(), 120);
        EXPECT_EQ(rig.record->timingWord2015(), 1);
    }
}

// ReadAll asks for 0x0001 before 0x2012, so the version is known when the alarm answer arrives.
// The 8-byte answer would give 60 (00 3C) as clocks-out on old firmware, but under 157000 it gives
// the fixed 240. The whole batch produces one note.
TEST(ClockTimingData, ReadAllTakesTheVersionFirstAndDecodesByIt) {
    Rig rig;
    ASSERT_TRUE(rig.record->ReadAll());
    const auto requests = rig.serve({{0x0001, textHex(kVersion157000)},
                                     {0x2012, "00 0A 00 3C 00 78 27 10"},
                                     {0x2015, "00 78"}});
    EXPECT_EQ(requests, (std::vector<std::string>{"84 10 17 01 00 00 01", "84 10 17 01 00 20 12",
                                                  "84 10 17 01 00 20 15"}));
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x801A, 1}}));
    EXPECT_EQ(rig.record->softwareVersion(), kVersion157000);
    EXPECT_EQ(rig.record->clocksOutAlarmTime(), 240);  // the short answer of newer firmware
}

// The setters change the values and IsModified but queue nothing, so only WriteAll sends them.
TEST(ClockTimingData, SettersStoreAndMarkModifiedWithoutQueuing) {
    Rig rig;
    rig.record->setClocksOutAlarmTime(200);
    rig.record->setClockDisableTime(30);
    EXPECT_EQ(rig.record->clocksOutAlarmTime(), 200);
    EXPECT_EQ(rig.record->clockDisableTime(), 30);
    EXPECT_TRUE(rig.record->IsModified());
    EXPECT_TRUE(rig.record->writeQueue().empty());
}

// WriteAll with the version last read: begin, alarm times, clock disable, end.
TEST(ClockTimingData, WriteAllSendsTheLayoutOfTheFirmwareLastRead) {
    // The alarm-times write always carries 00 0A, 00 C8 (200), 00 1E (30) and 27 10 (10000), so
    // the clock-disable time appears in its third word as well as in 0x2015. From 157000 on it
    // adds 00 01 00 00; from 159000 on the clock-disable write adds 00 01.
    const struct {
        std::string version;
        const char* alarmTimes;
        const char* clockDisable;
    } cases[] = {
        {"", "84 10 05 20 12 08 00 0A 00 C8 00 1E 27 10", "84 10 05 20 15 02 00 1E"},
        {kVersion156000, "84 10 05 20 12 08 00 0A 00 C8 00 1E 27 10", "84 10 05 20 15 02 00 1E"},
        {kVersion157000, "84 10 05 20 12 0C 00 0A 00 C8 00 1E 27 10 00 01 00 00",
         "84 10 05 20 15 02 00 1E"},
        {kVersion158000, "84 10 05 20 12 0C 00 0A 00 C8 00 1E 27 10 00 01 00 00",
         "84 10 05 20 15 02 00 1E"},
        {kVersion159000, "84 10 05 20 12 0C 00 0A 00 C8 00 1E 27 10 00 01 00 00",
         "84 10 05 20 15 04 00 1E 00 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        VersionRig rig(c.version);
        rig.record->setClocksOutAlarmTime(200);
        rig.record->setClockDisableTime(30);
        ASSERT_TRUE(rig.record->WriteAll());
        // A begin request and an end request bracket the two items; serve answers each, and one
        // write note follows.
        EXPECT_EQ(rig.serve(), (std::vector<std::string>{"84 10 12 00 01", c.alarmTimes,
                                                         c.clockDisable, "84 10 12 00 00"}));
        EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x801B, 1}}));
        EXPECT_FALSE(rig.record->IsModified());
    }
}

// Queuing the version item sends nothing, yet the write still completes with a success note.
TEST(ClockTimingData, TheVersionIsNeverWritten) {
    VersionRig rig(kVersion157000);
    rig.record->QueueItem(CClockTimingData::kSoftwareVersion);
    EXPECT_TRUE(rig.writeQueued().empty());
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x801B, 1}}));
}

}  // namespace
}  // namespace orvento::records
