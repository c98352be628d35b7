#pragma once

#include <string>
#include <string_view>

namespace orvento::app {

// What the user reads when a connection fails: the program's failure text, then on a line of its
// own the cause the driver gave, when it gave one. A local port that could not be opened carries
// the link's generic "Can not open port ... - may be already in use" followed by the system's
// explanation (device missing, permission denied, port busy): only the explanation is shown, as
// the generic line is wrong for every cause but a busy port, which the explanation names itself.
std::string connectionFailureText(std::string_view failureText, std::string_view driverError);

// The cause alone, as connectionFailureText adds it; empty when the driver gave none.
std::string connectionFailureCause(std::string_view driverError);

}  // namespace orvento::app
