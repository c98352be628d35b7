/*
 * Builds the manual's path beside the program, and the two texts shown when the manual is missing
 * or no viewer could open it.
 */
#include "app/HelpFile.h"

#include <fstream>
#include <system_error>

namespace orvento::app {

std::filesystem::path helpFilePath(const std::filesystem::path& programDir) {
    return programDir / kHelpFileName;
}

std::optional<std::string> missingHelpMessage(const std::filesystem::path& helpFile) {
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(helpFile, ec);
    // The error_code overload keeps a bad path from throwing; a regular file that cannot be opened
    // still counts as not found.
    if (regular && std::ifstream(helpFile, std::ios::binary).is_open()) return std::nullopt;
    return "Help file not found:\r\n" + helpFile.string();
}

std::string manualNotOpenedMessage(const std::filesystem::path& helpFile) {
    return "The manual could not be shown: no web browser or file viewer could be started.\n\n"
           "Open this file in a web browser:\n" +
           helpFile.string();
}

}  // namespace orvento::app
