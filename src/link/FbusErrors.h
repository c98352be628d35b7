#pragma once

#include <cstdint>
#include <string>

namespace orvento::link {

// Error codes of the link library. A failing call reports 0xE0000000 + code as its last error.
enum class FbusCode : std::uint32_t {
    None = 0,
    InvalidParameter = 1,
    InvalidTimeout = 2,
    MessageTooLong = 3,
    NullPointer = 4,
    NotInitialised = 17,
    TimerFailed = 18,
    CannotOpenPort = 19,
    NoResponseCheckCable = 33,
    ReserveRejected = 34,
    NoResponse = 49,
    SendFailed = 50,
    ResetTimedOut = 65,
    ResetFailed = 66,
    TooManyFilters = 81,
    FilterNotFound = 82,
};

inline constexpr std::uint32_t kFbusErrorBase = 0xE0000000;
inline constexpr std::size_t kFbusTextSize = 128;  // the caller's text buffer, NUL included
inline constexpr const char* kFbusNoText = "<?>";

constexpr std::uint32_t fbusLastError(FbusCode code) {
    return code == FbusCode::None ? 0 : kFbusErrorBase + static_cast<std::uint32_t>(code);
}

// The printf-style text of a code, or nullptr for codes without one.
const char* fbusErrorFormat(FbusCode code);

// The formatted text of code with up to two integer arguments, cut to kFbusTextSize - 1
// characters; "<?>" for codes without text.
std::string fbusErrorText(FbusCode code, long a = 0, long b = 0);

// Cuts text to what the caller's 128-character buffer holds.
std::string fbusBoundedText(std::string text);

}  // namespace orvento::link
