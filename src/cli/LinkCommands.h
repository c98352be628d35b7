#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/Session.h"

namespace orvento::cli {

// Connects, prints the unit's identification text on one line.
int runIdentify(const LinkOptions& options, std::ostream& out, std::ostream& err);

// Connects, sends one unit message (byte 0 = type) and prints the first message received after it
// as uppercase hex: type byte, then payload.
int runSend(const LinkOptions& options, const std::vector<std::uint8_t>& message, std::ostream& out,
            std::ostream& err);

// action "": print the unit's mode; "enter": enter commissioning mode and stay in it; "leave":
// take the unit out of commissioning mode.
int runMode(const LinkOptions& options, const std::string& action, std::ostream& out,
            std::ostream& err);

}  // namespace orvento::cli
