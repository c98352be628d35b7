/*
 * Turns a driver's error text into the cause shown under a connection failure message. The error
 * is split into trimmed, non-empty lines. A leading generic "Can not open port" line is dropped
 * when more lines follow it, and the rest are joined with single newlines. connectionFailureText
 * then appends that cause, after a blank line, to the program's own failure text.
 */
#include "app/ConnectionFailure.h"

#include <vector>

namespace orvento::app {

namespace {

// The link's text for a port it could not open, which an explanation follows when the system
// said why.
constexpr std::string_view kOpenFailurePrefix = "Initialization error: Can not open port ";

// Returns an empty view for text made only of blanks, since find_last_not_of would then have no
// match for the length calculation.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A last line without a newline is still taken: find gives npos, and substr(0, npos) returns the
// rest. Blank lines and "\r\n" endings leave nothing behind after trimming.
std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

std::string connectionFailureCause(std::string_view driverError) {
    std::vector<std::string_view> lines = nonEmptyLines(driverError);
    // The prefix line is removed only when something follows it, so a lone generic line still
    // reaches the user instead of an empty cause.
    if (lines.size() > 1 && lines.front().starts_with(kOpenFailurePrefix))
        lines.erase(lines.begin());
    std::string cause;
    for (const std::string_view line : lines) {
        if (!cause.empty()) cause += '\n';
        cause += line;
    }
    return cause;
}

// An empty cause adds nothing, so the failure text is then returned as given, with no trailing
// blank line.
std::string connectionFailureText(std::string_view failureText, std::string_view driverError) {
    std::string text(failureText);
    const std::string cause = connectionFailureCause(driverError);
    if (!cause.empty()) text += "\n\n" + cause;
    return text;
}

}  // namespace orvento::app
