#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvento::app {

// What the command line asks of the desktop program.
struct CommandLine {
    bool autoMode = false;      // "SW": work through the work order without asking
    std::string workOrderPath;  // "SCF=<file>"
    int siteNumber = -1;        // "SNR=<n>"; -1 when not given
    std::string remoteName;     // the argument after "sobriquet": a unit reached remotely
    bool endAtOnce = false;     // "REGSERVER" / "UNREGSERVER": initialisation fails, program ends
    bool showHelp = false;      // "--help", "-h", "-?": print the usage and exit 0
    bool showVersion = false;   // "--version": print the version and exit 0
};

// Reads the arguments (without the program name). Each has one leading '-' or '/' removed and is
// compared without regard to case; unknown arguments are ignored. Parsing stops at "REGSERVER" or
// "UNREGSERVER", which end the program at once.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// What "--help" prints: every switch explained, with examples.
std::string usageText(std::string_view programName);

}  // namespace orvento::app
