/*
 * Tests the parsing of the seven-day constellation history, the log text built from it, the pacing
 * of LogProgress, and ConstLogRun. ConstLogRun asks the unit for its position, then its serial
 * number, then the history, in that order. It then asks for a file, writes the text, and opens the
 * file. The fixture plays the unit through MonitorRig and records every hook call, so each test
 * can check the outcome, errors, progress positions and file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "monitor/ConstLogRun.h"
#include "monitor/ConstellationHistory.h"
#include "tests/monitor/MonitorRig.h"

namespace orvento::monitor::test {
namespace {

// One record of the history ring, holding a date and 13 durations. The log prints index n as the
// seconds spent with n visible satellites. An all-zero Day stands for an empty record.
struct Day {
    std::uint8_t day = 0, month = 0;
    std::uint16_t year = 0;
    std::array<std::uint32_t, 13> durations{};
};

// Layout: a 5-byte head 83 12 31 with bytes 3 and 4 left zero, then seven 56-byte records. In each
// record the 13 u32 durations take offsets 0 to 51, then come the day at 52, the month at 53 and a
// u16 year at 54. For example, record 2 starts at 5 + 112 = 117, so its day is byte 169; the whole
// answer is 397 bytes.
std::vector<std::uint8_t> historyAnswer(const std::array<Day, 7>& days) {
    std::vector<std::uint8_t> b(5 + 7 * 56, 0);
    b[0] = 0x83;
    b[1] = 0x12;
    b[2] = 0x31;
    for (std::size_t d = 0; d < 7; ++d) {
        const std::size_t at = 5 + 56 * d;
        for (std::size_t n = 0; n < 13; ++n)
            putU32(b, at + 4 * n, days[d].durations[n]);
        b[at + 52] = days[d].day;
        b[at + 53] = days[d].month;
        putU16(b, at + 54, days[d].year);
    }
    return b;
}

// Parsing is only EXPECTed here, so a refused answer marks the test failed but still returns the
// (empty) history.
ConstellationHistory parsed(const std::array<Day, 7>& days) {
    core::LmuMessage m;
    const auto bytes = historyAnswer(days);
    m.appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ConstellationHistory history;
    EXPECT_TRUE(history.parse(m));
    return history;
}

// The default 10 seconds at five satellites makes the record non-empty; passing 0 gives a dated
// day whose durations are all zero.
Day dated(std::uint8_t day, std::uint8_t month, std::uint16_t year, std::uint32_t seconds = 10) {
    Day d{day, month, year, {}};
    d.durations[5] = seconds;
    return d;
}

// The order lists record indices oldest first, comparing full dates so 27-12-2026 sorts before
// 01-01-2027. Empty records stay in the list. When there are empty records, the ring starts at the
// empty record just before the oldest dated one: index 6 in "two days so far", index 3 in the last
// case.
TEST(ConstellationHistory, ChronologicalOrderOfTheRing) {
    struct Case {
        const char* name;
        std::array<Day, 7> days;
        std::array<int, 7> order;
    };
    const Case cases[] = {
        {"wrapped: oldest at record 3",
         {dated(5, 3, 2026), dated(6, 3, 2026), dated(7, 3, 2026), dated(1, 3, 2026),
          dated(2, 3, 2026), dated(3, 3, 2026), dated(4, 3, 2026)},
         {3, 4, 5, 6, 0, 1, 2}},
        {"in order from the first record",
         {dated(1, 3, 2026), dated(2, 3, 2026), dated(3, 3, 2026), dated(4, 3, 2026),
          dated(5, 3, 2026), dated(6, 3, 2026), dated(7, 3, 2026)},
         {0, 1, 2, 3, 4, 5, 6}},
        {"over a year's end",
         {dated(1, 1, 2027), dated(2, 1, 2027), dated(27, 12, 2026), dated(28, 12, 2026),
          dated(29, 12, 2026), dated(30, 12, 2026), dated(31, 12, 2026)},
         {2, 3, 4, 5, 6, 0, 1}},
        {"two days so far",
         {dated(1, 3, 2026), dated(2, 3, 2026), Day{}, Day{}, Day{}, Day{}, Day{}},
         {6, 0, 1, 2, 3, 4, 5}},
        {"all but the last",
         {dated(1, 3, 2026), dated(2, 3, 2026), dated(3, 3, 2026), dated(4, 3, 2026),
          dated(5, 3, 2026), dated(6, 3, 2026), Day{}},
         {6, 0, 1, 2, 3, 4, 5}},
        {"an empty record inside the ring",
         {dated(5, 3, 2026), dated(6, 3, 2026), dated(7, 3, 2026), Day{}, dated(2, 3, 2026),
          dated(3, 3, 2026), dated(4, 3, 2026)},
         {3, 4, 5, 6, 0, 1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.days).chronologicalOrder(), c.order) << c.name;
}

TEST(ConstellationHistory, DatesWithAndWithoutLeadingZeros) {
    // Members follow a leading empty one as year, month, day. Day and month get two digits only
    // when no field is zero; with a zero month or year, every number prints plain.
    EXPECT_EQ(logDate({{}, 2026, 3, 7}), "07-03-2026");
    EXPECT_EQ(logDate({{}, 2026, 12, 31}), "31-12-2026");
    EXPECT_EQ(logDate({{}, 2026, 0, 7}), "7-0-2026");
    EXPECT_EQ(logDate({{}, 0, 3, 7}), "7-3-0");
}

TEST(ConstellationHistory, ShortOrForeignAnswerIsRefused) {
    // Dropping the final byte, part of record 6's year, makes the answer one byte short. A head
    // with object 0x13 (the statistics answer) is refused as well.
    auto bytes = historyAnswer({dated(1, 3, 2026)});
    bytes.resize(bytes.size() - 1);
    core::LmuMessage m;
    m.appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ConstellationHistory history;
    EXPECT_FALSE(history.parse(m));
    EXPECT_FALSE(history.hasData());

    core::LmuMessage other;
    const std::uint8_t head[] = {0x83, 0x13, 0x31};
    other.appendBytes(head, 3);
    EXPECT_FALSE(history.parse(other));
}

// Record 0 (3-0-2026, 7 s at five satellites) and record 6 (02-03-2026, 1 s at zero and 86399 s at
// twelve) are the only dated ones. Records 1 to 5 are empty and print nothing. The month-0 date
// prints without padding.
TEST(ConstellationHistory, LogTextSkipsEmptyDaysOldestFirst) {
    Day first = dated(2, 3, 2026, 0);
    first.durations[0] = 1;
    first.durations[12] = 86399;
    const ConstellationHistory history =
        parsed({dated(3, 0, 2026, 7), Day{}, Day{}, Day{}, Day{}, Day{}, first});
    core::StringTable strings;
    // The four position fields appear after fixed-width labels, in the order serial number,
    // latitude, longitude, altitude.
    const std::string text = logText({"SN123456789",
                                      "N 60\xC2\xB0"
                                      "10'20.345\"",
                                      "E 024\xC2\xB0"
                                      "56'15.000\"",
                                      "12.00 m "},
                                     history, strings);
    std::ostringstream expected;
    expected << "\t\t\tGPS Constellation Statistics\n\t\t\t----------------------------\n\n"
             << "LMU INFORMATION\n--------------------\n\n"
             << "Serial number:  SN123456789\n"
             << "Latitude:       N 60\xC2\xB0"
                "10'20.345\"\n"
             << "Longitude:      E 024\xC2\xB0"
                "56'15.000\"\n"
             << "Altitude:       12.00 m \n"
             << std::string(102, '-') << "\n";
    // Record 6 follows the empty record 5, where the ring starts, and so comes first.
    expected << "\n\n[02-03-2026] (UTC+0)\n----------------------------\n\n";
    // Counts below 10 get an extra space so the numbers line up with 10 to 12.
    for (int n = 0; n < 13; ++n)
        expected << "Duration for " << (n < 10 ? " " : "") << n << " visible satellites = "
                 << (n == 0    ? 1
                     : n == 12 ? 86399
                               : 0)
                 << "\n";
    expected << "\n\n[3-0-2026] (UTC+0)\n----------------------------\n\n";
    for (int n = 0; n < 13; ++n)
        expected << "Duration for " << (n < 10 ? " " : "") << n
                 << " visible satellites = " << (n == 5 ? 7 : 0) << "\n";
    EXPECT_EQ(text, expected.str());
}

// The first 40 ticks give one step each and the next 40 give 20 more, at which point position
// reads 50 at step 60. After many more ticks, steps stay at or below kMaxSteps and position equals
// kRange.
TEST(LogProgress, SlowsDownAndStopsShortOfTheEnd) {
    LogProgress progress;
    for (int i = 0; i < 40; ++i)
        progress.tick();
    EXPECT_EQ(progress.steps(), 40);  // one step a tick at first
    for (int i = 0; i < 40; ++i)
        progress.tick();
    EXPECT_EQ(progress.steps(), 60);  // then one every second tick
    EXPECT_EQ(progress.position(), 50);
    for (int i = 0; i < 100000; ++i)
        progress.tick();
    EXPECT_LE(progress.steps(), LogProgress::kMaxSteps);
    EXPECT_EQ(progress.position(), LogProgress::kRange);
}

// The log's reading and saving, against a unit the test plays.
class ConstLogRunTest : public ::testing::Test {
protected:
    // The random seed and test name give each test its own folder. The constructor creates it, and
    // the destructor removes it together with everything written into it.
    ConstLogRunTest() {
        folder = std::filesystem::temp_directory_path() /
                 ("orvento-constlog-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    ~ConstLogRunTest() override { std::filesystem::remove_all(folder); }

    // chooseFile returns the fixture's choice, so leaving it empty plays a cancelled save
    // dialogue. open always reports success and only records the path.
    std::unique_ptr<ConstLogRun> makeRun() {
        ConstLogRun::Hooks hooks;
        hooks.progress = [this](int p) { positions.push_back(p); };
        hooks.ended = [this] { ++ended; };
        hooks.chooseFile = [this]() -> std::optional<std::filesystem::path> {
            ++asked;
            return choice;
        };
        hooks.error = [this](const std::string& text) { errors.push_back(text); };
        hooks.open = [this](const std::filesystem::path& file) {
            opened.push_back(file);
            return true;
        };
        records::RecordContext context{&rig.loop, rig.main.handle(), rig.handler.get(), {}};
        return std::make_unique<ConstLogRun>(context, rig.strings, std::move(hooks));
    }

    // The unit answers the three requests in turn.
    void answerAll(const std::array<Day, 7>& days, const char* position =
                                                       "83 12 13 00 00 00 00 00 00 "
                                                       "23 D2 D7 B9 0E A3 C9 98 00 00 04 B0") {
        EXPECT_EQ(rig.sent(), std::vector<std::string>{"83 12 12 00 00"});
        rig.answer(position);
        EXPECT_EQ(rig.sent(), std::vector<std::string>{"84 00 17 01 00 40 06"});
        rig.answer("84 00 18 01 00 40 06 10 00 53 4E 31 32 33 34 35 36 37 38 39 00");
        EXPECT_EQ(rig.sent(), std::vector<std::string>{"83 12 30 00 00"});
        rig.answer(historyAnswer(days));
    }

    MonitorRig rig;
    std::filesystem::path folder;
    std::optional<std::filesystem::path> choice;
    std::vector<int> positions;
    std::vector<std::string> errors;
    std::vector<std::filesystem::path> opened;
    int ended = 0;
    int asked = 0;
};

// Advancing 100 ms before any answer gives ten progress positions at 10 ms each. Advancing again
// after the reading leaves the last position at 10. The written file must equal run->text() byte
// for byte.
TEST_F(ConstLogRunTest, ReadsPositionSerialAndHistoryThenWritesAndOpens) {
    choice = folder / "Constellation Log.txt";
    auto run = makeRun();
    run->start();
    rig.loop.advance(std::chrono::milliseconds(100));
    answerAll({dated(1, 3, 2026)});
    EXPECT_EQ(run->outcome(), ConstLogRun::Outcome::Written);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(opened, std::vector<std::filesystem::path>{*choice});
    EXPECT_EQ(run->data().serialNumber(), "SN123456789");
    std::ifstream file(*choice);
    const std::string written((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(written, run->text());
    EXPECT_NE(written.find("Serial number:  SN123456789\n"), std::string::npos);
    EXPECT_NE(written.find("Latitude:       N 60\xC2\xB0"
                           "10'20.345\"\n"),
              std::string::npos);
    EXPECT_NE(written.find("Altitude:       12.00 m \n"), std::string::npos);
    EXPECT_NE(written.find("[01-03-2026]"), std::string::npos);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 10);  // ten ticks of 10 ms
    rig.loop.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(positions.back(), 10);  // the timer stopped with the reading
}

// Dated days whose durations are all zero count as no history: the run ends with one error, never
// asks for a file and writes nothing.
TEST_F(ConstLogRunTest, AllZeroHistoryGivesTheMessageAndNoFile) {
    choice = folder / "log.txt";
    auto run = makeRun();
    run->start();
    answerAll({dated(1, 3, 2026, 0), dated(2, 3, 2026, 0)});
    EXPECT_EQ(run->outcome(), ConstLogRun::Outcome::NoHistory);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(std::filesystem::exists(*choice));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("No Constellation Statistics is available", 0), 0u);
}

// rig.sent() drains the position request so the answer that follows is the only one pending. The
// notice 0x840017 matches the serial number read's bytes 84 00 17.
TEST_F(ConstLogRunTest, FailureNoticeEndsWithTheReadMessage) {
    auto run = makeRun();
    run->start();
    rig.sent();
    rig.answer("83 12 13 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 01");
    rig.failureNotice(0x840017);
    EXPECT_EQ(run->outcome(), ConstLogRun::Outcome::ReadFailed);
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Problems encountered when reading data", 0), 0u);
}

TEST_F(ConstLogRunTest, RefusedPositionEndsTheReading) {
    auto run = makeRun();
    run->start();
    rig.sent();
    // A non-zero status at byte 3 of the position answer ends the run, and no serial number
    // request follows.
    rig.answer("83 12 13 05");
    EXPECT_EQ(run->outcome(), ConstLogRun::Outcome::ReadFailed);
    EXPECT_TRUE(rig.sent().empty());
}

TEST_F(ConstLogRunTest, MissingPositionStillWritesButSaysSo) {
    choice = folder / "log.txt";
    auto run = makeRun();
    run->start();
    // An all-zero position still leads to a written and opened file, but adds one error about
    // creating the log.
    answerAll({dated(1, 3, 2026)},
              "83 12 13 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(run->outcome(), ConstLogRun::Outcome::Written);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Problems encountered when creating Constellation log", 0), 0u);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ConstLogRunTest, UnwritableFileIsReportedAndNotOpened) {
    // The chosen folder does not exist, so writing fails. The error text names the path, and open
    // is never called.
    choice = folder / "missing-folder" / "log.txt";
    auto run = makeRun();
    run->start();
    answerAll({dated(1, 3, 2026)});
    EXPECT_EQ(run->outcome(), ConstLogRun::Outcome::NotWritten);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("missing-folder"), std::string::npos);
}

TEST_F(ConstLogRunTest, AbortStopsEverything) {
    choice = folder / "log.txt";
    auto run = makeRun();
    run->start();
    // After abort, a later position answer causes no request and no file prompt.
    run->abort();
    EXPECT_EQ(run->outcome(), ConstLogRun::Outcome::Aborted);
    rig.sent();
    rig.answer("83 12 13 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 01");
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_EQ(asked, 0);
}

TEST_F(ConstLogRunTest, CancelledSaveWritesNothing) {
    auto run = makeRun();
    run->start();
    answerAll({dated(1, 3, 2026)});
    EXPECT_EQ(run->outcome(), ConstLogRun::Outcome::Cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConstLogRunTest, WithoutALinkTheReadFailsAtOnce) {
    // Losing the link before start makes start fail at once with a single error.
    rig.linkLost();
    auto run = makeRun();
    run->start();
    EXPECT_EQ(run->outcome(), ConstLogRun::Outcome::ReadFailed);
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace orvento::monitor::test
