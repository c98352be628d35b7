#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <string_view>

#include "settings/Registry.h"

class QWidget;

namespace orvento::gui {

// Show commands as a placement stores them.
inline constexpr std::uint32_t kShowHidden = 0;
inline constexpr std::uint32_t kShowNormal = 1;
inline constexpr std::uint32_t kShowMinimized = 2;
inline constexpr std::uint32_t kShowMaximized = 3;

// What the window manager adds around a top-level window (borders, and the title bar on top), for
// sizes worked out before the window is shown and its real frame is known.
inline constexpr QMargins kFrameAllowance{8, 32, 8, 8};

// Where a window sits when it is neither minimised nor maximised, and how it is shown.
settings::WindowPlacement placementOf(const QWidget& window);
// Moves and sizes the window as the placement says; a hidden placement only moves it.
void applyPlacement(QWidget& window, const settings::WindowPlacement& placement);
// The screen the window is on (the primary one when it has none yet).
settings::ScreenLimits screenLimitsOf(const QWidget& window);
// The part of that screen windows may use (without panels and docks).
QRect availableAreaOf(const QWidget& window);

// The largest window (without its frame) that fits the available area with the frame around it.
QSize roomOn(const QRect& available, const QMargins& frame = kFrameAllowance);

// The first placement of a window: its preferred size, made smaller where the room on the
// available area is smaller (never below minimum), with the window and its frame centred there.
// Returns the window's own rectangle, without the frame.
QRect centredPlacement(const QRect& available, QSize preferred, QSize minimum = {},
                       const QMargins& frame = kFrameAllowance);

// A stored placement made to fit the available area: no larger than the room there (never below
// minimum), moved so that the whole window and its title bar are on it. Returns the window's own
// rectangle, without the frame.
QRect fittedPlacement(const QRect& available, const QRect& stored, QSize minimum = {},
                      const QMargins& frame = kFrameAllowance);

// True when the store holds a placement (its size at least) for the window.
bool hasStoredPlacement(settings::SettingsStore& store, std::string_view name);

// Saves and restores the window's placement under its name in the user's settings.
bool savePlacement(settings::SettingsStore& store, std::string_view name, const QWidget& window);
bool restorePlacement(settings::SettingsStore& store, std::string_view name, QWidget& window);

// Places a top-level window before it is first shown: as stored, fitted to the screen it is on,
// or, when nothing is stored (the first run), centred there at the preferred size.
void placeTopLevel(settings::SettingsStore& store, std::string_view name, QWidget& window,
                   QSize preferred);

}  // namespace orvento::gui
