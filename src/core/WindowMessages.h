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
// Record notifications: read done at the number, write done at the number + 1 (the version
// record only reads); wParam 1 success, 0 failure; lParam the record's window.
inline constexpr std::uint32_t WM_GPS_DATA_DONE = 0x8005;
inline constexpr std::uint32_t WM_GSM_DATA_DONE = 0x8007;
inline constexpr std::uint32_t WM_RF_DATA_DONE = 0x8009;
inline constexpr std::uint32_t WM_SYSTEM_DATA_DONE = 0x800B;
inline constexpr std::uint32_t WM_USER_DATA_DONE = 0x800D;
inline constexpr std::uint32_t WM_VERSION_DATA_DONE = 0x800F;
inline constexpr std::uint32_t WM_Q1_DATA_DONE = 0x8010;
inline constexpr std::uint32_t WM_RTD_COMPENSATION_DATA_DONE = 0x8018;
inline constexpr std::uint32_t WM_CLOCK_TIMING_DATA_DONE = 0x801A;
// Firmware download (lParam the download record's window): erase progress (wParam percent), erase
// done, a segment sent (wParam percent), download ended (wParam 1 success, 0 failure).
inline constexpr std::uint32_t WM_SW_DOWNLOAD_ERASING = 0x8012;
inline constexpr std::uint32_t WM_SW_DOWNLOAD_ERASED = 0x8013;
inline constexpr std::uint32_t WM_SW_DOWNLOAD_PROGRESS = 0x8014;
inline constexpr std::uint32_t WM_SW_DOWNLOAD_DONE = 0x8015;
// Firmware activation: image names read, activation done (activation at the number + 1).
inline constexpr std::uint32_t WM_SW_ACTIVATION_DONE = 0x8016;
// The constellation log record: all three answers read (wParam 1) or the read failed (0).
inline constexpr std::uint32_t WM_CONST_LOG_DATA_DONE = 0x8120;
// The LMU type record's failure notice.
inline constexpr std::uint32_t WM_LMU_RECORD_DONE = 0x801C;
// The command line's session loop: the first stop signal arrived.
inline constexpr std::uint32_t WM_INTERRUPTED = 0x8100;
// The command line's session loop: everything posted before it was delivered.
inline constexpr std::uint32_t WM_FLUSH_MARK = WM_APP + 0x101;

// Private to the link.
inline constexpr std::uint32_t WM_FBUS_INDICATION = 0xEC1;
inline constexpr std::uint32_t WM_CLOSE_PROGRESS = 0x8C35;

}  // namespace orvento::core
