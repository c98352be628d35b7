/*
 * Holds the frame's command table and answers lookups against it. Each entry pairs a command
 * number with its captions and an enabling rule over CommandState. The rules are plain function
 * pointers: small named predicates below, or captureless lambdas that convert to them, so the
 * whole table can be constexpr. findCommand searches the table linearly and commandEnabled applies
 * the rule it finds to the state the frame gathers on each update pass. supportsConstellation
 * derives one of that state's flags, constellationSupported, from the unit's software version
 * text.
 */
#include "app/Commands.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace orvento::app {

namespace {

using S = CommandState;

using link::LinkEvent;
using link::LinkLevel;

// A new connection needs no link at all and no attempt in progress. LinkLevel stays None while
// connecting, so without the phase check both connect commands would stay enabled and could start
// a second attempt during the first.
bool connectable(const S& s) {
    return s.linkLevel == LinkLevel::None && s.linkPhase != LinkEvent::Connecting;
}
bool commissioning(const S& s) {
    return link::isCommissioning(s.linkLevel);
}
bool connected(const S& s) {
    return link::isConnected(s.linkLevel);
}
// True while a request to enter commissioning mode is outstanding. The rules below use it to hold
// back commands that would interfere with that request, such as Commission Mode itself, SW
// Download and Version Information.
bool requesting(const S& s) {
    return s.linkPhase == LinkEvent::EnteringCommissioning;
}
bool connectedNotRequesting(const S& s) {
    return connected(s) && !requesting(s);
}

// Entries are in menu order, and the order is what commandTable returns. A null rule leaves the
// command always enabled. Ids must be unique, as findCommand returns only the first match. The
// last two entries have no menu place but can still be looked up.
constexpr std::array kCommands = {
    // File
    CommandInfo{cmd::kOpenWorkOrder, "&Open Work Order...", "Opens a work order file",
                "Open Work Order", nullptr},
    CommandInfo{cmd::kCommParams, "&Communication Parameters...", "Sets communication parameters",
                "Communication Parameters", nullptr},
    CommandInfo{cmd::kExit, "E&xit", "Quits the application", "Exit", nullptr},
    // View
    CommandInfo{cmd::kToolbar, "&Toolbar", "Shows or hides the toolbar", "Toggle Toolbar", nullptr},
    CommandInfo{cmd::kStatusBar, "&Status Bar", "Shows or hides the status bar",
                "Toggle Status Bar", nullptr},
    CommandInfo{cmd::kAdvanced, "&Advanced", "Shows or hides advanced features", "Advanced",
                nullptr},
    // Run
    CommandInfo{cmd::kLocalConnection, "&Local Connection",
                "Creates a local connection to the LMU unit", "Local Connection", connectable},
    CommandInfo{cmd::kRemoteConnection, "Remote &Connection...",
                "Creates a remote connection to the LMU unit", "Remote Connection", connectable},
    CommandInfo{cmd::kCommissionMode, "Commission &Mode", "Sets LMU to commission mode",
                "Commission Mode",
                [](const S& s) { return connected(s) && !commissioning(s) && !requesting(s); }},
    CommandInfo{cmd::kDisconnect, "&Disconnect", "Disconnects from the LMU unit", "Disconnect",
                connected},
    CommandInfo{cmd::kSwDownload, "&SW Download...", "Downloads and activates new firmware",
                "SW Download",
                [](const S& s) { return connectedNotRequesting(s) && s.fullControl; }},
    CommandInfo{cmd::kSwActivation, "SW &Activation...",
                "Shows firmware information; old firmware can be activated", "SW Activation",
                commissioning},
    CommandInfo{cmd::kWizard, "Commissioning &Wizard...", "Launches the Commissioning Wizard",
                "Commissioning Wizard",
                [](const S& s) { return commissioning(s) && s.workOrderLoaded && s.fullControl; }},
    CommandInfo{cmd::kReport, "Commissioning &Report...", "Generates a commissioning report",
                "Commissioning Report",
                [](const S& s) { return commissioning(s) && s.reportReady; }},
    CommandInfo{cmd::kConstellationLog, "Cons&tellation Log...",
                "Saves and opens constellation log file", "Constellation Log",
                [](const S& s) { return s.constellationSupported && commissioning(s); }},
    // Maintenance
    CommandInfo{cmd::kGpsParams, "GPS &Parameters...", "Sets GPS parameters", "GPS Parameters",
                commissioning},
    CommandInfo{cmd::kGsmParams, "&GSM Parameters...", "Sets GSM parameters", "GSM Parameters",
                commissioning},
    CommandInfo{cmd::kSystemParams, "&System Parameters...", "Sets system parameters",
                "System Parameters", commissioning},
    CommandInfo{cmd::kTimeCalculation, "&Time Calculation Settings...",
                "Sets time calculation settings", "Time Calculation Settings", commissioning},
    CommandInfo{cmd::kRtdCompensation, "&RTD Compensation Settings...",
                "Set RTD compensation values", "RTD Compensation Settings", commissioning},
    CommandInfo{cmd::kClockOut, "&Clock Out Time Settings...", "Set clock out timing values",
                "Clock Out Time Settings", commissioning},
    CommandInfo{cmd::kResetLmu, "&Reset LMU...", "Resets LMU", "Reset LMU",
                [](const S& s) { return commissioning(s) && s.fullControl; }},
    CommandInfo{cmd::kUserInfo, "&User Information...", "Shows user information",
                "User Information", commissioning},
    CommandInfo{cmd::kVersionInfo, "&Version Information", "Shows version information",
                "Version Information", connectedNotRequesting},
    // Status
    CommandInfo{cmd::kGpsStatus, "&GPS Status", "Shows the GPS Status window", "GPS Status",
                commissioning},
    CommandInfo{cmd::kGsmStatus, "GSM &Receiver Status", "Shows the GSM Receiver Status window",
                "GSM Receiver Status", [](const S& s) { return s.eotdMode && commissioning(s); }},
    CommandInfo{cmd::kInstallStatus, "&Installation Status", "Shows the Installation Status window",
                "Installation Status", commissioning},
    CommandInfo{cmd::kConstellationStatistics, "GPS &Constellation Statistics",
                "Shows the GPS constellation statistics window", "GPS Constellation Statistics",
                [](const S& s) { return s.constellationSupported && commissioning(s); }},
    CommandInfo{cmd::kBerMeasurement, "BER Measurement...", "Show the BER measurement window",
                "BER Measurement", [](const S& s) { return s.berAvailable && commissioning(s); }},
    // Window
    CommandInfo{cmd::kCascade, "&Cascade", "Arranges windows so they overlap", "Cascade Windows",
                [](const S& s) { return s.statusWindowVisible; }},
    CommandInfo{cmd::kTile, "&Tile", "Arranges windows as non-overlapping tiles", "Tile Windows",
                [](const S& s) { return s.statusWindowVisible; }},
    // Help
    CommandInfo{cmd::kHelpTopics, "&Help Topics", "Lists Help topics", "Help Topics", nullptr},
    CommandInfo{cmd::kAbout, "&About Ardane Orvento...",
                "Display program information, version number and copyright", "About", nullptr},
    // Not in the menu
    CommandInfo{cmd::kAppearance, "", "Changes Applications appearance", "Appearance", nullptr},
    CommandInfo{cmd::kNew, "&New", "Create a new document", "New", nullptr},
};

}  // namespace

