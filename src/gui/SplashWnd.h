#pragma once

#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "core/StringTable.h"

namespace orvento::gui {

// The splash window shown while the main window is created: the splash picture with the version,
// borderless, centred on the screen. It closes by itself after a while, or at the first key press
// or mouse-button press anywhere in the program; that press still goes on to where it was meant.
// The window owns itself: showSplash() creates it and it deletes itself when it closes.
class CSplashWnd : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kShowTime{2000};

    // Shows the splash window unless one is showing already; timeout is for tests.
    static void showSplash(const core::StringTable& strings,
                           std::chrono::milliseconds timeout = kShowTime);
    // True while a splash window is on the screen.
    static bool isShowing();
    // Puts a splash window that is showing above the other windows (after the main window
    // appeared).
    static void raiseSplash();
    // Closes the splash window, if any, at once.
    static void hideSplash();

    ~CSplashWnd() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CSplashWnd(const core::StringTable& strings, std::chrono::milliseconds timeout);
    void dismiss();

    QPixmap m_background;
    QString m_version;
    QTimer m_timer;
    bool m_dismissed = false;
};

}  // namespace orvento::gui
