#pragma once

#include <string>
#include <vector>

#include "cli/LinkCommands.h"

namespace orvento::cli {

// Reads every field of a record and prints "field = value" lines (or one JSON object).
int runRead(const LinkOptions& options, const std::string& record, const CommandIo& io);

// Writes the given FIELD=VALUE assignments: checked before anything is sent, the record read first
// (so that fields sharing an item keep the unit's values), the values stored in the order given,
// the items of the given fields written in the record's writing order between begin and end
// update in commissioning mode. A value the record does not take as read (a survey flag cleared
// while the receiver mode is 0) is a usage error, and nothing is written. dryRun prints the
// requests instead, without a unit (fields sharing an item then take their defaults).
int runWrite(const LinkOptions& options, const std::string& record,
             const std::vector<std::string>& assignments, bool dryRun, const CommandIo& io);

// The record names and their fields, for help texts.
std::string recordsHelp();

}  // namespace orvento::cli
