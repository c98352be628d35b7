/*
 * Tests the session recording text format and the recorder that writes it. Each line is the time
 * since opening in milliseconds, '>' for messages to the unit or '<' for messages from it, and the
 * bytes as space-separated hex pairs. `parseRecording` reads this back after a header line,
 * skipping '#' comments and blank lines. `SessionRecorder` takes its clock from a callback, so
 * TestLoop time drives it, and it flushes each line so the file can be read while still open.
 */
#include "link/SessionRecording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/TestLoop.h"

namespace orvento::link {
namespace {

using namespace std::chrono_literals;

std::string header() {
    return std::string(kRecordingHeader) + "\n";
}

TEST(SessionRecordingFormat, ALineReadsBackAsTheMessageItWasWrittenFrom) {
    const std::vector<RecordedMessage> messages = {
        {0ms, Direction::ToUnit, {0x83, 0x00, 0x21}},
        {1250ms, Direction::FromUnit, {0x83, 0x00, 0x22, 0x01}},
    };
    EXPECT_EQ(recordedLine(messages[0]), "0 > 83 00 21");
    EXPECT_EQ(recordedLine(messages[1]), "1250 < 83 00 22 01");
    // The comment and blank line must be skipped, and CRLF line ends must parse like LF.
    std::string text = header() + "# a comment\n\n";
    for (const auto& m : messages)
        text += recordedLine(m) + "\r\n";  // a file edited on another system still reads
    std::vector<RecordedMessage> read;
    std::string error;
    ASSERT_TRUE(parseRecording(text, read, error)) << error;
    EXPECT_EQ(read, messages);
}

TEST(SessionRecordingFormat, BadLinesAreRefusedWithTheirNumberAndReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"no header", "0 > 83 00 21\n", "line 1: not a session recording"},
        {"time not a number", header() + "1x > 83\n", "line 2: the time \"1x\""},
        {"negative time", header() + "-5 > 83\n", "line 2: the time \"-5\""},
        {"no direction", header() + "5 83 00\n", "line 2: the direction must be"},
        {"no bytes", header() + "5 >\n", "line 2: the message bytes are not hex"},
        {"odd hex digits", header() + "5 > 830\n", "line 2: the message bytes are not hex"},
        {"only a time", header() + "5\n", "line 2: expected a time"},
        {"time going backwards", header() + "5 > 83\n# c\n4 < 83\n",
         "line 4: the time goes backwards"},
    };
    for (const auto& c : cases) {
        // Starts non-empty so the test shows that a failed parse clears the output.
        std::vector<RecordedMessage> read{{}};
        std::string error;
        EXPECT_FALSE(parseRecording(c.text, read, error)) << c.name;
        // `rfind` at position 0 checks that the error starts with the expected text, whatever
        // detail follows. Line numbers count the header and comment lines too.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
        EXPECT_TRUE(read.empty()) << c.name;
    }
}

class SessionRecorderTest : public ::testing::Test {
protected:
    ~SessionRecorderTest() override { std::filesystem::remove_all(folder); }

    // One folder per process and test name, so parallel runs do not share files. The destructor
    // removes it.
    std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("recorder-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
        return path;
    }();
    core::TestLoop loop;
};

TEST_F(SessionRecorderTest, WritesEachMessageWithItsTimeSinceTheStart) {
    loop.advance(5s);  // times count from the opening, not from the loop's start
    SessionRecorder recorder;
    std::string error;
    const auto path = (folder / "session.txt").string();
    // The clock callback is read at opening and at each `add`, so the first message records 0 and
    // the next one 40.
    ASSERT_TRUE(recorder.open(
        path, [this] { return loop.now(); }, "unit LMU-SIM", error))
        << error;
    const std::uint8_t request[] = {0x83, 0x00, 0x21};
    const std::uint8_t answer[] = {0x83, 0x00, 0x22, 0x05};
    recorder.add(Direction::ToUnit, request);
    loop.advance(40ms);
    recorder.add(Direction::FromUnit, answer);
    // Flushed line by line: readable while the recording is still open.
    std::vector<RecordedMessage> read;
    ASSERT_TRUE(readRecording(path, read, error)) << error;
    EXPECT_EQ(read, (std::vector<RecordedMessage>{
                        {0ms, Direction::ToUnit, {request, request + 3}},
                        {40ms, Direction::FromUnit, {answer, answer + 4}},
                    }));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The description passed to `open` is written as a '#' comment line.
    EXPECT_NE(text.str().find("# unit LMU-SIM\n"), std::string::npos);
}

TEST_F(SessionRecorderTest, AFileThatCannotBeWrittenIsRefusedWithTheReason) {
    SessionRecorder recorder;
    std::string error;
    const auto path = (folder / "missing" / "session.txt").string();
    // The missing parent folder is not created; opening fails with the system's reason in the
    // error text.
    EXPECT_FALSE(recorder.open(path, {}, {}, error));
    EXPECT_NE(error.find("Cannot write the session recording"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(recorder.isOpen());
}

TEST_F(SessionRecorderTest, AFullDeviceRefusesTheRecordingAtOnce) {
    // /dev/full accepts opening but fails every write, which only some systems provide.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    SessionRecorder recorder;
    std::string error;
    // The header is flushed at once, so the full device refuses the opening already.
    EXPECT_FALSE(recorder.open("/dev/full", {}, {}, error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
}

}  // namespace
}  // namespace orvento::link
