#pragma once

#include <string>
#include <string_view>

#include "UnitLink.h"
#include "UnitModel.h"

namespace orvento::sim {

// The simulator's command language for tests and demonstrations, one command a line, one answer
// line each ("ok ..." or "error: ..."):
//
//   restart                      reboot as a reset message does
//   mode [HEX]                   show or set the unit mode
//   get OBJ ITEM                 the stored bytes of an item
//   set OBJ ITEM HEX...          store bytes in an item at once (checked like a write)
//   dump                         the whole unit as one line of JSON
//   help                         the commands
//   quit                         stop the simulator
struct CommandResult {
    std::string answer;  // without the line end
    bool quit = false;
};

CommandResult runCommand(std::string_view line, UnitModel& model, UnitLink& link,
                         UnitLink::TimePoint now);

}  // namespace orvento::sim
