#include "LogText.h"

#include <cstdint>
#include <cstdio>

namespace orvento::halde {

namespace {

// Writes one byte as \x and two uppercase hex digits, e.g. 0x1B as \x1B; the buffer holds those
// four characters and the terminator.
void appendByteEscape(std::string& out, unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(byte));
    out += text;
}

// The length of the well-formed UTF-8 sequence at the start of text and its code point; 0 when
// the first byte starts none (a stray continuation byte, an overlong form, a surrogate, beyond
// U+10FFFF, or cut short).
std::size_t utf8Sequence(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    // Leads C0 and C1 could only start overlong two-byte forms, and leads above F4 only values
    // beyond U+10FFFF, so those fall to the else branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A lead whose sequence runs past the end of text counts as cut short.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    // E0 80 80 decodes to 0, below the minimum 0x800, and ED A0 80 decodes to 0xD800, a surrogate;
    // both give 0.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::string escapeForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        if (byte < 0x80) {
            switch (byte) {
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    // Remaining C0 controls and DEL become \xHH, e.g. ESC as \x1B.
                    if (byte < 0x20 || byte == 0x7F)
                        appendByteEscape(out, byte);
                    else
                        out += static_cast<char>(byte);
            }
            text.remove_prefix(1);
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = utf8Sequence(text, codePoint);
        if (length == 0) {
            appendByteEscape(out, byte);
            text.remove_prefix(1);
        } else if (codePoint <= 0x9F) {  // C1 controls, CSI among them
            for (std::size_t i = 0; i < length; ++i)
                appendByteEscape(out, static_cast<unsigned char>(text[i]));
            text.remove_prefix(length);
        } else if (codePoint == 0x2028 || codePoint == 0x2029) {
            out += codePoint == 0x2028 ? "\\u2028" : "\\u2029";
            text.remove_prefix(length);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

}  // namespace orvento::halde
