/*
 * Checks which commands are enabled in a given command state, that the frame menu agrees with the
 * command table, how a version string decides constellation support, and how the menu model is
 * edited. States are built with at(), which casts raw numbers to the link level and event enums.
 * They are then adjusted through with() and the small modifier lambdas. Each rule row is checked
 * separately, so a failure names its row.
 */
#include <gtest/gtest.h>

#include "app/Commands.h"
#include "app/MenuModel.h"

namespace orvento::app {
namespace {

// Casts raw numbers to link::LinkLevel and link::LinkEvent. The phase defaults to 0 when a row
// gives only a level.
CommandState at(int level, int phase = 0) {
    CommandState s;
    s.linkLevel = static_cast<link::LinkLevel>(level);
    s.linkPhase = static_cast<link::LinkEvent>(phase);
    return s;
}

// Takes the state by value and returns the changed copy, so calls can be nested as in
// with(with(at(4, 5), workOrder), readOnly).
template <typename F>
CommandState with(CommandState s, F change) {
    change(s);
    return s;
}

struct RuleCase {
    const char* name;
    int command;
    CommandState state;
    bool enabled;
};

// Starts from whatever fullControl a default CommandState has and turns it off for the read-only
// rows.
const auto readOnly = [](CommandState& s) { s.fullControl = false; };
const auto workOrder = [](CommandState& s) { s.workOrderLoaded = true; };
const auto supported = [](CommandState& s) { s.constellationSupported = true; };

// Each row gives a command, the raw level and phase, any modifiers, and the expected result. The
// last row shows that an unknown command id such as 12345 is disabled.
const RuleCase kRules[] = {
    {"local: idle", cmd::kLocalConnection, at(0), true},
    {"local: after a failed attempt", cmd::kLocalConnection, at(0, 3), true},
    {"local: attempt running, no level yet", cmd::kLocalConnection, at(0, 1), false},
    {"local: connected", cmd::kLocalConnection, at(1), false},
    {"remote: idle", cmd::kRemoteConnection, at(0), true},
    {"remote: attempt running", cmd::kRemoteConnection, at(0, 1), false},
    {"remote: connected remotely", cmd::kRemoteConnection, at(2), false},
    {"commission: local link", cmd::kCommissionMode, at(1), true},
    {"commission: remote link", cmd::kCommissionMode, at(2), true},
    {"commission: after a refusal", cmd::kCommissionMode, at(1, 6), true},
    {"commission: request pending", cmd::kCommissionMode, at(1, 4), false},
    {"commission: already in it", cmd::kCommissionMode, at(3, 5), false},
    {"commission: no link", cmd::kCommissionMode, at(0), false},
    {"disconnect: no link", cmd::kDisconnect, at(0), false},
    {"disconnect: local", cmd::kDisconnect, at(1), true},
    {"disconnect: remote commissioning", cmd::kDisconnect, at(4, 5), true},
    {"download: local link", cmd::kSwDownload, at(1), true},
    {"download: commissioning", cmd::kSwDownload, at(3, 5), true},
    {"download: request pending", cmd::kSwDownload, at(2, 4), false},
    {"download: read only", cmd::kSwDownload, with(at(2), readOnly), false},
    {"download: no link", cmd::kSwDownload, at(0), false},
    {"activation: link only", cmd::kSwActivation, at(2), false},
    {"activation: commissioning", cmd::kSwActivation, at(3, 5), true},
    {"wizard: commissioning with a work order", cmd::kWizard, with(at(3, 5), workOrder), true},
    {"wizard: no work order", cmd::kWizard, at(3, 5), false},
    {"wizard: read only", cmd::kWizard, with(with(at(4, 5), workOrder), readOnly), false},
    {"wizard: link only", cmd::kWizard, with(at(1), workOrder), false},
    {"report: ready", cmd::kReport, with(at(3, 5), [](CommandState& s) { s.reportReady = true; }),
     true},
    {"report: not ready", cmd::kReport, at(3, 5), false},
    {"constellation log: supported", cmd::kConstellationLog, with(at(3, 5), supported), true},
    {"constellation log: unsupported", cmd::kConstellationLog, at(3, 5), false},
    {"constellation log: link only", cmd::kConstellationLog, with(at(1), supported), false},
    {"reset: commissioning", cmd::kResetLmu, at(4, 5), true},
    {"reset: read only", cmd::kResetLmu, with(at(4, 5), readOnly), false},
    {"reset: link only", cmd::kResetLmu, at(1), false},
    {"version: local link", cmd::kVersionInfo, at(1), true},
    {"version: commissioning", cmd::kVersionInfo, at(3, 5), true},
    {"version: request pending", cmd::kVersionInfo, at(1, 4), false},
    {"version: no link", cmd::kVersionInfo, at(0), false},
    {"gsm status: EOTD on", cmd::kGsmStatus,
     with(at(3, 5), [](CommandState& s) { s.eotdMode = true; }), true},
    {"gsm status: EOTD off", cmd::kGsmStatus, at(3, 5), false},
    {"constellation window: supported", cmd::kConstellationStatistics, with(at(4, 5), supported),
     true},
    {"constellation window: unsupported", cmd::kConstellationStatistics, at(4, 5), false},
    {"ber: measuring", cmd::kBerMeasurement,
     with(at(3, 5), [](CommandState& s) { s.berAvailable = true; }), true},
    {"ber: not measuring", cmd::kBerMeasurement, at(3, 5), false},
    {"ber: measuring but link only", cmd::kBerMeasurement,
     with(at(1), [](CommandState& s) { s.berAvailable = true; }), false},
    {"cascade: a status window shown", cmd::kCascade,
     with(at(3, 5), [](CommandState& s) { s.statusWindowVisible = true; }), true},
    {"tile: none shown", cmd::kTile, at(3, 5), false},
    {"open work order: always", cmd::kOpenWorkOrder, at(0, 1), true},
    {"appearance: always", cmd::kAppearance, at(4, 5), true},
    {"unknown command", 12345, at(0), false},
};

TEST(CommandRules, EachRowOfTheTable) {
    for (const auto& c : kRules)
        EXPECT_EQ(commandEnabled(c.command, c.state), c.enabled) << c.name;
}

TEST(CommandRules, ParameterAndStatusCommandsNeedCommissioningMode) {
    for (const int id : {cmd::kGpsParams, cmd::kGsmParams, cmd::kSystemParams,
                         cmd::kTimeCalculation, cmd::kRtdCompensation, cmd::kClockOut,
                         cmd::kUserInfo, cmd::kGpsStatus, cmd::kInstallStatus}) {
        // For every level from 0 to 4, the phase is 5 above level 2 and 0 otherwise. Each of the
        // listed commands must be enabled exactly when the level is above 2.
        for (int level = 0; level <= 4; ++level)
            EXPECT_EQ(commandEnabled(id, at(level, level > 2 ? 5 : 0)), level > 2)
                << id << " at level " << level;
    }
}

TEST(CommandTable, EveryMenuItemHasACaptionAndPrompt) {
    const MenuModel menu = MenuModel::frameMenu();
    for (const auto& m : menu.menus()) {
        for (const auto& item : m.items) {
            // Separators carry no command, so they are skipped.
            if (item.isSeparator()) continue;
            const CommandInfo* info = findCommand(item.command);
            // Every other menu item needs a table entry whose caption equals the item's text and
            // whose prompt and tooltip are non-empty.
            ASSERT_NE(info, nullptr) << item.command;
            EXPECT_EQ(item.text, info->caption);
            EXPECT_FALSE(info->prompt.empty()) << item.command;
            EXPECT_FALSE(info->toolTip.empty()) << item.command;
        }
    }
    // The appearance command and New have no entry in the menu.
    EXPECT_FALSE(menu.contains(cmd::kAppearance));
    EXPECT_FALSE(menu.contains(cmd::kNew));
    EXPECT_EQ(findCommand(cmd::kCommissionMode)->caption, "Commission &Mode");
    EXPECT_EQ(findCommand(cmd::kRtdCompensation)->prompt, "Set RTD compensation values");
}

// Only characters 10 to 15 of the version are read as a number. The cases put the dividing line
// between 182021 and 182022. Strings too short, or holding letters there, are unsupported. In
// "0123456789999999" those characters are 999999.
TEST(ConstellationFeature, VersionCharactersTenToFifteen) {
    const struct {
        const char* version;
        bool supported;
    } cases[] = {
        {"", false},
        {"LMU SW 01 ", false},  // too short: nothing at index 10
        {"LMU SW 01 182022", true},
        {"LMU SW 01 182021", false},
        {"LMU SW 01 183010 X", true},
        {"LMU SW 01 18202", false},   // five digits read as 18202
        {"LMU SW 01 1820229", true},  // only six characters are read
        {"LMU SW 01 abc123", false},
        {"0123456789999999", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(supportsConstellation(c.version), c.supported) << c.version;
}

TEST(MenuModel, InsertAndRemove) {
    MenuModel menu = MenuModel::frameMenu();
    // remove returns the removed item's text. A second remove of the same command returns nothing.
    EXPECT_EQ(menu.remove(cmd::kClockOut), "&Clock Out Time Settings...");
    EXPECT_FALSE(menu.remove(cmd::kClockOut));
    // Inserting fails when the anchor command is not in the menu.
    EXPECT_FALSE(menu.insertBefore(cmd::kClockOut, {cmd::kGsmParams, "x"}));  // no anchor
    // The removed Clock Out item can be put back before Reset.
    EXPECT_TRUE(menu.insertBefore(cmd::kResetLmu, {cmd::kClockOut, "saved"}));
    const auto status = *menu.menuIndex("&Status");
    // An index past the end appends the item, as the check of items.back() shows.
    EXPECT_TRUE(menu.insertAt(status, 99, {4711, "appended"}));
    EXPECT_EQ(menu.menus()[status].items.back().command, 4711);
    // removeAt at an index past the end fails, and menuIndex of an unknown title returns nothing.
    EXPECT_FALSE(menu.removeAt(status, 99));
    EXPECT_FALSE(menu.menuIndex("Nope"));
}

}  // namespace
}  // namespace orvento::app
