/*
 * Checks the text of a settings ini file the way QSettings would read it, and reports the first
 * line that breaks its rules or holds a value of a kind this program's settings store does not
 * write. Checker::run rejects NUL bytes and malformed UTF-8 across the whole contents, then skips
 * a leading three-byte prefix and splits the rest with nextLine. checkLine decodes section and
 * value names with decodedName, keeps the current section in m_section, and splits each value with
 * valueItems into UTF-16 items that isOwnItem must accept. fault turns a fault's offset into a
 * 1-based line number, and describeIniFault words the result.
 */
#include "platform/IniFileCheck.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "core/Text.h"

namespace orvento::platform {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// ---- Bytes ----

std::optional<std::size_t> firstNul(std::string_view data) {
    const std::size_t at = data.find('\0');
    if (at == npos) return std::nullopt;
    return at;
}

// Where the first byte that does not belong to a well-formed UTF-8 sequence is: no overlong
// forms, no surrogates, nothing above U+10FFFF.
std::optional<std::size_t> firstNonUtf8(std::string_view data) {
    // Bytes are read as unsigned so the range tests below hold where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
    std::size_t i = 0;
    while (i < data.size()) {
        const std::uint8_t lead = byte(i);
        std::size_t length = 0;
        std::uint8_t low = 0x80;  // the range of the second byte
        std::uint8_t high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 80 80 would encode a code point below U+0800 in three bytes, so after E0 the
            // second byte must be A0 or more. After ED it must stay below A0, which keeps
            // U+D800..U+DFFF out.
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return i;
        }
        // A sequence cut off by the end of the data, like any bad byte inside one, is reported at
        // its lead byte.
        if (data.size() - i < length) return i;
        if (byte(i + 1) < low || byte(i + 1) > high) return i;
        for (std::size_t k = 2; k < length; ++k)
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return i;
        i += length;
    }
    return std::nullopt;
}

