#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/PortNames.h"

// What the Communication Parameters dialog shows and checks, without widgets.
namespace orvento::app {

// The ports the dialog offers: COM1..COM9. Stored ports beyond them (up to 32) stay valid but
// show no selection.
inline constexpr int kOfferedPorts = 9;
inline constexpr int kMinPacketSize = 128;  // bytes
inline constexpr int kMaxPacketSize = 256;  // bytes

struct PortEntry {
    int port = 0;        // 1..9
    std::string name;    // "COM<n>"
    std::string device;  // the device the port reaches; empty when it resolves to nothing
};

// The offered ports in order, each with the device it resolves to: the user's port link, the
// device the settings give for the port, or the platform's own device.
std::vector<PortEntry> portEntries(const link::ConfiguredDevice& devices);

// The combo box row of a port: port - 1 for the offered ports, -1 (no selection) otherwise.
int comboIndexForPort(int port);

// The port to store for a combo box row: row + 1, or current when no offered port is selected.
int portForComboIndex(int index, int current);

// Checks the packet size typed into the edit box: a whole number (blanks around it allowed), even,
// from kMinPacketSize to kMaxPacketSize. 0 with size set when valid; otherwise the number of the
// text to show (core::strings::kPacketSizeRange or kPacketSizeOdd) and size untouched.
std::uint32_t packetSizeError(std::string_view text, int& size);

}  // namespace orvento::app
