#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/LinkCommands.h"

namespace orvento::cli {

struct CommissionOptions {
    std::string workOrder;
    std::optional<std::string> lmu;     // distName; needed when the work order has several LMUs
    std::string report;                 // empty: NAME-report.xml beside the work order
    bool reset = false;                 // reset the unit after a successful run
    std::vector<std::string> settings;  // PAGE.FIELD=VALUE
    std::string installer;
    std::string comments;
    std::string actions;
    bool dryRun = false;
};

// Commissions the unit from a work order as the wizard does: its values (with the --set changes)
// pass the pages' checks before anything is sent, the six records are written as one update
// transaction, the live measurements are read once, and the report is saved. dryRun prints the
// unit messages instead, without a unit.
int runCommission(const LinkOptions& options, const CommissionOptions& commission,
                  const CommandIo& io);

// The fields --set takes, for the help text.
std::string commissionHelp();

}  // namespace orvento::cli
