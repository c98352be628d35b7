/*
 * Converts between byte spans and text of upper-case hex pairs, for trace lines and for bytes the
 * user types in.
 */
#include "core/Hex.h"

namespace orvento::core {

std::string withHex(std::string_view what, std::span<const std::uint8_t> bytes) {
    std::string line(what);
    // With no bytes the line is just what, with no trailing blank.
    if (!bytes.empty()) {
        line += ' ';
        line += toHex(bytes);
    }
    return line;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        // A blank goes before every byte but the first, so "1E 00" has no trailing space.
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    // Empty or separator-only text yields an empty vector, not nullopt.
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == ',') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',')
            ++end;
        std::string_view word = text.substr(i, end - i);
        i = end;
        // Only a word longer than two characters loses its "0x"; a bare "0x" stays and fails on
        // 'x'.
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
            word.remove_prefix(2);
        // For example, "0x84,0917" gives 84 09 17, while "123" fails for its odd length.
        if (word.size() % 2 != 0) return std::nullopt;
        for (std::size_t k = 0; k < word.size(); k += 2) {
            const int hi = digitValue(word[k]);
            const int lo = digitValue(word[k + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
    }
    return out;
}

}  // namespace orvento::core
