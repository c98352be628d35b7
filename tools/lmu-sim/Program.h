#pragma once

#include <cstdint>
#include <string>

#include "UnitHost.h"

namespace orvento::sim {

// What the lmu-sim command line asked for.
struct ProgramOptions {
    UnitHost::Options host;
    int port = 0;            // COM<n> to create; 0: none
    std::string stateFile;   // empty: none
    std::string replayFile;  // a session recording to answer from; empty: none
    bool trace = false;
};

// Serves the unit on a new pseudo-terminal until quit on stdin, SIGINT or SIGTERM, then removes
// what it created. Prints the ready line on stdout; failures on stderr. Returns the exit code.
int runProgram(const ProgramOptions& options);

}  // namespace orvento::sim
