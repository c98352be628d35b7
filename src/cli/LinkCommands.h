#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace orvento::cli {

// Exit codes of orvento-cli.
enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitDeclined = 3 };

// Where and how to reach the unit, from the global options.
struct LinkOptions {
    std::string device;    // a device path; wins over port
    int port = 1;          // COM<n>
    int replyTimeout = 2;  // s
    bool trace = false;    // frames on stderr
};

// Opens the link, prints the unit's identification text on one line.
int runIdentify(const LinkOptions& options, std::ostream& out, std::ostream& err);

// Opens the link, sends one unit message (byte 0 = type) and prints the first message received
// after it as uppercase hex: type byte, then payload.
int runSend(const LinkOptions& options, const std::vector<std::uint8_t>& message, std::ostream& out,
            std::ostream& err);

}  // namespace orvento::cli
