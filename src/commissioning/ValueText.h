#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvento::commissioning {

// How the work order's parameter texts become values. Bad text is not an error: it reads as 0.

// Leading white space, an optional sign and the decimal digits up to the first other character;
// text that does not start with a number gives 0, and values beyond the 32-bit range saturate at
// its limits ("  -12abc" → -12, "x1" → 0, "99999999999" → 2147483647).
std::int32_t integerFromText(std::string_view text);

// The leading decimal number: leading white space, optional sign, digits, a decimal point with
// digits, an exponent; bad text gives 0.0. Hexadecimal, "inf" and "nan" are not numbers here, and a
// value beyond the range of double saturates at the largest finite value.
double realFromText(std::string_view text);

// A real number truncated toward zero to 32 bits, saturating at the limits.
std::int32_t truncateToInt32(double value);

// Texts are kept in the 8-bit code page Windows-1252. Characters it lacks become '?'; input that is
// not UTF-8 is taken byte by byte as that code page already.
std::string toCodePage(std::string_view utf8);
// Back to UTF-8, for showing a kept text.
std::string fromCodePage(std::string_view text);

}  // namespace orvento::commissioning
