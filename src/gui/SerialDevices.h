#pragma once

#include <filesystem>
#include <vector>

#include "app/CommParams.h"

namespace orvento::gui {

// The serial devices the system lists (USB adapters as ttyUSB and ttyACM, built-in ports), each
// with its adapter's description and the stable names under byIdFolder that lead to it.
std::vector<app::SystemSerialPort> systemSerialPorts(
    const std::filesystem::path& byIdFolder = "/dev/serial/by-id");

// The names in folder that lead to device (links resolved), in name order.
std::vector<std::string> stableNamesOf(const std::filesystem::path& device,
                                       const std::filesystem::path& folder);

}  // namespace orvento::gui
