/*
 * Maps the link library's error codes to fixed printf-style texts and produces strings that fit
 * the caller's text buffer. fbusErrorText looks up a code's format through fbusErrorFormat and
 * fills in up to two integers with snprintf into a kFbusTextSize buffer. A code absent from the
 * table yields kFbusNoText instead. fbusBoundedText applies the same size bound to any other text.
 */
#include "link/FbusErrors.h"

#include <array>
#include <cstdio>
#include <utility>

namespace orvento::link {

namespace {

struct ErrorRow {
    FbusCode code;
    const char* format;
};

// Searched from the start by fbusErrorFormat. None and FilterNotFound have no row, so their text
// is "<?>".
constexpr std::array kErrorTable = {
    ErrorRow{FbusCode::InvalidParameter, "Parameter error: Invalid parameter"},
    ErrorRow{FbusCode::InvalidTimeout, "Parameter error: Invalid time out %d (> %d)"},
    ErrorRow{FbusCode::MessageTooLong, "Parameter error: Message too long - must be < %d bytes"},
    ErrorRow{FbusCode::NullPointer, "Parameter error: NULL pointer"},
    ErrorRow{FbusCode::NotInitialised,
             "Initialization error: Init must be called prior this function"},
    ErrorRow{FbusCode::TimerFailed,
             "Initialization error: Can not start timer - WIN32 error, restart computer"},
    ErrorRow{FbusCode::CannotOpenPort,
             "Initialization error: Can not open port COM%d - may be already in use"},
    ErrorRow{FbusCode::NoResponseCheckCable,
             "Communication error: No response from phone - check cable connections and used COM "
             "port"},
    ErrorRow{FbusCode::ReserveRejected, "Communication error: FBUS reserve rejected - reset phone"},
    ErrorRow{FbusCode::NoResponse, "Communication error: No response from phone"},
    ErrorRow{FbusCode::SendFailed, "Communication error: Message send failed"},
    ErrorRow{FbusCode::ResetTimedOut, "Communication error: FBUS reset timed out"},
    ErrorRow{FbusCode::ResetFailed, "Communication error: FBUS reset failed"},
    ErrorRow{FbusCode::TooManyFilters, "Message registration error: Too many messages registered"},
};

}  // namespace

const char* fbusErrorFormat(FbusCode code) {
    for (const auto& row : kErrorTable)
        if (row.code == code) return row.format;
    return nullptr;
}

std::string fbusErrorText(FbusCode code, long a, long b) {
    const char* format = fbusErrorFormat(code);
    if (format == nullptr) return kFbusNoText;
    // snprintf stops at buffer.size() - 1 characters and always ends with a NUL, so the returned
    // text holds at most 127 characters. Formats with fewer specifiers simply ignore the extra
    // arguments; for example, InvalidTimeout with a = 40 and b = 30 gives "Parameter error:
    // Invalid time out 40 (> 30)".
    std::array<char, kFbusTextSize> buffer{};
    // Formats come from the table above only; the ones with arguments take two ints at most.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buffer.data(), buffer.size(), format, static_cast<int>(a), static_cast<int>(b));
#pragma GCC diagnostic pop
    return buffer.data();
}

// Shorter text passes through unchanged; longer text keeps its first 127 characters, which leaves
// room for the NUL in a 128-byte caller buffer.
std::string fbusBoundedText(std::string text) {
    if (text.size() > kFbusTextSize - 1) text.resize(kFbusTextSize - 1);
    return text;
}

}  // namespace orvento::link
