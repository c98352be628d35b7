#pragma once

#include <cstdint>

// Window message numbers shared by the whole program. The application messages are WM_APP based.
namespace orvento::core {

inline constexpr std::uint32_t WM_CLOSE =
    0x0010;  // the main frame posts it again once the link is down
inline constexpr std::uint32_t WM_TIMER = 0x0113;  // wParam = timer id
inline constexpr std::uint32_t WM_APP = 0x8000;

inline constexpr std::uint32_t WM_LMU_RECEIVED = 0x8001;
inline constexpr std::uint32_t WM_LMU_TRACE = 0x8002;
inline constexpr std::uint32_t WM_LMU_SEND = 0x8003;
inline constexpr std::uint32_t WM_LMU_LINK_EVENT = 0x8004;
inline constexpr std::uint32_t WM_LMU_RECORD_DONE = 0x801C;
// The command line's session loop: the first stop signal arrived.
inline constexpr std::uint32_t WM_INTERRUPTED = 0x8100;
// The command line's session loop: everything posted before it was delivered.
inline constexpr std::uint32_t WM_FLUSH_MARK = WM_APP + 0x101;

// Private to the link.
inline constexpr std::uint32_t WM_FBUS_INDICATION = 0xEC1;
inline constexpr std::uint32_t WM_CLOSE_PROGRESS = 0x8C35;

}  // namespace orvento::core
