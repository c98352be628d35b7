#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A session recording: every unit message that passed between this program and the unit, with
// its time, so that a support engineer can see what happened and the simulator can answer as the
// recorded unit did. The file is plain text, one message a line:
//
//   # orvento session recording 1
//   # any further line starting with '#' is a comment; blank lines are ignored
//   <milliseconds since the recording started> <direction> <message bytes in hex>
//
// direction is '>' for a message to the unit and '<' for one from the unit; the bytes are the unit
// message (type byte first), as "83 00 21". Example: "1250 > 83 00 21".
namespace orvento::link {

enum class Direction : std::uint8_t { ToUnit, FromUnit };

struct RecordedMessage {
    std::chrono::milliseconds time{0};  // since the recording started
    Direction direction = Direction::ToUnit;
    std::vector<std::uint8_t> bytes;

    bool operator==(const RecordedMessage&) const = default;
};

inline constexpr std::string_view kRecordingHeader = "# orvento session recording 1";

// The line of one message, without its line end.
std::string recordedLine(const RecordedMessage& message);

// Reads a recording. On failure returns false with error naming the line and what is wrong with
// it; messages is then left empty.
bool parseRecording(std::string_view text, std::vector<RecordedMessage>& messages,
                    std::string& error);
bool readRecording(const std::string& path, std::vector<RecordedMessage>& messages,
                   std::string& error);

// Writes a recording as messages pass. Each line is flushed at once, so that a session that ends
// badly still leaves every message up to its end in the file.
class SessionRecorder {
public:
    using Clock = std::function<std::chrono::milliseconds()>;

    // Starts a new file at path (an existing one is replaced) with its header and an optional
    // comment line (the unit, the program's version). False with error when it cannot be written.
    bool open(const std::string& path, Clock clock, std::string_view comment, std::string& error);
    void close();
    bool isOpen() const { return m_file != nullptr; }

    // Adds a message; a failed write closes the recording and is told by lastError().
    void add(Direction direction, std::span<const std::uint8_t> bytes);
    const std::string& lastError() const { return m_error; }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> m_file;
    Clock m_clock;
    std::chrono::milliseconds m_start{0};
    std::string m_path;
    std::string m_error;
};

}  // namespace orvento::link
