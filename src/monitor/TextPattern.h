#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvento::monitor {

// A value for a text pattern's conversion.
using PatternValue = std::variant<std::int64_t, std::string>;

// Fills a printf-like pattern from the string table ("Duration for %2d visible satellites = %ld")
// without handing it to printf: the patterns can be replaced by a file beside the program, so a
// wrong one must give a wrong text, never read beyond the values. Each conversion (%[-0][width]
// [l|ll]d|u|i|s) takes the next value, formatted as a number or as text whatever the letter says;
// "%%" is a percent sign; a conversion without a value left, or one not understood, stays as
// written.
std::string fillPattern(std::string_view pattern, const std::vector<PatternValue>& values);

}  // namespace orvento::monitor
