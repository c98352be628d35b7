#pragma once

#include <string>
#include <vector>

#include "commissioning/WorkOrderDoc.h"
#include "core/StringTable.h"

namespace orvento::commissioning {

// The messages the user is shown, one box (or one stderr paragraph) each, in order.

// A failed load: the phase's own message with what the parser found, then "Error reading the Work
// Order file."; out of memory alone; nothing for a cancelled load.
std::vector<std::string> loadFailureMessages(const LoadResult& result,
                                             const core::StringTable& strings);

// A parameter ReadAll did not find (its name as ReadAll gives it), then "Error reading ...".
std::vector<std::string> readFailureMessages(const std::string& missing,
                                             const core::StringTable& strings);

}  // namespace orvento::commissioning
