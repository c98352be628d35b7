#pragma once

#include <string_view>

#include "settings/Registry.h"

class QWidget;

namespace orvento::gui {

// Show commands as a placement stores them.
inline constexpr std::uint32_t kShowHidden = 0;
inline constexpr std::uint32_t kShowNormal = 1;
inline constexpr std::uint32_t kShowMinimized = 2;
inline constexpr std::uint32_t kShowMaximized = 3;

// Where the window sits when it is neither minimised nor maximised, and how it is shown.
settings::WindowPlacement placementOf(const QWidget& window);
// Moves and sizes the window as the placement says; a hidden placement only moves it.
void applyPlacement(QWidget& window, const settings::WindowPlacement& placement);
// The screen the window is on (the primary one when it has none yet).
settings::ScreenLimits screenLimitsOf(const QWidget& window);

// Saves and restores the window's placement under its name in the user's settings.
bool savePlacement(settings::SettingsStore& store, std::string_view name, const QWidget& window);
bool restorePlacement(settings::SettingsStore& store, std::string_view name, QWidget& window);

}  // namespace orvento::gui
