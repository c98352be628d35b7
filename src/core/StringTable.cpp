#include "core/StringTable.h"

#include <array>

namespace orvento::core {

namespace {

struct BuiltIn {
    std::uint32_t id;
    const char* text;
};

constexpr std::array kBuiltIn = {
    BuiltIn{strings::kTraceWindowCaption, "CCommHandler Trace Window"},
    BuiltIn{strings::kReadFailed,
            "Problems encountered when reading data from the target\ndevice.\n\nTry again and if "
            "the problem persists, try to disconnect and\nreconnect to the target device."},
    BuiltIn{strings::kWriteFailed,
            "Problems encountered when sending data to the target\ndevice.\n\nTry again and if the "
            "problem persists, try to disconnect\nand reconnect to the target device."},
    BuiltIn{strings::kDeviceNotConnected, "The device is not connected."},
    BuiltIn{strings::kBrowserUnavailable,
            "Cannot open Network Browser.\n\nCheck that the Ardane Halde Communication Service has "
            "been\ninstalled and is working properly."},
    BuiltIn{strings::kMeasurementModeQuestion,
            "The target device is in the measurement mode.\n\nEntering the commissioning mode "
            "stops all measurements.\nDo you want to continue?"},
};

}  // namespace

std::string StringTable::text(std::uint32_t id) const {
    if (const auto it = m_overrides.find(id); it != m_overrides.end()) return it->second;
    for (const auto& row : kBuiltIn)
        if (row.id == id) return row.text;
    return {};
}

}  // namespace orvento::core
