// Session recordings: the simulator answering from one, and orvento-cli writing one that the
// simulator then replays.

#include "SessionReplay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Processes.h"

namespace orvento::sim::test {
namespace {

using namespace std::chrono_literals;
using link::Direction;
using link::RecordedMessage;

// The recording holds four requests, the ToUnit entries. The FromUnit entry before the first
// request belongs to none of them and is never returned.
TEST(SessionReplay, AnswersEachRequestWithTheAnswersRecordedAfterIt) {
    const std::vector<RecordedMessage> recording = {
        {0ms, Direction::FromUnit, {0x83, 0xFF}},  // before any request: nothing to answer
        {10ms, Direction::ToUnit, {0x83, 0x01, 0x12}},
        {20ms, Direction::FromUnit, {0x83, 0x01, 0x13, 0x01}},
        {30ms, Direction::ToUnit, {0x84, 0x03, 0x1B}},
        {40ms, Direction::FromUnit, {0x84, 0x03, 0x1C, 0x00}},
        {41ms, Direction::FromUnit, {0x84, 0x03, 0x1C, 0x01}},
        {50ms, Direction::ToUnit, {0x83, 0x01, 0x12}},
        {60ms, Direction::FromUnit, {0x83, 0x01, 0x13, 0x02}},
        {70ms, Direction::ToUnit, {0x83, 0x00, 0x21}},  // the unit did not answer
    };
    SessionReplay replay(recording);
    EXPECT_EQ(replay.exchanges(), 4u);
    const std::vector<std::uint8_t> poll = {0x83, 0x01, 0x12};
    const std::vector<std::uint8_t> install = {0x84, 0x03, 0x1B};
    using Answers = std::vector<Bytes>;
    // A poll gets its recorded answers in order, then the last one again.
    EXPECT_EQ(replay.answer(poll), (Answers{{0x83, 0x01, 0x13, 0x01}}));
    // Two answers recorded after one request are returned together, in recorded order.
    EXPECT_EQ(replay.answer(install),
              (Answers{{0x84, 0x03, 0x1C, 0x00}, {0x84, 0x03, 0x1C, 0x01}}));
    // The second poll gets the answer recorded after the poll's second occurrence. With no later
    // occurrence left, a third poll repeats that answer.
    EXPECT_EQ(replay.answer(poll), (Answers{{0x83, 0x01, 0x13, 0x02}}));
    EXPECT_EQ(replay.answer(poll), (Answers{{0x83, 0x01, 0x13, 0x02}}));
    // A recorded request with nothing after it gives an empty list, while a request absent from
    // the recording gives nullopt.
    EXPECT_EQ(replay.answer(std::vector<std::uint8_t>{0x83, 0x00, 0x21}), Answers{});
    EXPECT_EQ(replay.answer(std::vector<std::uint8_t>{0x83, 0x00, 0x22}), std::nullopt);
}

// A poll whose answer came after the next request went out keeps its answer: the view that sent
// the second request on seeing the first answer must get it again on replay.
TEST(SessionReplay, AnAnswerThatCameAfterTheNextRequestStaysWithItsOwnRequest) {
    // Both polls go out before either answer arrives, and each answer goes back to the request it
    // belongs to rather than to the latest request.
    const std::vector<RecordedMessage> recording = {
        {0ms, Direction::ToUnit, {0x83, 0x02, 0x14, 0x00, 0xC0}},
        {1ms, Direction::ToUnit, {0x83, 0x02, 0x03, 0x01}},
        {2ms, Direction::FromUnit, {0x83, 0x02, 0x15, 0x02}},
        {3ms, Direction::FromUnit, {0x83, 0x02, 0x04, 0x00}},
        {4ms, Direction::FromUnit, {0x83, 0x7F, 0x01}},  // answers nothing: the latest request
        {5ms, Direction::ToUnit, {0x84, 0x07, 0x17, 0x01, 0x00, 0x20, 0x02}},
        {6ms, Direction::FromUnit, {0x84, 0x07, 0xF0, 0x17}},  // refused
    };
    SessionReplay replay(recording);
    using Answers = std::vector<Bytes>;
    EXPECT_EQ(replay.answer(std::vector<std::uint8_t>{0x83, 0x02, 0x14, 0x00, 0xC0}),
              (Answers{{0x83, 0x02, 0x15, 0x02}}));
    // The second request gets its own answer plus the message the recording leaves to the latest
    // request.
    EXPECT_EQ(replay.answer(std::vector<std::uint8_t>{0x83, 0x02, 0x03, 0x01}),
              (Answers{{0x83, 0x02, 0x04, 0x00}, {0x83, 0x7F, 0x01}}));
    // A refusal is kept and returned as an answer like any other.
    EXPECT_EQ(replay.answer(std::vector<std::uint8_t>{0x84, 0x07, 0x17, 0x01, 0x00, 0x20, 0x02}),
              (Answers{{0x84, 0x07, 0xF0, 0x17}}));
}

TEST(SessionReplay, ARecordingWithoutRequestsOrUnreadableIsRefused) {
    RuntimeFolder folder;
    const auto path = (folder.path() / "only-answers.txt").string();
    // A header and a single line coming from the unit, marked '<', is well formed but holds no
    // request, so load refuses it.
    std::ofstream(path) << link::kRecordingHeader << "\n5 < 83 FF\n";
    std::string error;
    EXPECT_FALSE(SessionReplay::load(path, error));
    EXPECT_NE(error.find("holds no message to the unit"), std::string::npos) << error;
    // The same error string is reused, and a failed load overwrites it with the new reason.
    EXPECT_FALSE(SessionReplay::load((folder.path() / "missing.txt").string(), error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// What orvento-cli records, lmu-sim replays: a simulator with another software version and other
// items answers the same read with the recorded values.
TEST(SessionRecordingEndToEnd, ARecordedReadIsAnsweredTheSameWayOnReplay) {
    RuntimeFolder runtime;
    const auto recording = (runtime.path() / "session.txt").string();
    CliResult recorded;
    {
        // This simulator lives only in the block, so it is gone before the recording is read back
        // or replayed.
        SimProcess sim(runtime, {"--port", "2", "--sw-version", "LMU 9.1 R0012345"});
        ASSERT_NE(sim.readLine().find("ready on"), std::string::npos) << sim.errText();
        recorded = runCli(runtime, {"--port", "2", "--record", recording, "read", "version"});
        ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    }
    std::vector<RecordedMessage> messages;
    std::string error;
    // The recording must parse, hold at least one exchange, and start with a request.
    ASSERT_TRUE(link::readRecording(recording, messages, error)) << error;
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front().direction, Direction::ToUnit);

    // The replaying simulator has a different software version, so the recorded version can appear
    // in the output only if it came from the recording.
    SimProcess replaying(
        runtime, {"--port", "3", "--sw-version", "OTHER 0.0 R0000000", "--replay", recording});
    ASSERT_NE(replaying.readLine().find("ready on"), std::string::npos) << replaying.errText();
    const CliResult replayed = runCli(runtime, {"--port", "3", "read", "version"});
    EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);
    EXPECT_NE(replayed.out.find("LMU 9.1 R0012345"), std::string::npos) << replayed.out;
}

TEST(SessionRecordingEndToEnd, ARecordingThatCannotBeWrittenStopsTheCommandBeforeConnecting) {
    RuntimeFolder runtime;
    SimProcess sim(runtime, {"--port", "2"});
    ASSERT_NE(sim.readLine().find("ready on"), std::string::npos) << sim.errText();
    // The parent folder does not exist, so the recording file cannot be opened, and the command
    // ends with status 1 and an explanation.
    const auto path = (runtime.path() / "no-such-folder" / "session.txt").string();
    const CliResult result = runCli(runtime, {"--port", "2", "--record", path, "read", "version"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Cannot write the session recording"), std::string::npos)
        << result.err;
}

TEST(SessionRecordingEndToEnd, TheSimulatorRefusesABadRecordingNamingTheLine) {
    RuntimeFolder runtime;
    const auto path = (runtime.path() / "bad.txt").string();
    std::ofstream(path) << link::kRecordingHeader << "\n10 > 83 00 21\n12 ? 83\n";
    SimProcess sim(runtime, {"--replay", path});
    EXPECT_EQ(sim.wait(), 1);
    EXPECT_NE(sim.errText().find("line 3: the direction must be"), std::string::npos)
        << sim.errText();
}

}  // namespace
}  // namespace orvento::sim::test
