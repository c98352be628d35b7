#include "gui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace orvento::gui {

settings::WindowPlacement placementOf(const QWidget& window) {
    // The normal geometry is what a maximised or minimised window returns to.
    const QRect r =
        window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    settings::WindowPlacement p;
    p.showCmd = window.isMaximized()   ? kShowMaximized
                : window.isMinimized() ? kShowMinimized
                                       : kShowNormal;
    p.left = r.left();
    p.top = r.top();
    p.right = r.left() + r.width();
    p.bottom = r.top() + r.height();
    return p;
}

void applyPlacement(QWidget& window, const settings::WindowPlacement& p) {
    const int width = p.right - p.left;
    const int height = p.bottom - p.top;
    if (width > 0 && height > 0) window.setGeometry(p.left, p.top, width, height);
    switch (p.showCmd) {
        case kShowMaximized:
            window.setWindowState(Qt::WindowMaximized);
            break;
        case kShowMinimized:
            window.setWindowState(Qt::WindowMinimized);
            break;
        default:
            break;
    }
}

settings::ScreenLimits screenLimitsOf(const QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int icon = window.style()->pixelMetric(QStyle::PM_LargeIconSize);
    return {area.width(), area.height(), icon, icon};
}

bool savePlacement(settings::SettingsStore& store, std::string_view name, const QWidget& window) {
    settings::CRegistry registry(store);
    return registry.savePlacement(name, placementOf(window), window.isVisible());
}

bool restorePlacement(settings::SettingsStore& store, std::string_view name, QWidget& window) {
    settings::CRegistry registry(store);
    settings::WindowPlacement placement = placementOf(window);
    const bool all = registry.restorePlacement(name, placement, screenLimitsOf(window));
    applyPlacement(window, placement);
    return all;
}

}  // namespace orvento::gui
