/*
 * Reads a file of NUMBER=TEXT lines and replaces the matching texts of a string table.
 * loadStringOverrides checks the file's type, reads at most the size limit, and passes the content
 * to parseStringOverrides. The parser either returns every entry or fails at the first bad line
 * with that line's number, and the table is changed only after the whole content has parsed. Each
 * line must be well-formed UTF-8, and its text may use four backslash escapes. applyProgramVersion
 * writes the version text into the same table on its own.
 */
#include "app/StringOverrides.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

namespace orvento::app {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only spaces and tabs count as blank; the caller removes a trailing '\r' itself.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// beyond U+10FFFF, and no NUL, which has no place in a text.
bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A NUL as a lead byte fails here. Inside a sequence it fails the continuation-byte test.
        if (lead == 0) return false;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t min = 0;
        std::uint32_t cp = 0;
        // The lead byte fixes the length and the smallest code point that length may encode: 0xC0
        // 0x80 decodes to 0, which is below 0x80, and is refused as overlong.
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            min = 0x80;
            cp = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            min = 0x800;
            cp = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            min = 0x10000;
            cp = lead & 0x07u;
        } else {
            // A continuation byte, or a byte of 0xF8 and above, cannot start a sequence.
            return false;
        }
        // A sequence cut short by the end of the line fails instead of being read past the end.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// The text with its escapes replaced; false with why set for an unknown or unfinished escape.
bool unescape(std::string_view text, std::string& out, std::string& why) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A single backslash at the end is an error, not a literal backslash.
        if (++i == text.size()) {
            why = "a backslash ends the line (write \\\\ for a backslash)";
            return false;
        }
        switch (text[i]) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
                out += '\\';
                break;
            // Any other escape fails, so a mistyped escape is reported instead of being passed
            // through.
            default:
                why = std::string("unknown escape \\") + text[i] + " (known: \\n, \\r, \\t, \\\\)";
                return false;
        }
    }
    return true;
}

// The number before '=': decimal digits only, 32 bits.
bool parseNumber(std::string_view text, std::uint32_t& id, std::string& why) {
    if (text.empty()) {
        why = "no number before '='";
        return false;
    }
    // Only digits are allowed, so a sign, inner spaces or a hex prefix are refused before
    // from_chars runs.
    for (const char c : text) {
        if (c < '0' || c > '9') {
            // Appended piece by piece: g++ 12 at -O3 warns falsely about "'" + std::string.
            why.assign(1, '\'').append(text).append("' is not a number");
            return false;
        }
    }
    // With only digits left, from_chars can fail only by overflow: 4294967296 fails here.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc{} || end != text.data() + text.size()) {
        why = "number " + std::string(text) + " is out of range (0 to 4294967295)";
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path stringOverridesPath(const std::filesystem::path& programDir) {
    return programDir / kStringOverridesFileName;
}

bool parseStringOverrides(std::string_view content, std::vector<StringOverride>& entries,
                          std::string& error) {
    entries.clear();
    // A UTF-8 byte order mark is skipped only at the very start of the content.
    if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());

    std::map<std::uint32_t, std::size_t> firstLine;  // number -> line it was given on
    std::vector<StringOverride> parsed;
    std::size_t lineNumber = 0;
    while (!content.empty()) {
        ++lineNumber;
        // Splits on '\n' only. The last line may lack one, and then npos takes the rest of the
        // content.
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        // A CRLF ending loses its '\r', so files with either line ending parse the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        if (!validUtf8(line)) return fail("not UTF-8 text");
        const std::string_view body = trimmed(line);
        // Blank lines and lines starting with '#' are skipped but still counted, so the line
        // numbers in errors match the file.
        if (body.empty() || body.front() == '#') continue;

        // The first '=' splits the line, so any later '=' belongs to the text. The text is not
        // trimmed, so blanks around it stay.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail("no '=' (expected NUMBER=TEXT)");
        std::string why;
        std::uint32_t id = 0;
        if (!parseNumber(trimmed(line.substr(0, equals)), id, why)) return fail(why);
        std::string text;
        if (!unescape(line.substr(equals + 1), text, why)) return fail(why);
        // A number given twice fails the whole content, and the error names both lines.
        if (const auto [it, added] = firstLine.emplace(id, lineNumber); !added)
            return fail("number " + std::to_string(id) + " was already given on line " +
                        std::to_string(it->second));
        parsed.emplace_back(id, std::move(text));
    }
    // entries is filled only on success; on failure it stays empty from the clear above.
    entries = std::move(parsed);
    return true;
}

OverrideResult loadStringOverrides(const std::filesystem::path& file, core::StringTable& table,
                                   std::string& error, int* count) {
    error.clear();
    if (count != nullptr) *count = 0;

    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // Checked before ec, so a missing file gives NoFile with an empty error, while other status
    // failures give Unreadable.
    if (status.type() == std::filesystem::file_type::not_found) return OverrideResult::NoFile;
    if (ec) {
        error = "cannot read the file: " + ec.message();
        return OverrideResult::Unreadable;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        error = "not a regular file";
        return OverrideResult::Unreadable;
    }

    // Binary mode keeps each '\r', which the parser strips itself.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = std::string("cannot open the file: ") + std::strerror(errno);
        return OverrideResult::Unreadable;
    }
    // Read one byte more than allowed, so that a file grown since the size was looked at is caught
    // as well, and nothing larger ever comes into memory.
    std::string content(kMaxStringOverridesSize + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (in.bad()) {
        error = "reading the file failed";
        return OverrideResult::Unreadable;
    }
    // gcount is the number of bytes actually read. A short read sets eof and fail but not bad, so
    // it is not an error.
    content.resize(static_cast<std::size_t>(in.gcount()));
    // A file of exactly the limit is accepted; the extra byte having been read means the file is
    // too large.
    if (content.size() > kMaxStringOverridesSize) {
        error = "the file is larger than 1 MiB";
        return OverrideResult::Malformed;
    }

    std::vector<StringOverride> entries;
    if (!parseStringOverrides(content, entries, error)) return OverrideResult::Malformed;
    for (auto& [id, text] : entries)
        table.replace(id, std::move(text));
    // count is the number of entries applied; comments and blank lines are not counted.
    if (count != nullptr) *count = static_cast<int>(entries.size());
    return OverrideResult::Loaded;
}

void applyProgramVersion(core::StringTable& table, std::string_view version) {
    // The "Version " prefix is added here, so callers pass only the bare version.
    table.replace(core::strings::kVersion, "Version " + std::string(version));
}

}  // namespace orvento::app
