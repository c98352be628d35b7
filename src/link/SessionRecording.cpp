/*
 * Turns recorded messages into text lines and back, and writes them to a file as messages pass.
 * recordedLine is the one formatter, used by SessionRecorder::add, while parseRecording checks the
 * header and then feeds each remaining line to parseLine. readRecording only loads the file and
 * puts the path in front of any parse error. SessionRecorder keeps the open file, the clock and
 * the start time taken at open, so each added message is stamped relative to that start; a failed
 * write closes the file and leaves the reason in m_error.
 */
#include "link/SessionRecording.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/Hex.h"
#include "core/Text.h"
#include "core/TextFile.h"

namespace orvento::link {

namespace {

char directionMark(Direction direction) {
    return direction == Direction::ToUnit ? '>' : '<';
}

// One message line: time, direction, bytes. False with the reason otherwise.
bool parseLine(std::string_view line, RecordedMessage& message, std::string& reason) {
    // The time ends at the first space, so a line with no space has neither a direction nor bytes.
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) {
        reason = "expected a time, a direction and the message bytes";
        return false;
    }
    const std::string_view time = line.substr(0, blank);
    long long ms = 0;
    // from_chars must consume the whole time field, so "12x" fails, and a negative value is
    // refused as well.
    const auto [end, ec] = std::from_chars(time.data(), time.data() + time.size(), ms);
    if (ec != std::errc{} || end != time.data() + time.size() || ms < 0) {
        reason = "the time \"" + std::string(time) + "\" is not a number of milliseconds";
        return false;
    }
    const std::string_view rest = core::trimmed(line.substr(blank + 1));
    if (rest.empty() || (rest[0] != '>' && rest[0] != '<')) {
        reason = "the direction must be '>' (to the unit) or '<' (from the unit)";
        return false;
    }
    // The bytes after the mark must parse as hex and give at least one byte, so a direction with
    // nothing after it fails here.
    const auto bytes = core::parseHex(core::trimmed(rest.substr(1)));
    if (!bytes || bytes->empty()) {
        reason = "the message bytes are not hex bytes";
        return false;
    }
    message.time = std::chrono::milliseconds(ms);
    message.direction = rest[0] == '>' ? Direction::ToUnit : Direction::FromUnit;
    message.bytes = *bytes;
    return true;
}

}  // namespace

std::string recordedLine(const RecordedMessage& message) {
    std::string line = std::to_string(message.time.count());
    line += ' ';
    line += directionMark(message.direction);
    line += ' ';
    line += core::toHex(message.bytes);
    return line;
}

bool parseRecording(std::string_view text, std::vector<RecordedMessage>& messages,
                    std::string& error) {
    messages.clear();
    // The header is checked against the raw text, so anything before it fails. The header line is
    // then read again by the loop and skipped as a comment, since it starts with '#'.
    if (!text.starts_with(kRecordingHeader)) {
        error = "line 1: not a session recording (it must start with \"" +
                std::string(kRecordingHeader) + "\")";
        return false;
    }
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // When no newline is left, the last piece is taken whole and text becomes empty, which
        // ends the loop. A trailing newline therefore adds no extra line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // number counts every line, blank and comment lines included, so errors name the line as
        // an editor shows it.
        ++number;
        const std::string_view line = core::trimmed(raw);
        if (line.empty() || line.front() == '#') continue;
        RecordedMessage message;
        std::string reason;
        if (!parseLine(line, message, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            messages.clear();
            return false;
        }
        // Equal times are allowed. Only a time smaller than the previous message's fails, and
        // messages is emptied as for a parse error.
        if (!messages.empty() && message.time < messages.back().time) {
            error = "line " + std::to_string(number) + ": the time goes backwards";
            messages.clear();
            return false;
        }
        messages.push_back(std::move(message));
    }
    return true;
}

bool readRecording(const std::string& path, std::vector<RecordedMessage>& messages,
                   std::string& error) {
    std::string text;
    if (!core::readWholeFile(path, text, error)) return false;
    if (!parseRecording(text, messages, error)) {
        error = path + ", " + error;
        return false;
    }
    return true;
}

bool SessionRecorder::open(const std::string& path, Clock clock, std::string_view comment,
                           std::string& error) {
    // Any earlier file is closed first, so a failed open leaves the recorder closed.
    close();
    m_file.reset(std::fopen(path.c_str(), "w"));
    if (!m_file) {
        error = "Cannot write the session recording " + path + ": " + std::strerror(errno);
        return false;
    }
    m_clock = std::move(clock);
    // Without a clock every message is stamped 0, since add then uses m_start as the current time.
    m_start = m_clock ? m_clock() : std::chrono::milliseconds{0};
    m_path = path;
    m_error.clear();
    std::string head(kRecordingHeader);
    head += '\n';
    if (!comment.empty()) {
        head += "# ";
        head += comment;
        head += '\n';
    }
    // The header is flushed at once, so the file starts with it even if nothing is ever added. A
    // failed write closes the file again.
    if (std::fputs(head.c_str(), m_file.get()) < 0 || std::fflush(m_file.get()) != 0) {
        error = "Cannot write the session recording " + path + ": " + std::strerror(errno);
        close();
        return false;
    }
    return true;
}

void SessionRecorder::close() {
    m_file.reset();
}

void SessionRecorder::add(Direction direction, std::span<const std::uint8_t> bytes) {
    // Empty messages are dropped; parseLine would refuse a line without bytes.
    if (!m_file || bytes.empty()) return;
    const auto now = m_clock ? m_clock() : m_start;
    RecordedMessage message{now - m_start, direction, {bytes.begin(), bytes.end()}};
    const std::string line = recordedLine(message) + '\n';
    // After this failure m_file is null, so later add calls return at once until open succeeds
    // again.
    if (std::fputs(line.c_str(), m_file.get()) < 0 || std::fflush(m_file.get()) != 0) {
        m_error = "Writing the session recording " + m_path + " failed: " + std::strerror(errno) +
                  ". The recording stopped.";
        close();
    }
}

}  // namespace orvento::link
