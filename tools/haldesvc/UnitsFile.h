#pragma once

// The units file: which units the service serves and how it reaches each. JSON:
//
//   {"units": [
//     {"name": "lab-1", "address": "lab/1", "description": "Simulated unit",
//      "backend": "simulated", "idText": "LMU-SIM 1.0", "softwareVersion": "LMU SW V7 183010 ...",
//      "powerUpMode": 5, "faults": "withhold/840917#1", "lineRate": 0, "replyTimeout": 2},
//     {"name": "site-12", "address": "site/12", "description": "Mast 12",
//      "backend": "serial", "device": "/dev/ttyUSB0"}
//   ]}
//
// name and backend are required; address defaults to the name. Names and addresses are unique
// across the file. Keys other than these are errors, so that a misspelt option is not ignored.

#include <string>
#include <string_view>
#include <vector>

#include "UnitHost.h"

namespace orvento::halde {

enum class UnitBackend {
    Simulated,  // a simulated unit hosted by the service
    Serial,     // a unit on a serial device, through the link library
};

struct UnitConfig {
    std::string name;
    std::string address;
    std::string description;
    UnitBackend backend = UnitBackend::Simulated;
    int replyTimeout = 2;              // s, the unit's time to answer a request
    sim::UnitHost::Options simulated;  // Simulated
    std::string device;                // Serial
};

inline constexpr int kMinReplyTimeout = 1;   // s
inline constexpr int kMaxReplyTimeout = 10;  // s
inline constexpr std::size_t kMaxNameLength = 100;
inline constexpr std::size_t kMaxDescriptionLength = 400;
inline constexpr std::size_t kMaxUnits = 1000;

// Parses the file's text; false with error telling where and what when it is not valid.
bool parseUnits(std::string_view text, std::vector<UnitConfig>& units, std::string& error);
bool loadUnitsFile(const std::string& path, std::vector<UnitConfig>& units, std::string& error);

}  // namespace orvento::halde
