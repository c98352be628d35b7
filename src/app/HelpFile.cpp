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
    if (regular && std::ifstream(helpFile, std::ios::binary).is_open()) return std::nullopt;
    return "Help file not found:\r\n" + helpFile.string();
}

}  // namespace orvento::app
