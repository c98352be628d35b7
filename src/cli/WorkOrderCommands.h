#pragma once

#include <optional>
#include <string>

#include "cli/LinkCommands.h"

namespace orvento::cli {

// "workorder show FILE [--lmu DISTNAME]": reads a work order as the desktop program does, without
// a unit. With several LMUs and none chosen it lists their distinguished names; otherwise it
// prints the planned values of the chosen (or only) LMU. A file that cannot be read gives the
// desktop program's messages on err and kExitFailed.
int runWorkOrderShow(const std::string& file, const std::optional<std::string>& lmu,
                     const CommandIo& io);

}  // namespace orvento::cli
