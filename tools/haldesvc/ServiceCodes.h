#pragma once

#include <cstdint>

namespace orvento::halde {

// Failures of this service beyond those the link layer names (link::kService...). A client shows
// them as it shows the others: the HRESULT of the service's facility, GetLastError's reason.
inline constexpr std::uint32_t kServiceUnitInUse = 0x206;     // another session holds the unit
inline constexpr std::uint32_t kServiceSessionLimit = 0x207;  // the client has all it may open

}  // namespace orvento::halde
