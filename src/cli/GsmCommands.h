#pragma once

#include <cstdint>

#include "cli/LinkCommands.h"

namespace orvento::cli {

// What the GSM status window shows: puts the unit into commissioning mode, starts the channel
// search and prints the cells found once the receiver measures them (or when the search ends),
// in the window's texts. watchSeconds 0: once; otherwise a block every watchSeconds as the search
// goes on, until a stop signal (JSON: one document a line).
int runGsmStatus(const LinkOptions& options, int watchSeconds, const CommandIo& io);

struct BerOptions {
    std::uint16_t channel = 0;
    int seconds = 10;         // how long to measure
    bool cumulative = false;  // add the counts up over the polls
};

// Measures the bit error rate on a channel the search finds, as the BER Measurement dialog does:
// the search runs until the receiver measures, then the measurement runs for the given time with
// a line per poll (received bits, error bits, BER), and is stopped on the unit before the command
// ends, also on a stop signal. Prints the lowest and highest BER seen.
int runBer(const LinkOptions& options, const BerOptions& ber, const CommandIo& io);

}  // namespace orvento::cli
