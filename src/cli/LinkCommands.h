#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/Session.h"

namespace orvento::cli {

class InterruptWatch;

// Where a command writes: results to out (one JSON document with json), messages to err, the
// link trace to trace. interrupt, when given, lets a stop signal end the command cleanly.
struct CommandIo {
    std::ostream& out;
    std::ostream& err;
    std::ostream& trace;
    bool json = false;
    InterruptWatch* interrupt = nullptr;
};

// Connects, prints the unit's identification text on one line.
int runIdentify(const LinkOptions& options, const CommandIo& io);

// Connects, sends one unit message (byte 0 = type) and prints the first message received after it
// as uppercase hex: type byte, then payload.
int runSend(const LinkOptions& options, const std::vector<std::uint8_t>& message,
            const CommandIo& io);

// action "": print the unit's mode; "enter": enter commissioning mode and stay in it (a unit in it
// already is left as it is); "leave": take the unit out of commissioning mode.
int runMode(const LinkOptions& options, const std::string& action, const CommandIo& io);

// Runs body between connecting and disconnecting; the disconnection can still fail the command, and
// a stop signal ends it with the signal's exit code.
int withSession(const LinkOptions& options, const CommandIo& io,
                const std::function<int(Session&)>& body);

}  // namespace orvento::cli
