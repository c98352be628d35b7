/*
 * Converts between a NeighbourList and the comma-separated text of the neighbour dialog, in two
 * forms: channels with ranges, or channel and BSIC pairs. Parsing moves one shared position
 * through the text with readNumber and readComma, and the whole parse fails on the first broken
 * rule. Formatting writes the same forms back and joins consecutive channels into ranges.
 */
#include "monitor/NeighbourList.h"

#include <string_view>

namespace orvento::monitor {

namespace {

// Reads an unsigned number of at most 65535 at pos; moves pos past it.
std::optional<std::uint16_t> readNumber(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    std::uint32_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
        // Checked after every digit, so "65536" fails on its last digit and no run of digits,
        // however long, can overflow the 32-bit sum.
        if (value > 0xFFFF) return std::nullopt;
        ++pos;
    }
    // No digit at pos (end of text, or a ',' or '-') is a failure, and pos is then unchanged.
    if (pos == start) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

bool readComma(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != ',') return false;
    ++pos;
    return true;
}

void appendNumber(std::string& out, std::uint32_t value) {
    out += std::to_string(value);
}

}  // namespace

bool isNeighbourListChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == ',';
}

std::string formatNeighbourList(const NeighbourList& list, bool withBsic) {
    std::string out;
    const auto& channels = list.channels;
    if (withBsic) {
        for (std::size_t i = 0; i < channels.size(); ++i) {
            if (!out.empty()) out += ',';
            appendNumber(out, channels[i]);
            out += ',';
            // Channels {5,6} with bsics {3} give "5,3,6,0".
            appendNumber(out, i < list.bsics.size() ? list.bsics[i] : 0);
        }
        return out;
    }
    for (std::size_t i = 0; i < channels.size();) {
        std::size_t end = i;
        // Extends the run while the next channel is one higher: {1,2,3,7,9,10} gives "1-3,7,9-10".
        while (end + 1 < channels.size() && channels[end] != 0xFFFF &&
               channels[end + 1] == channels[end] + 1)
            ++end;
        if (!out.empty()) out += ',';
        appendNumber(out, channels[i]);
        if (end > i) {
            out += '-';
            appendNumber(out, channels[end]);
        }
        i = end + 1;
    }
    return out;
}

std::optional<NeighbourList> parseNeighbourList(std::string_view text, bool withBsic) {
    NeighbourList list;
    if (text.empty()) return list;
    std::size_t pos = 0;
    while (true) {
        const auto first = readNumber(text, pos);
        if (!first) return std::nullopt;
        std::uint16_t last = *first;
        if (pos < text.size() && text[pos] == '-') {
            ++pos;
            const auto end = readNumber(text, pos);
            // A range must rise: "5-5" and "7-3" are refused rather than read as one channel or
            // reversed.
            if (!end || *end <= *first) return std::nullopt;
            last = *end;
        }
        // Checked before the range is expanded, so a range over the whole band costs nothing.
        if (list.channels.size() + static_cast<std::size_t>(last - *first) + 1 > kMaxNeighbours)
            return std::nullopt;
        std::optional<std::uint16_t> bsic;
        if (withBsic) {
            // In BSIC form the comma and BSIC follow the whole item, so "5-7,3" gives channels 5,
            // 6 and 7, each with BSIC 3.
            if (!readComma(text, pos)) return std::nullopt;
            bsic = readNumber(text, pos);
            if (!bsic) return std::nullopt;
        }
        // The counter is 32-bit so the loop ends even when last is 65535, where a 16-bit counter
        // would wrap.
        for (std::uint32_t channel = *first; channel <= last; ++channel) {
            list.channels.push_back(static_cast<std::uint16_t>(channel));
            if (bsic) list.bsics.push_back(*bsic);
        }
        if (pos == text.size()) return list;
        // Anything but a comma after an item fails, and a trailing comma fails in the next
        // readNumber.
        if (!readComma(text, pos)) return std::nullopt;
    }
}

std::string neighbourListError(const core::StringTable& strings) {
    // The text carries its count as a numbered insert, "%1!d!".
    constexpr std::string_view kInsert = "%1!d!";
    std::string text = strings.text(core::strings::kNeighbourListInvalid);
    // Only the first insert is replaced; a text without one is shown as the table gives it.
    if (const auto at = text.find(kInsert); at != std::string::npos)
        text.replace(at, kInsert.size(), std::to_string(kMaxNeighbours));
    return text;
}

}  // namespace orvento::monitor
