#include "gui/SplashWnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "gui/VersionPicture.h"

namespace orvento::gui {

namespace {

// The one splash window of the program, while it exists.
QPointer<CSplashWnd> g_splash;

bool closesSplash(const QEvent& event) {
    switch (event.type()) {
        // A key that triggers a shortcut or menu mnemonic (Alt+R) arrives only as an override.
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick: {
            const auto button = static_cast<const QMouseEvent&>(event).button();
            return button == Qt::LeftButton || button == Qt::RightButton ||
                   button == Qt::MiddleButton;
        }
        default:
            return false;
    }
}

}  // namespace

CSplashWnd::CSplashWnd(const core::StringTable& strings, std::chrono::milliseconds timeout)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_background(versionPictureBackground()),
      m_version(QString::fromStdString(strings.text(core::strings::kVersion))) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The main window keeps the keyboard: its shortcuts work while the splash is up.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kVersionPictureSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_timer.setSingleShot(true);
    m_timer.setInterval(timeout);
    connect(&m_timer, &QTimer::timeout, this, &CSplashWnd::dismiss);
}

CSplashWnd::~CSplashWnd() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

void CSplashWnd::showSplash(const core::StringTable& strings, std::chrono::milliseconds timeout) {
    if (isShowing()) return;
    auto* splash = new CSplashWnd(strings, timeout);
    g_splash = splash;
    qApp->installEventFilter(splash);
    splash->show();
    splash->m_timer.start();
    // The main window is created next without returning to the event loop: paint now.
    splash->repaint();
}

bool CSplashWnd::isShowing() {
    return g_splash && !g_splash->m_dismissed && g_splash->isVisible();
}

void CSplashWnd::raiseSplash() {
    if (isShowing()) g_splash->raise();
}

void CSplashWnd::hideSplash() {
    if (g_splash) g_splash->dismiss();
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event) {
    if (event != nullptr && closesSplash(*event)) dismiss();
    return QWidget::eventFilter(watched, event);
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawVersionPicture(painter, m_background, m_version);
}

void CSplashWnd::dismiss() {
    if (m_dismissed) return;
    m_dismissed = true;
    qApp->removeEventFilter(this);
    m_timer.stop();
    close();  // deletes the window later (WA_DeleteOnClose)
}

}  // namespace orvento::gui
