#pragma once

#include <random>
#include <string>

#include "Processes.h"

namespace orvento::soak {

struct CommissionCounts {
    long runs = 0;
    long written = 0;        // succeeded, and the unit holds the work order's values
    long failedCleanly = 0;  // failed with a message naming the failure and a report marked failed
    // Written, and reported so, but the unit did not leave commissioning mode afterwards: the
    // command fails (exit 1) and says so.
    long writtenStayed = 0;
    long wrong = 0;    // a success with other values, or a failure without message or failed report
    long reports = 0;  // reports found after a run
    long reportsWellFormed = 0;  // of those, well-formed and complete
    long hangs = 0;
    long sanitizerReports = 0;
};

// orvento-cli commission of workOrder against a fresh lmu-sim whose link carries the faults given,
// now and then restarted part-way. Each run must either succeed, with the six records read back
// (from a simulator without faults on the unit's saved state) equal to the values the work order
// gives, or fail with a message and a report marked failed. Every report must be well-formed and
// hold the status, the values and the User Information.
void soakCommissioning(const sim::test::RuntimeFolder& runtime, int count, const char* faults,
                       const std::string& workOrder, std::mt19937& random,
                       CommissionCounts& counts);

}  // namespace orvento::soak
