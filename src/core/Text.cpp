/*
 * Provides three text helpers: trimming white space, comparing ASCII letters without case, and
 * filling a format with values the caller has already formatted. fillIn walks the format once. It
 * copies plain bytes, turns "%%" into "%", gives each printf-style conversion the next value in
 * order, and gives each numbered placeholder the value at that number. printfConversionEnd only
 * measures a conversion. The sequential cursor and numbered placeholders are independent: "%1"
 * never advances the cursor used by "%s".
 */
#include "core/Text.h"

namespace orvento::core {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    // When the text is empty or all white space, an empty view is returned, which avoids building
    // a length from npos.
    if (first == std::string_view::npos) return {};
    // Here find_last_not_of cannot be npos, because a non-blank byte exists. Example: "  ab \n"
    // gives first 2 and last 3, so the length is 2 and the result is "ab".
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) {
        // Only 'A'..'Z' move by 32 to lower case; bytes above 0x7F compare unchanged.
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The end (one past the conversion letter) of a printf-style conversion starting at the '%' at
// `at`: flags, width, precision, an 'l', the letter. Zero when there is none.
std::size_t printfConversionEnd(std::string_view format, std::size_t at) {
    constexpr std::string_view kFlags = "-+ #0";
    constexpr std::string_view kConversions = "diuxXsc";
    std::size_t end = at + 1;
    while (end < format.size() && kFlags.find(format[end]) != std::string_view::npos)
        ++end;
    while (end < format.size() && isDigit(format[end]))
        ++end;
    if (end < format.size() && format[end] == '.') {
        ++end;
        while (end < format.size() && isDigit(format[end]))
            ++end;
    }
    if (end < format.size() && format[end] == 'l') ++end;
    // If no known letter follows the optional parts, the result is 0. For example, "%5q" is no
    // conversion, so fillIn reads it as numbered placeholder 5, while "%1d" is a conversion with
    // width 1.
    if (end >= format.size() || kConversions.find(format[end]) == std::string_view::npos) return 0;
    return end + 1;
}

}  // namespace

std::string fillIn(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(format.size());
    const auto* next = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // "%%" is checked before conversions, so "%%d" yields the literal "%d".
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        if (const std::size_t end = printfConversionEnd(format, i); end != 0) {
            // Conversions beyond the last value produce nothing, and values left over are ignored.
            if (next != values.end()) out += *next++;
            // The loop's ++i then steps past the conversion letter.
            i = end - 1;
            continue;
        }
        // A '%' that formed no conversion is a numbered placeholder only when a digit 1..9 follows
        // it; "%0q" keeps its percent sign as text.
        if (i + 1 < format.size() && isDigit(format[i + 1]) && format[i + 1] != '0') {
            // "%n" or "%n!format!": value n, counted from 1.
            std::size_t end = i + 1;
            std::size_t number = 0;
            // With two values, "%123" reads 1, then 12, and stops growing because 12 exceeds 2.
            // All three digits are still consumed, and nothing is output.
            for (; end < format.size() && isDigit(format[end]); ++end)
                if (number <= values.size())  // a long run of digits stays past every value
                    number = number * 10 + static_cast<std::size_t>(format[end] - '0');
            if (end < format.size() && format[end] == '!') {
                const std::size_t close = format.find('!', end + 1);
                // An opening '!' with no closing one stays: end remains on it, so the next pass
                // copies it as a plain byte.
                if (close != std::string_view::npos) end = close + 1;
            }
            // The "!format!" part is skipped and never applied: "%2!s!" with {"a","b"} gives "b".
            if (number >= 1 && number <= values.size()) out += values.begin()[number - 1];
            i = end - 1;
            continue;
        }
        out += format[i];  // a lone percent sign stays as it is
    }
    return out;
}

}  // namespace orvento::core
