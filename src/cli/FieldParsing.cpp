/*
 * Parses command-line field values as whole decimal integers or as finite numbers within inclusive
 * bounds, and sets error to the allowed range when the text does not qualify.
 */
#include "cli/FieldParsing.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orvento::cli {

std::optional<long> parseInteger(std::string_view text, long min, long max, std::string& error) {
    long value = 0;
    const auto* end = text.data() + text.size();
    // from_chars accepts a leading '-' but no '+' or spaces. ptr != end rejects trailing text such
    // as "12a", and a value too large for long sets ec.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) {
        error = "must be an integer from " + std::to_string(min) + " to " + std::to_string(max);
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseNumber(std::string_view text, double min, double max,
                                  std::string& error) {
    // strtod needs a terminated string, hence the copy. It skips leading whitespace and accepts
    // exponents such as "1e3", while the end check rejects trailing text and isfinite rejects inf
    // and nan.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value) || value < min ||
        value > max) {
        char bounds[96];
        // %g keeps bounds short, for example "from 0.5 to 100".
        std::snprintf(bounds, sizeof bounds, "must be a number from %g to %g", min, max);
        error = bounds;
        return std::nullopt;
    }
    return value;
}

}  // namespace orvento::cli
