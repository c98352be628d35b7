#pragma once

#include <string>

#include "cli/LinkCommands.h"

namespace orvento::cli {

// The status views: "gps", "install" or "constellation".
bool isStatusView(const std::string& view);

// Puts the unit into commissioning mode (when it is not in it), asks for the view's status and
// prints the texts the desktop program's window shows, one block (or one JSON document per line)
// per poll. watchSeconds 0: once; otherwise again every watchSeconds until a stop signal.
int runStatus(const LinkOptions& options, const std::string& view, int watchSeconds,
              const CommandIo& io);

// Reads the unit's position, serial number and seven-day constellation history and writes the
// constellation statistics log to file, as the desktop program's Constellation Log does.
int runConstellationLog(const LinkOptions& options, const std::string& file, const CommandIo& io);

}  // namespace orvento::cli
