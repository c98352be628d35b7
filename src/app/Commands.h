#pragma once

#include <span>
#include <string_view>

#include "link/LinkEvents.h"

namespace orvento::app {

// Command numbers of the main frame's menu, toolbar and keys.
namespace cmd {
inline constexpr int kOpenWorkOrder = 32771;
inline constexpr int kCommParams = 32783;
inline constexpr int kExit = 57665;
inline constexpr int kToolbar = 59392;
inline constexpr int kStatusBar = 59393;
inline constexpr int kAdvanced = 32803;
inline constexpr int kLocalConnection = 32774;
inline constexpr int kRemoteConnection = 32798;
inline constexpr int kCommissionMode = 32811;
inline constexpr int kDisconnect = 32799;
inline constexpr int kSwDownload = 32775;
inline constexpr int kSwActivation = 32810;
inline constexpr int kWizard = 32778;
inline constexpr int kReport = 32777;
inline constexpr int kConstellationLog = 32822;
inline constexpr int kGpsParams = 32779;
inline constexpr int kGsmParams = 32780;
inline constexpr int kSystemParams = 32782;
inline constexpr int kTimeCalculation = 32781;
inline constexpr int kRtdCompensation = 32817;
inline constexpr int kClockOut = 32818;
inline constexpr int kResetLmu = 32809;
inline constexpr int kUserInfo = 32785;
inline constexpr int kVersionInfo = 61216;
inline constexpr int kGpsStatus = 32786;
inline constexpr int kGsmStatus = 32789;
inline constexpr int kInstallStatus = 32794;
inline constexpr int kConstellationStatistics = 32821;
inline constexpr int kBerMeasurement = 32816;
inline constexpr int kCascade = 57650;
inline constexpr int kTile = 57651;
inline constexpr int kHelpTopics = 57667;
inline constexpr int kAbout = 57664;
inline constexpr int kAppearance = 32812;
inline constexpr int kNew = 57600;
}  // namespace cmd

// What the enabling rules look at, gathered by the frame on every command-update pass.
struct CommandState {
    link::LinkLevel linkLevel = link::LinkLevel::None;
    link::LinkEvent linkPhase = link::LinkEvent::Disconnected;  // last link event acted on
    bool fullControl = true;
    bool advanced = true;
    bool eotdMode = false;
    bool constellationSupported = false;
    bool workOrderLoaded = false;
    bool reportReady = false;
    bool berAvailable = false;         // the GSM view exists and is measuring
    bool statusWindowVisible = false;  // GPS, GSM or installation status window shown
};

// One command: its menu caption (with the mnemonic), the prompt for the status bar, the tool tip
// and when it is enabled. A null rule means always.
struct CommandInfo {
    int id;
    std::string_view caption;
    std::string_view prompt;
    std::string_view toolTip;
    bool (*enabled)(const CommandState&);
};

// Every command of the frame, in menu order.
std::span<const CommandInfo> commandTable();
// nullptr for a number that is no command of the frame.
const CommandInfo* findCommand(int id);
// The command's rule; an unknown command is disabled.
bool commandEnabled(int id, const CommandState& state);

// The constellation statistics arrived with unit software 182022: the six characters from index 10
// of the version text read as a number at least that.
bool supportsConstellation(std::string_view softwareVersion);

}  // namespace orvento::app
