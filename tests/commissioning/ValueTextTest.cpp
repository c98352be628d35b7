/*
 * Tables of inputs fix the behaviour of the text-to-number readers, the double-to-int32 truncation
 * and the code-page conversions. The numeric readers take the longest valid leading number and
 * give zero when there is none. They clamp at the type's ends instead of wrapping. The code-page
 * pair converts between UTF-8 and an 8-bit Western code page.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "commissioning/ValueText.h"

namespace orvento::commissioning {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Leading white space is skipped and one sign is allowed, but digits must follow it directly.
// Reading stops at the first other character, so "0x1F" and "- 5" read as 0. Anything past
// 2147483647 clamps to it, however many digits there are.
TEST(IntegerFromText, LeadingNumberRules) {
    struct Case {
        const char* name;
        const char* text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"plain", "310", 310},
        {"negative", "-42", -42},
        {"plus sign", "+7", 7},
        {"leading white space", " \t\n 12", 12},
        {"trailing letters", "12abc", 12},
        {"decimal point stops", "12.9", 12},
        {"letters only", "fast", 0},
        {"empty", "", 0},
        {"sign alone", "-", 0},
        {"space after sign", "- 5", 0},
        {"hex is not read", "0x1F", 0},
        {"leading zeros", "000255", 255},
        {"largest", "2147483647", kMax},
        {"lowest", "-2147483648", kMin},
        {"above range saturates", "2147483648", kMax},
        {"far above range saturates", "99999999999999999999999", kMax},
        {"below range saturates", "-2147483649", kMin},
        {"far below range saturates", "-99999999999999999999999", kMin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(integerFromText(c.text), c.expected) << c.name;
}

// An exponent counts only when digits follow it, so "7e" and "7e+x" read as 7. The words inf and
// nan read as zero. Overflow clamps to the largest finite double of that sign and underflow gives
// zero, even when written as 400 plain digits.
TEST(RealFromText, LeadingNumberRules) {
    struct Case {
        const char* name;
        std::string text;
        double expected;
    };
    const Case cases[] = {
        {"integer", "601701234", 601701234.0},
        {"fraction", "1234567.9", 1234567.9},
        {"negative", "-1234567", -1234567.0},
        {"plus sign", "+2.5", 2.5},
        {"point first", ".5", 0.5},
        {"point last", "5.", 5.0},
        {"exponent", "1.5e3", 1500.0},
        {"negative exponent", "25E-1", 2.5},
        {"exponent without digits is not read", "7e", 7.0},
        {"exponent sign without digits", "7e+x", 7.0},
        {"leading white space", "  \r\n3.25", 3.25},
        {"trailing letters", "12.5deg", 12.5},
        {"letters only", "north", 0.0},
        {"point alone", ".", 0.0},
        {"sign alone", "-", 0.0},
        {"infinity is not a number", "inf", 0.0},
        {"nan is not a number", "nan", 0.0},
        {"hex is not read", "0x10", 0.0},
        {"too large saturates", "1e999", std::numeric_limits<double>::max()},
        {"too large negative saturates", "-1e999", std::numeric_limits<double>::lowest()},
        {"too small reads as zero", "1e-999", 0.0},
        {"too small without exponent reads as zero", "0." + std::string(400, '0') + "1", 0.0},
        {"too large without exponent saturates", "1" + std::string(400, '0'),
         std::numeric_limits<double>::max()},
        {"large digits with a small exponent read as zero", "1" + std::string(100, '0') + "e-999",
         0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(realFromText(c.text), c.expected) << c.name;
}

TEST(TruncateToInt32, TowardZeroAndSaturating) {
    // Truncation is toward zero, so -0.5 gives 0; values beyond the 32-bit range clamp to its
    // ends, and NaN gives 0.
    EXPECT_EQ(truncateToInt32(1234567.9), 1234567);
    EXPECT_EQ(truncateToInt32(-1234567.9), -1234567);
    EXPECT_EQ(truncateToInt32(-0.5), 0);
    EXPECT_EQ(truncateToInt32(1e12), kMax);
    EXPECT_EQ(truncateToInt32(-1e12), kMin);
    EXPECT_EQ(truncateToInt32(std::numeric_limits<double>::max()), kMax);
    EXPECT_EQ(truncateToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(CodePage, Western8Bit) {
    // Each character outside the code page becomes a single "?", even one of four UTF-8 bytes.
    // Bytes that are not valid UTF-8 pass through unchanged. fromCodePage maps back, giving "?"
    // for a byte the code page leaves undefined.
    EXPECT_EQ(toCodePage("Harbour 1"), "Harbour 1");
    EXPECT_EQ(toCodePage("K\xC3\xB6ln \xC3\x85s"), "K\xF6ln \xC5s");  // ö, Å in Latin-1 range
    EXPECT_EQ(toCodePage("\xE2\x82\xAC 5"), "\x80 5");                // euro sign
    EXPECT_EQ(toCodePage("\xE5\x8C\x97"), "?");                       // not in the code page
    EXPECT_EQ(toCodePage("\xF0\x9F\x93\xA1x"), "?x");                 // outside the BMP
    EXPECT_EQ(toCodePage("a\xFF"
                         "b"),
              "a\xFF"
              "b");  // not UTF-8: kept as is
    EXPECT_EQ(fromCodePage("K\xF6ln \x80"), "K\xC3\xB6ln \xE2\x82\xAC");
    EXPECT_EQ(fromCodePage("\x81"), "?");  // undefined in the code page
}

}  // namespace
}  // namespace orvento::commissioning
