#pragma once

#include <string_view>

// Small text helpers shared by the layers.
namespace orvento::core {

// text without white space (blank, tab, line ends, vertical tab, form feed) at either end.
std::string_view trimmed(std::string_view text);

// ASCII letters compared without case; every other byte as it is.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace orvento::core
