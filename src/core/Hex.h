#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvento::core {

// Uppercase hex bytes separated by single spaces: "1E 00 10".
std::string toHex(std::span<const std::uint8_t> bytes);

// what, then a blank and the bytes in hex when there are any: a trace line.
std::string withHex(std::string_view what, std::span<const std::uint8_t> bytes);

// Parses hex bytes written as separate words ("84 09 17"), joined ("840917") or both; an optional
// "0x" before a word is accepted. Empty when the text holds anything else or a word has an odd
// number of digits.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text);

}  // namespace orvento::core
