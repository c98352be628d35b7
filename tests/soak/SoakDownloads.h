#pragma once

#include <random>

#include "Processes.h"

namespace orvento::soak {

struct DownloadCounts {
    long downloads = 0;  // images sent to the unit
    long resumed = 0;    // second runs that went on from the bytes the unit held
    long identical = 0;  // images the unit ended up holding byte for byte
    long failed = 0;     // second runs that did not finish, or ended with other bytes
    long sanitizerReports = 0;
};

// Firmware downloads cut by a simulator killed part-way and started again on its saved state, then
// run again: each must resume where the unit's image ends and leave the unit holding the image
// byte for byte. The link carries the faults given (lost acknowledgements, corrupted bytes).
void soakDownloads(const sim::test::RuntimeFolder& runtime, int count, const char* faults,
                   std::mt19937& random, DownloadCounts& counts);

}  // namespace orvento::soak