// UTF-16 of text already known to be UTF-8.
void appendUtf16(std::u16string& out, std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t code = lead;
        // 0x7F >> length leaves the payload bits of the lead: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. C3 A9 thus gives (0x03 << 6) | 0x29 = 0xE9.
        if (length > 1) code &= 0x7Fu >> length;
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
        // Code points above the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600,
        // giving 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int octValue(char c) {
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// ---- Lines ----

struct Line {
    std::size_t start = 0;
    std::string_view text;
    // Counted from start, not from the beginning of the data.
    std::size_t equals = npos;  // the first "=" outside quotes
};

// The next line as QSettings takes it: leading white space and line breaks skipped, ended by a
// line break or ";" outside quotes, a backslash taking the character after it (a line break
// too, so a value may go on over several lines). A ";" that starts a line makes the rest of it
// a comment. False at the end of the data.
bool nextLine(std::string_view data, std::size_t& pos, Line& line) {
    bool inQuotes = false;
    std::size_t start = pos;
    while (start < data.size() &&
           (isBlank(data[start]) || data[start] == '\n' || data[start] == '\r'))
        ++start;
    line.equals = npos;
    std::size_t i = start;
    while (i < data.size()) {
        const char c = data[i++];
        if (c == '=') {
            if (!inQuotes && line.equals == npos) line.equals = i - 1 - start;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // The break is left unread so pos stops on it; the next call skips it as leading
                // white space.
                --i;
                break;
            }
        } else if (c == '\\') {
            // A backslash at the very end consumes nothing further. Otherwise the escaped
            // character, even a line break or ';', does not end the line, and a CR LF or LF CR
            // pair after it counts as one break.
            if (i < data.size()) {
                const char escaped = data[i++];
                if (i < data.size()) {
                    const char after = data[i];
                    if ((escaped == '\n' && after == '\r') || (escaped == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            // A ';' as the first character skips to the next non-blank line and goes on reading
            // there, so one call passes over a whole run of comment lines.
            if (i == start + 1) {
                while (i < data.size() && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < data.size() && (isBlank(data[i]) || data[i] == '\n' || data[i] == '\r'))
                    ++i;
                start = i;
                line.equals = npos;
            } else if (!inQuotes) {
                // A ';' later in the line ends it with pos on the ';'. That ';' then starts the
                // next call's line and makes the rest a comment, so "a=1;b=2" yields only "a=1".
                --i;
                break;
            }
        }
    }
    pos = i;
    line.start = start;
    line.text = data.substr(start, i - start);
    // Leading blanks, breaks and comments were skipped, so empty text means the data ran out.
    return !line.text.empty();
}

// ---- Names ----

// A section or value name with its escapes undone ("\" is "/", "%XX" and "%UXXXX" are character
// codes), as far as the parts between slashes go: every decoded character other than "/" stands
// as itself or as a placeholder. Empty when a "%" is not followed by a code.
std::optional<std::string> decodedName(std::string_view raw) {
    std::string name;
    std::size_t i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\\') {
            name += '/';
            ++i;
            continue;
        }
        if (c != '%') {
            name += c;
            ++i;
            continue;
        }
        // "%U" takes four hex digits and "%" otherwise two: "a%2Fb" decodes to "a/b", "%U00e9" to
        // "?", and a "%4" at the end gives nothing.
        const bool wide = i + 1 < raw.size() && raw[i + 1] == 'U';
        const std::size_t first = i + (wide ? 2 : 1);
        const std::size_t digits = wide ? 4 : 2;
        if (first + digits > raw.size()) return std::nullopt;
        unsigned code = 0;
        for (std::size_t k = first; k < first + digits; ++k) {
            const int h = hexValue(raw[k]);
            if (h < 0) return std::nullopt;
            code = code * 16 + static_cast<unsigned>(h);
        }
        // A decoded slash counts as a separator, and NUL and codes above 0x7F become '?', which is
        // enough for the empty-part test that follows.
        name += code == '/' ? '/' : code < 0x80 && code != 0 ? static_cast<char>(code) : '?';
        i = first + digits;
    }
    return name;
}

bool hasEmptyPart(std::string_view name) {
    // True for "", "/a", "a/" and "a//b".
    return name.empty() || name.front() == '/' || name.back() == '/' || name.find("//") != npos;
}

// ---- Values ----

void chopBlanks(std::u16string& item, std::size_t limit) {
    while (item.size() > limit && (item.back() == u' ' || item.back() == u'\t'))
        item.pop_back();
}

// The items of a value as QSettings takes it apart: quotes group text, unquoted commas separate
// the items of a list, a backslash starts an escape as in C (hex and octal codes of any length,
// kept to their low 16 bits; other characters after it are dropped), and blanks around
// unquoted items are dropped.
std::vector<std::u16string> valueItems(std::string_view raw) {
    std::vector<std::u16string> list;
    bool isList = false;
    std::u16string item;
    bool inQuotes = false;
    bool quoted = false;
    std::size_t i = 0;
    std::size_t chopLimit = 0;

    // After blanks are skipped, chopLimit marks the item's current length, and trailing blanks are
    // later dropped only down to it.
    const auto skipBlanks = [&] {
        while (i < raw.size() && isBlank(raw[i]))
            ++i;
        chopLimit = item.size();
    };
    // Reads the digits of a numeric escape that began with first.
    const auto numericEscape = [&](char16_t first, int base) {
        // The code is kept in a char16_t, so longer escapes wrap to their low 16 bits. The result
        // is false when the digits run to the end of the value, and the caller then stops without
        // chopping.
        char16_t code = first;
        while (i < raw.size()) {
            const int digit = base == 16 ? hexValue(raw[i]) : octValue(raw[i]);
            if (digit < 0) break;
            code = static_cast<char16_t>(code * base + digit);
            ++i;
        }
        item += code;
        chopLimit = item.size();
        return i < raw.size();
    };

    skipBlanks();
    bool chopAtEnd = true;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\\') {
            if (++i >= raw.size()) {
                chopAtEnd = false;
                break;
            }
            const char e = raw[i++];
            static constexpr std::string_view kNamed = "abfnrtv\"?'\\";
            static constexpr std::u16string_view kMeaning = u"\a\b\f\n\r\t\v\"?'\\";
            if (const std::size_t named = kNamed.find(e); named != npos) {
                item += kMeaning[named];
                chopLimit = item.size();
                continue;
            }
            if (e == 'x') {
                if (i >= raw.size()) {
                    chopAtEnd = false;
                    break;
                }
                if (hexValue(raw[i]) >= 0) {
                    if (!numericEscape(0, 16)) {
                        chopAtEnd = false;
                        break;
                    }
                    continue;
                }
            } else if (octValue(e) >= 0) {
                if (!numericEscape(static_cast<char16_t>(octValue(e)), 8)) {
                    chopAtEnd = false;
                    break;
                }
                continue;
            } else if (e == '\n' || e == '\r') {
                // An escaped line break adds nothing, and a CR LF or LF CR pair counts as one
                // break.
                if (i < raw.size() && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != e) ++i;
            }
            // Other escaped characters, and "\x" without a hex digit after it, add nothing, so
            // "a\qb" gives "ab". chopLimit still moves up, which keeps the blanks already in the
            // item.
            chopLimit = item.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            // Blanks after a closing quote are skipped, and quoted keeps the item from being
            // chopped at all.
            if (!inQuotes) skipBlanks();
        } else if (c == ',' && !inQuotes) {
            if (!quoted) chopBlanks(item, chopLimit);
            isList = true;
            list.push_back(std::move(item));
            item.clear();
            quoted = false;
            ++i;
            skipBlanks();
        } else {
            // Copies a run of plain bytes up to the next backslash, quote or comma. These are
            // single bytes, so a multi-byte UTF-8 sequence is never split before appendUtf16.
            std::size_t end = i + 1;
            while (end < raw.size() && raw[end] != '\\' && raw[end] != '"' && raw[end] != ',')
                ++end;
            appendUtf16(item, raw.substr(i, end - i));
            i = end;
        }
    }
    // Blanks written as escapes survive: in "x\x20 " the escape adds a blank and sets chopLimit to
    // 2, the plain blank after it makes "x  ", and chopping leaves "x ".
    if (chopAtEnd && !quoted) chopBlanks(item, chopLimit);
    // Without an unquoted comma the value is one item; "a," gives two items, "a" and "".
    if (!isList) return {std::move(item)};
    list.push_back(std::move(item));
    return list;
}

