/*
 * Turns the work order's parameter texts into numbers and converts texts between UTF-8 and
 * Windows-1252. integerFromText scans by hand and saturates. realFromText finds the leading
 * decimal number by hand and hands exactly that span to std::from_chars. On a range error it uses
 * decimalMagnitude to choose between zero and the largest finite value. toCodePage decodes UTF-8
 * and maps each character to one byte, passing invalid bytes through unchanged. fromCodePage maps
 * each byte back through the same table.
 */
#include "commissioning/ValueText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace orvento::commissioning {

namespace {

bool isSpace(char c) {
    // The C white-space set, fixed so that no locale changes the result.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view skipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return text.substr(i);
}

// Returns the count of digits from position from; zero when from is at the end or on a non-digit.
std::size_t digitsAt(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i - from;
}

// Windows-1252 at 0x80..0x9F; 0 where the code page leaves the byte undefined.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char toCodePageChar(char32_t c) {
    // Code points below 0x80 and from 0xA0 to 0xFF become the byte of the same value.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    // A table slot's index gives the byte 0x80 plus the index. Zero slots never match, since zero
    // is handled above, so undefined bytes are never produced and unknown characters become '?'.
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// The next UTF-8 sequence at text[i]; nullopt (and one byte consumed) when it is not valid.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i) {
    // Precondition: i < text.size().
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07u;
    } else {
        ++i;
        return std::nullopt;
    }
    // A sequence cut off by the end of the text counts as invalid.
    if (i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return std::nullopt;
    }
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return std::nullopt;
        }
        // Six payload bits per continuation byte: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        c = (c << 6) | (b & 0x3Fu);
    }
    i += static_cast<std::size_t>(length);
    return c;
}

// Roughly the power of ten of a well-formed number that does not fit a double: above 0 it is
// too large, at or below 0 too small.
long decimalMagnitude(std::string_view number) {
    // Precondition: number is non-empty, as realFromText guarantees. "1234e400" counts 4 whole
    // digits plus 400, giving 404 (too large). "0.00012e-400" counts -3 for the leading fraction
    // zeros plus -400, giving -403 (too small).
    std::size_t i = (number.front() == '-') ? 1 : 0;
    long magnitude = 0;
    bool significant = false;
    for (; i < number.size() && isDigit(number[i]); ++i) {
        significant = significant || number[i] != '0';
        if (significant) ++magnitude;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && isDigit(number[i]) && !significant; ++i) {
            if (number[i] != '0') {
                significant = true;
                break;
            }
            --magnitude;
        }
        while (i < number.size() && isDigit(number[i]))
            ++i;
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
        long exponent = 0;
        for (; i < number.size() && isDigit(number[i]); ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000L);
        magnitude += negativeExponent ? -exponent : exponent;
    }
    return magnitude;
}

// Only one to three bytes are written; every value fromCodePage passes is below 0x10000.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::int32_t integerFromText(std::string_view text) {
    text = skipSpace(text);
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulated as a negative number so that the lowest value fits; saturates once beyond it.
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 - (text[i] - '0');
        // Pinning at kLow - 1 keeps value * 10 within 64 bits. "-2147483648" ends exactly at kLow
        // and is kept, while "99999999999" is pinned and returns 2147483647.
        if (value < kLow) value = kLow - 1;  // stays beyond the range, never overflows
    }
    if (negative)
        return value < kLow ? std::numeric_limits<std::int32_t>::min()
                            : static_cast<std::int32_t>(value);
    return -value > std::numeric_limits<std::int32_t>::max()
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(-value);
}

double realFromText(std::string_view text) {
    text = skipSpace(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t whole = digitsAt(text, i);
    i += whole;
    std::size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        fraction = digitsAt(text, i + 1);
        // "5." takes the point, ".5" its digits, and a lone "." gives no number.
        if (whole > 0 || fraction > 0) i += 1 + fraction;
    }
    if (whole == 0 && fraction == 0) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        // An exponent counts only with a digit: "1e" and "1e+" read as 1.
        if (const std::size_t exponent = digitsAt(text, j); exponent > 0) i = j + exponent;
    }
    std::string_view number = text.substr(0, i);
    if (number.front() == '+') number.remove_prefix(1);  // from_chars takes no plus sign
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too small a magnitude reads as zero, too large a one as the largest finite value.
        const bool negative = number.front() == '-';
        // "1e-400" has magnitude -400 and reads as zero, keeping the sign; "1e400" reads as the
        // largest finite double.
        if (decimalMagnitude(number) <= 0) return negative ? -0.0 : 0.0;
        return negative ? std::numeric_limits<double>::lowest()
                        : std::numeric_limits<double>::max();
    }
    return error == std::errc{} ? value : 0.0;
}

std::int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    // Compared after truncation: -2147483648.7 truncates to the minimum, and 3e9 saturates at the
    // maximum.
    if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(t);
}

std::string toCodePage(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t at = i;
        // An invalid byte is copied unchanged; nextCodePoint has already advanced one byte past
        // it.
        if (const auto c = nextCodePoint(utf8, i))
            out += toCodePageChar(*c);
        else
            out += utf8[at];
    }
    return out;
}

std::string fromCodePage(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes undefined in the code page come back as '?'.
        if (b >= 0x80 && b < 0xA0) {
            const char32_t c = kHighControls[b - 0x80u];
            appendUtf8(out, c == 0 ? U'?' : c);
        } else {
            // All other bytes become the code point of the same value.
            appendUtf8(out, b);
        }
    }
    return out;
}

}  // namespace orvento::commissioning
