/*
 * Fills printf-like patterns in one pass. Literal characters are copied, "%%" becomes "%", and
 * each recognised conversion is replaced by the next value, turned into text by valueText and
 * padded to its width by padded. The conversion letter is checked but never decides how a value is
 * read, so a number under %s or text under %d still prints as itself.
 */
#include "monitor/TextPattern.h"

#include <cctype>

namespace orvento::monitor {

namespace {

std::string padded(std::string text, std::size_t width, bool left, bool zeros) {
    if (text.size() >= width) return text;
    const std::size_t pad = width - text.size();
    if (left) return text + std::string(pad, ' ');
    if (zeros && !text.empty() && text.front() == '-')
        return "-" + std::string(pad, '0') + text.substr(1);
    return std::string(pad, zeros ? '0' : ' ') + text;
}

std::string valueText(const PatternValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    return std::get<std::string>(value);
}

}  // namespace

std::string fillPattern(std::string_view pattern, const std::vector<PatternValue>& values) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != '%') {
            out += pattern[i++];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        bool left = false;
        bool zeros = false;
        for (; j < pattern.size() && (pattern[j] == '-' || pattern[j] == '0'); ++j)
            (pattern[j] == '-' ? left : zeros) = true;
        std::size_t width = 0;
        // Width digits stop counting at 1000. The digit left over is then taken as the letter, is
        // not known, and the conversion stays as written.
        for (; j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) &&
               width < 1000;
             ++j)
            width = width * 10 + static_cast<std::size_t>(pattern[j] - '0');
        while (j < pattern.size() && pattern[j] == 'l')
            ++j;
        const bool known = j < pattern.size() && (pattern[j] == 'd' || pattern[j] == 'u' ||
                                                  pattern[j] == 'i' || pattern[j] == 's');
        if (!known || next >= values.size()) {
            // Only the "%" is copied and scanning resumes after it, so the flags, width and letter
            // of a refused conversion come out as plain text.
            out += pattern[i++];
            continue;
        }
        const PatternValue& value = values[next++];
        out += padded(valueText(value), width, left,
                      zeros && std::holds_alternative<std::int64_t>(value));
        i = j + 1;
    }
    return out;
}

}  // namespace orvento::monitor
