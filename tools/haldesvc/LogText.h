#pragma once

#include <string>
#include <string_view>

namespace orvento::halde {

// text made safe for one line of the service's log: what a client sent (a target, a unit name) or
// a unit answered must not start a line of its own, move the cursor or pass for something the
// service wrote. Control characters (C0, DEL, C1), the Unicode line and paragraph separators and
// bytes that are not UTF-8 become escapes (\n, \r, \t, \xHH, \u2028); a backslash is doubled so
// that an escape cannot be faked. Printable UTF-8 stays as it is.
std::string escapeForLog(std::string_view text);

}  // namespace orvento::halde