// True for the items the settings store writes: text (an "@" at its start doubled), byte arrays
// and text with NUL characters in it.
bool isOwnItem(std::u16string_view item) {
    // Empty items and those not starting with a single "@" are plain text. Others must be
    // "@ByteArray(...)" or "@String(...)", so "@Variant(...)" fails.
    if (item.empty() || item.front() != u'@' || item.starts_with(u"@@")) return true;
    return item.back() == u')' &&
           (item.starts_with(u"@ByteArray(") || item.starts_with(u"@String("));
}

// ---- The file ----

class Checker {
public:
    explicit Checker(std::string_view contents) : m_contents(contents) {}

    IniCheck run() {
        // The NUL check comes first because a NUL byte is valid UTF-8 and would pass the second
        // check. Both checks cover the whole contents before any line is read.
        if (const auto at = firstNul(m_contents)) return fault(IniFault::NulByte, *at);
        if (const auto at = firstNonUtf8(m_contents)) return fault(IniFault::NotUtf8, *at);

        std::size_t offset = 0;
        // A leading three-byte prefix is skipped. offset is added back below so that fault
        // positions index m_contents.
        if (m_contents.starts_with("\xEF\xBB\xBF")) offset = 3;
        const std::string_view data = m_contents.substr(offset);
        std::size_t pos = 0;
        Line line;
        while (nextLine(data, pos, line)) {
            const IniFault f = checkLine(line);
            if (f != IniFault::None) return fault(f, offset + line.start);
        }
        return {};
    }

private:
    IniFault checkLine(const Line& line) {
        if (line.text.front() == '[') {
            const std::size_t close = line.text.find(']');
            if (close == npos) return IniFault::UnclosedSection;
            // Text after the first ']' is ignored, and the name between the brackets is trimmed
            // before decoding.
            const std::string_view name = trimmed(line.text.substr(1, close - 1));
            // "[General]" in any case returns to the top of the file, while "[%General]" is a
            // section literally named "General".
            if (core::equalsIgnoringCase(name, "general")) {
                m_section.clear();
                return IniFault::None;
            }
            std::optional<std::string> decoded = core::equalsIgnoringCase(name, "%general")
                                                     ? std::string(name.substr(1))
                                                     : decodedName(name);
            if (!decoded) return IniFault::BadEscape;
            if (hasEmptyPart(*decoded)) return IniFault::EmptyName;
            m_section = std::move(*decoded);
            return IniFault::None;
        }
        if (line.equals == npos)
            return line.text.front() == ';' ? IniFault::None : IniFault::NoValue;

        const std::optional<std::string> key =
            decodedName(trimmed(line.text.substr(0, line.equals)));
        if (!key) return IniFault::BadEscape;
        if (hasEmptyPart(*key) || (!m_section.empty() && hasEmptyPart(m_section + '/' + *key)))
            return IniFault::EmptyName;
        for (const std::u16string& item : valueItems(line.text.substr(line.equals + 1)))
            if (!isOwnItem(item)) return IniFault::ForeignValue;
        return IniFault::None;
    }

    IniCheck fault(IniFault f, std::size_t at) const {
        std::size_t line = 1;
        // Only line feeds are counted, from 1, so a line ended by a bare carriage return does not
        // advance the number.
        for (std::size_t i = 0; i < at && i < m_contents.size(); ++i)
            if (m_contents[i] == '\n') ++line;
        return {f, line};
    }

    std::string_view m_contents;
    std::string m_section;  // decoded; empty for the top of the file
};

}  // namespace

IniCheck checkIniFile(std::string_view contents) {
    return Checker(contents).run();
}

std::string describeIniFault(const IniCheck& check) {
    const char* what = nullptr;
    switch (check.fault) {
        case IniFault::None:
            return {};
        case IniFault::NotUtf8:
            what = "bytes that are not UTF-8 text";
            break;
        case IniFault::NulByte:
            what = "a NUL byte";
            break;
        case IniFault::UnclosedSection:
            what = "a section name without its closing \"]\"";
            break;
        case IniFault::EmptyName:
            what = "an empty section or value name";
            break;
        case IniFault::BadEscape:
            what = "a \"%\" in a name that is not followed by a character code";
            break;
        case IniFault::NoValue:
            what = "a line that is neither a section, a value nor a comment";
            break;
        case IniFault::ForeignValue:
            what = "a value of a type this program does not store (such as \"@Variant(\")";
            break;
    }
    return "line " + std::to_string(check.line) + ": " + what;
}

}  // namespace orvento::platform
