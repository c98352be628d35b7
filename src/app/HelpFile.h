#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The program's help: an HTML manual installed beside the program.
namespace orvento::app {

inline constexpr std::string_view kHelpFileName = "orvento-help.html";

// Where the manual is: beside the program.
std::filesystem::path helpFilePath(const std::filesystem::path& programDir);

// "Help file not found:\r\n" followed by the path when helpFile does not exist, is not a regular
// file (a folder, say) or cannot be opened for reading; nothing when the manual can be shown.
std::optional<std::string> missingHelpMessage(const std::filesystem::path& helpFile);

// What the user reads when no program could be started to show the manual: where the file is, so
// that it can be opened by hand.
std::string manualNotOpenedMessage(const std::filesystem::path& helpFile);

}  // namespace orvento::app
