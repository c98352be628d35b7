/*
 * Builds the frame's menu bar as a list of menus, each a list of command ids with captions taken
 * from the command table, and edits that list in place. Every lookup by command goes through find,
 * which scans the menus in order and stops at the first match, so a command placed twice is
 * reached only at its first place. Separators all share command 0 and cannot be found by command.
 * They are removed or placed only by menu index and position, through removeAt and insertAt.
 */
#include "app/MenuModel.h"

#include <initializer_list>

#include "app/Commands.h"

namespace orvento::app {

namespace {

// Command 0 marks a separator, the same value MenuItem::isSeparator tests for.
constexpr int kSeparator = 0;

// An id that findCommand does not know gets empty text instead of failing; every id is still
// added, in the order given.
Menu makeMenu(std::string caption, std::initializer_list<int> commands) {
    Menu menu{std::move(caption), {}};
    for (const int id : commands) {
        const CommandInfo* info = findCommand(id);
        menu.items.push_back({id, info != nullptr ? std::string(info->caption) : std::string()});
    }
    return menu;
}

}  // namespace

// The order of each list is the order of the items on screen, and each kSeparator entry splits one
// group from the next.
MenuModel MenuModel::frameMenu() {
    using namespace cmd;
    MenuModel model;
    model.m_menus = {
        makeMenu("&File", {kOpenWorkOrder, kCommParams, kSeparator, kExit}),
        makeMenu("&View", {kToolbar, kStatusBar, kSeparator, kAdvanced}),
        makeMenu("&Run", {kLocalConnection, kRemoteConnection, kCommissionMode, kDisconnect,
                          kSeparator, kSwDownload, kSwActivation, kSeparator, kWizard, kReport,
                          kSeparator, kConstellationLog}),
        makeMenu("&Maintenance",
                 {kGpsParams, kGsmParams, kSystemParams, kTimeCalculation, kRtdCompensation,
                  kClockOut, kResetLmu, kSeparator, kUserInfo, kVersionInfo}),
        makeMenu("&Status", {kGpsStatus, kGsmStatus, kInstallStatus, kConstellationStatistics,
                             kSeparator, kBerMeasurement}),
        makeMenu("&Window", {kCascade, kTile}),
        makeMenu("&Help", {kHelpTopics, kSeparator, kAbout}),
    };
    return model;
}

std::optional<std::size_t> MenuModel::menuIndex(std::string_view caption) const {
    for (std::size_t i = 0; i < m_menus.size(); ++i)
        if (m_menus[i].caption == caption) return i;
    return std::nullopt;
}

std::optional<MenuModel::Position> MenuModel::find(int command) const {
    // Separators are never reported, so remove and insertBefore refuse command 0, and contains(0)
    // is false even when the menu holds separators.
    if (command == kSeparator) return std::nullopt;
    for (std::size_t m = 0; m < m_menus.size(); ++m)
        for (std::size_t i = 0; i < m_menus[m].items.size(); ++i)
            if (m_menus[m].items[i].command == command) return Position{m, i};
    return std::nullopt;
}

bool MenuModel::contains(int command) const {
    return find(command).has_value();
}

std::optional<std::string> MenuModel::remove(int command) {
    const auto at = find(command);
    if (!at) return std::nullopt;
    auto& items = m_menus[at->menu].items;
    // The text is moved out before the erase would destroy it, so the caller can build the item
    // again with it.
    std::string text = std::move(items[at->item].text);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(at->item));
    return text;
}

bool MenuModel::removeAt(std::size_t menu, std::size_t position) {
    // Both indices are checked, so an empty menu or a stale position gives false instead of
    // touching the vector.
    if (menu >= m_menus.size() || position >= m_menus[menu].items.size()) return false;
    auto& items = m_menus[menu].items;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

bool MenuModel::insertBefore(int before, MenuItem item) {
    const auto at = find(before);
    if (!at) return false;
    auto& items = m_menus[at->menu].items;
    // Inserting at the found index pushes the before command and everything after it one place
    // down: with before at index 2, the new item takes 2 and before moves to 3.
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at->item), std::move(item));
    return true;
}

bool MenuModel::insertAt(std::size_t menu, std::size_t position, MenuItem item) {
    if (menu >= m_menus.size()) return false;
    auto& items = m_menus[menu].items;
    // A position past the end is clamped to the size, so a very large position appends; only a bad
    // menu index fails.
    if (position > items.size()) position = items.size();
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    return true;
}

}  // namespace orvento::app