// The span views a static constexpr array, so it and any pointer taken from it stay valid for the
// whole run.
std::span<const CommandInfo> commandTable() {
    return kCommands;
}

// Linear search in table order; with about thirty-five entries this is cheap enough for every
// update pass.
const CommandInfo* findCommand(int id) {
    const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                                 [id](const CommandInfo& c) { return c.id == id; });
    return it == kCommands.end() ? nullptr : &*it;
}

// Unknown ids give false, while known ids with a null rule give true, so a misspelled id shows up
// as a disabled command rather than an enabled one.
bool commandEnabled(int id, const CommandState& state) {
    const CommandInfo* command = findCommand(id);
    if (command == nullptr) return false;
    return command->enabled == nullptr || command->enabled(state);
}

bool supportsConstellation(std::string_view softwareVersion) {
    constexpr std::size_t kAt = 10;
    constexpr std::size_t kLength = 6;
    constexpr long kFirstVersion = 182022;
    // A text of 10 characters or fewer has nothing at index 10 to read; substr below would
    // otherwise return an empty view or throw.
    if (softwareVersion.size() <= kAt) return false;
    // substr clips at the end, so a text of 13 characters gives only 3 digits to read.
    const std::string_view digits = softwareVersion.substr(kAt, kLength);
    long number = 0;
    // from_chars does not skip leading blanks, so this loop does it. For example, " 18203" at
    // index 10 skips the blank and reads 18203, which is below kFirstVersion and gives false.
    std::size_t start = 0;
    while (start < digits.size() && digits[start] == ' ')
        ++start;  // as a C integer read does
    // The result is ignored. When no digits are found, number stays 0 and the answer is false.
    // Reading stops at the first non-digit, so "1820ab" reads as 1820. A leading '-' reads as
    // negative, which also gives false.
    std::from_chars(digits.data() + start, digits.data() + digits.size(), number);
    return number >= kFirstVersion;
}

}  // namespace orvento::app
