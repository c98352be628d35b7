#pragma once

namespace orvento::link {

// Codes a driver (or the Connecting dialog) posts to the handler with WM_LMU_LINK_EVENT.
enum class DriverEvent : int {
    Opened = 0,
    Failed = 1,  // also the Connecting dialog's Cancel
    CommissioningEntered = 2,
    CommissioningRefused = 3,
    LeaveFailed = 4,
    UnitRestarted = 5,  // the unit restarted (and so left commissioning mode)
};

// Codes the handler (and the Connecting dialog, the LMU type record) post to the main window.
enum class LinkEvent : int {
    Disconnected = 0,
    Connecting = 1,
    ConnectionFailed = 3,
    EnteringCommissioning = 4,
    CommissioningActive = 5,
    CommissioningRefused = 6,
    LeaveCommissioningFailed = 7,
    CommissioningEntered = 8,
    Connected = 9,
    LmuTypeRead = 10,
    Cancelled = 11,
    UnitRestarted = 12,  // the unit restarted; a commissioning session ended with it
};

// The handler's link state.
enum class LinkState : int {
    Disconnected = 0,
    Connecting = 1,
    Connected = 2,
    EnteringCommissioning = 4,
    Commissioning = 5,
    CommissioningRefused = 6,
};

// The kind of connection to open. The numbers are those the connection commands have always used.
enum class ConnectionKind : int {
    Remote = 0,  // through the communication service
    Local = 1,   // over a serial port
};

// How far the link has come: none, connected, or in commissioning mode, each local or remote. The
// numbers (0 to 4) are the link level the handler reports.
enum class LinkLevel : int {
    None = 0,
    Local = 1,
    Remote = 2,
    LocalCommissioning = 3,
    RemoteCommissioning = 4,
};

constexpr bool isConnected(LinkLevel level) {
    return level != LinkLevel::None;
}
constexpr bool isCommissioning(LinkLevel level) {
    return level == LinkLevel::LocalCommissioning || level == LinkLevel::RemoteCommissioning;
}
constexpr bool isLocal(LinkLevel level) {
    return level == LinkLevel::Local || level == LinkLevel::LocalCommissioning;
}

}  // namespace orvento::link
