#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvento::gui {

// The application object: starts the desktop program (texts, command line, settings, main window,
// help check, placement, automatic connection), runs it and ends it after the main window closed.
class CTarnCommApp {
public:
    // argc and argv as main() has them. Returns the process's exit code.
    int run(int argc, char** argv);

private:
    // Whether Qt can show a window here; when not, says so on stderr.
    static bool displayAvailable();
};

}  // namespace orvento::gui
