/*
 * Converts between a widget's geometry and a stored WindowPlacement, and keeps windows on the
 * screen. placementOf and applyPlacement do the conversion both ways. savePlacement and
 * restorePlacement go through CRegistry under the window's name. placeTopLevel combines these with
 * roomOn, centredPlacement and fittedPlacement, which work only on the screen's available area and
 * a frame allowance.
 */
#include "gui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <string>

#include "settings/SettingsKeys.h"

namespace orvento::gui {

namespace {

// The size, no larger than room in either direction unless minimum asks for more.
QSize limited(QSize size, QSize room, QSize minimum) {
    // The minimum is applied last, so it wins over the room. For example, size 1200x800, room
    // 984x700 and minimum 1000x300 give max(min(1200,984),1000) = 1000 by max(min(800,700),300) =
    // 700.
    return {std::max(std::min(size.width(), room.width()), minimum.width()),
            std::max(std::min(size.height(), room.height()), minimum.height())};
}

}  // namespace

settings::WindowPlacement placementOf(const QWidget& window) {
    // The normal geometry is what a maximised or minimised window returns to.
    const QRect r =
        window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    settings::WindowPlacement p;
    // When both state flags are set, maximised wins.
    p.showCmd = window.isMaximized()   ? kShowMaximized
                : window.isMinimized() ? kShowMinimized
                                       : kShowNormal;
    p.left = r.left();
    p.top = r.top();
    // Right and bottom are exclusive (left plus width), not QRect::right(). For example, left 100
    // and width 800 store right 900.
    p.right = r.left() + r.width();
    p.bottom = r.top() + r.height();
    return p;
}

void applyPlacement(QWidget& window, const settings::WindowPlacement& p) {
    const int width = p.right - p.left;
    const int height = p.bottom - p.top;
    // A zero or negative size leaves the geometry untouched, but the show command below still
    // applies.
    if (width > 0 && height > 0) window.setGeometry(p.left, p.top, width, height);
    switch (p.showCmd) {
        case kShowMaximized:
            window.setWindowState(Qt::WindowMaximized);
            break;
        case kShowMinimized:
            window.setWindowState(Qt::WindowMinimized);
            break;
        // A normal, hidden or unknown show command leaves the window state as it is. Nothing is
        // reset to normal.
        default:
            break;
    }
}

settings::ScreenLimits screenLimitsOf(const QWidget& window) {
    const QRect area = availableAreaOf(window);
    // The style's large icon size fills both of the limits' last two fields.
    const int icon = window.style()->pixelMetric(QStyle::PM_LargeIconSize);
    return {area.width(), area.height(), icon, icon};
}

QRect availableAreaOf(const QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    // With no screen at all, a 1024x768 area at the origin is assumed.
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize roomOn(const QRect& available, const QMargins& frame) {
    // The result is clamped at zero, so a frame larger than the area gives an empty room rather
    // than a negative one.
    return {std::max(available.width() - frame.left() - frame.right(), 0),
            std::max(available.height() - frame.top() - frame.bottom(), 0)};
}

QRect centredPlacement(const QRect& available, QSize preferred, QSize minimum,
                       const QMargins& frame) {
    // Worked example: area 1920x1040 at 0,0, preferred 1000x700, frame 8,32,8,8. The room is
    // 1904x1000, the size stays 1000x700 and the outer size is 1016x740. The frame then sits at
    // 452,150, so the window's own origin is 460,182.
    const QSize size = limited(preferred, roomOn(available, frame), minimum);
    const int outerWidth = size.width() + frame.left() + frame.right();
    const int outerHeight = size.height() + frame.top() + frame.bottom();
    // A window larger than the area (its minimum asks for it) starts at the area's top left.
    const int left = available.left() + std::max((available.width() - outerWidth) / 2, 0);
    const int top = available.top() + std::max((available.height() - outerHeight) / 2, 0);
    return {QPoint(left + frame.left(), top + frame.top()), size};
}

QRect fittedPlacement(const QRect& available, const QRect& stored, QSize minimum,
                      const QMargins& frame) {
    const QSize size = limited(stored.size(), roomOn(available, frame), minimum);
    const int minLeft = available.left() + frame.left();
    const int minTop = available.top() + frame.top();
    // maxLeft and maxTop are the largest origins that still keep the right and bottom frame edges
    // on the area.
    const int maxLeft = available.left() + available.width() - frame.right() - size.width();
    const int maxTop = available.top() + available.height() - frame.bottom() - size.height();
    // The title bar wins over the bottom edge when both cannot be on the screen.
    const int left = std::max(std::min(stored.left(), maxLeft), minLeft);
    const int top = std::max(std::min(stored.top(), maxTop), minTop);
    return {QPoint(left, top), size};
}

bool hasStoredPlacement(settings::SettingsStore& store, std::string_view name) {
    settings::CRegistry coordinates(store);
    // With no coordinates key, nothing is stored.
    if (!coordinates.openRead(settings::kCoordinatesKey)) return false;
    std::uint32_t value = 0;
    // Only the presence of the right and bottom values counts. The value read is discarded.
    return coordinates.readDword(std::string(name) + std::string(settings::kRightSuffix), value) &&
           coordinates.readDword(std::string(name) + std::string(settings::kBottomSuffix), value);
}

bool savePlacement(settings::SettingsStore& store, std::string_view name, const QWidget& window) {
    settings::CRegistry registry(store);
    return registry.savePlacement(name, placementOf(window), window.isVisible());
}

bool restorePlacement(settings::SettingsStore& store, std::string_view name, QWidget& window) {
    settings::CRegistry registry(store);
    // Starts from the window's current placement, so anything the registry leaves unchanged keeps
    // the window's present values.
    settings::WindowPlacement placement = placementOf(window);
    const bool all = registry.restorePlacement(name, placement, screenLimitsOf(window));
    // The placement is applied even when the registry reports that not all values were read.
    applyPlacement(window, placement);
    return all;
}

void placeTopLevel(settings::SettingsStore& store, std::string_view name, QWidget& window,
                   QSize preferred) {
    const QRect available = availableAreaOf(window);
    // In each direction, the larger of the size hint and the explicit minimum.
    const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
    if (!hasStoredPlacement(store, name)) {
        window.setGeometry(centredPlacement(available, preferred, minimum));
        return;
    }
    settings::CRegistry registry(store);
    settings::WindowPlacement placement = placementOf(window);
    // The result is not checked: hasStoredPlacement has already found the size values.
    registry.restorePlacement(name, placement, screenLimitsOf(window));
    // What a maximised window returns to. A placement saved on a larger screen, or by a version
    // that put the title bar above the screen, is brought back onto this one.
    QRect stored(placement.left, placement.top, placement.right - placement.left,
                 placement.bottom - placement.top);
    // A stored size that is empty falls back to the preferred size and keeps the stored position.
    if (stored.width() <= 0 || stored.height() <= 0) stored.setSize(preferred);
    const QRect fitted = fittedPlacement(available, stored, minimum);
    placement.left = fitted.left();
    placement.top = fitted.top();
    placement.right = fitted.left() + fitted.width();
    placement.bottom = fitted.top() + fitted.height();
    // The show command read from the registry is kept, so a maximised window is maximised again
    // over the fitted normal geometry.
    applyPlacement(window, placement);
}

}  // namespace orvento::gui
