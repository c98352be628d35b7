#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvento::cli {

// Reads a whole text as a decimal integer within [min, max]; otherwise error says why.
std::optional<long> parseInteger(std::string_view text, long min, long max, std::string& error);
// Reads a whole text as a finite decimal number within [min, max].
std::optional<double> parseNumber(std::string_view text, double min, double max,
                                  std::string& error);

}  // namespace orvento::cli
