#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Small text helpers shared by the layers.
namespace orvento::core {

// text without white space (blank, tab, line ends, vertical tab, form feed) at either end.
std::string_view trimmed(std::string_view text);

// ASCII letters compared without case; every other byte as it is.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// format with its printf-style conversions ("%d", "%i", "%u", "%s", "%04X", ...) replaced one by
// one by values, already formatted by the caller, and its numbered placeholders ("%1", "%2!s!",
// counted from 1) by the value of that number; "%%" gives "%". A conversion or number without a
// value gives nothing. Texts come from the replaceable string table, so they are never handed to
// printf.
std::string fillIn(std::string_view format, std::initializer_list<std::string_view> values);

}  // namespace orvento::core
