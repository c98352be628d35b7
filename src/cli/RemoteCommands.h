#pragma once

#include <string>

#include "cli/LinkCommands.h"

namespace orvento::cli {

// Finds the address of the unit the service knows by name; false (the reason on io.err) when the
// service cannot be reached or knows no such unit.
bool resolveRemoteName(LinkOptions& options, const std::string& name, const CommandIo& io);

// Lists the units the service serves: name, address and description.
int runUnits(const LinkOptions& options, const CommandIo& io);

}  // namespace orvento::cli
