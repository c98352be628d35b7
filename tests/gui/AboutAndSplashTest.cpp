#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <chrono>

#include "DialogTestSupport.h"
#include "core/StringTable.h"
#include "gui/AboutDlg.h"
#include "gui/SplashWnd.h"
#include "gui/VersionPicture.h"

namespace orvento::gui {
namespace {

using namespace std::chrono_literals;

// The picture as drawVersionPicture makes it, to compare the windows with.
QImage expectedPicture(const QString& version, const QString& stamp) {
    QImage picture(kVersionPictureSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    drawVersionPicture(painter, versionPictureBackground(), version, stamp);
    painter.end();
    return picture;
}

QImage grabbed(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(AboutDlg, ShowsThePictureWithVersionAndBuildStamp) {
    core::StringTable strings;
    strings.replace(core::strings::kVersion, "Version 9.1 test");
    CAboutDlg dialog(strings);
    dialog.open();
    EXPECT_EQ(dialog.windowTitle(), "About Orvento");
    const auto buttons = dialog.findChild<QDialogButtonBox*>()->buttons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(test::dialogButton(dialog, QDialogButtonBox::Ok), buttons.front());

    auto* picture = dialog.findChild<QWidget*>(QStringLiteral("aboutPicture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(QPoint(0, 0), kVersionPictureSize));
    EXPECT_EQ(grabbed(*picture), expectedPicture("Version 9.1 test", buildStamp()));

    QTest::mouseClick(buttons.front(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Each test starts without a splash window and leaves none behind.
class SplashWndTest : public ::testing::Test {
protected:
    SplashWndTest() { m_other.resize(200, 100); }
    ~SplashWndTest() override {
        CSplashWnd::hideSplash();
        QTest::qWait(0);
    }
    void SetUp() override {
        m_other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_other));
        ASSERT_FALSE(CSplashWnd::isShowing());
    }
    static CSplashWnd* splashWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<CSplashWnd*>(w)) return splash;
        return nullptr;
    }
    static int splashWindows() {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CSplashWnd*>(w) != nullptr) ++count;
        return count;
    }

    core::StringTable m_strings;
    QWidget m_other;  // another window of the program
};

TEST_F(SplashWndTest, BorderlessPictureCentredOnTheScreen) {
    CSplashWnd::showSplash(m_strings, 10s);
    EXPECT_TRUE(CSplashWnd::isShowing());
    CSplashWnd* splash = splashWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::SplashScreen));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash->size(), kVersionPictureSize);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((splash->geometry().center() - screen.center()).manhattanLength(), 1);
    EXPECT_EQ(grabbed(*splash), expectedPicture("Version 4.5", {}));
}

TEST_F(SplashWndTest, ShownOnceWhileShowing) {
    CSplashWnd::showSplash(m_strings, 10s);
    CSplashWnd::showSplash(m_strings, 10s);
    EXPECT_EQ(splashWindows(), 1);
}

TEST_F(SplashWndTest, ClosesAfterTwoSeconds) {
    CSplashWnd::showSplash(m_strings);
    QTest::qWait(1800);
    EXPECT_TRUE(CSplashWnd::isShowing());
    EXPECT_TRUE(QTest::qWaitFor([] { return !CSplashWnd::isShowing(); }, 5000));
    // The window is gone, not just hidden; a new one can be shown.
    EXPECT_TRUE(QTest::qWaitFor([] { return splashWindows() == 0; }, 1000));
    CSplashWnd::showSplash(m_strings, 50ms);
    EXPECT_TRUE(CSplashWnd::isShowing());
    EXPECT_TRUE(QTest::qWaitFor([] { return !CSplashWnd::isShowing(); }, 5000));
}

// A window that counts the presses it gets.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST_F(SplashWndTest, MouseButtonsOnAnotherWindowCloseIt) {
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        PressCounter other;
        other.resize(100, 100);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        CSplashWnd::showSplash(m_strings, 10s);
        ASSERT_TRUE(CSplashWnd::isShowing());
        QTest::mousePress(&other, button);
        EXPECT_FALSE(CSplashWnd::isShowing()) << button;
        // The press still reaches the window it was meant for.
        EXPECT_EQ(other.presses, 1) << button;
        QTest::mouseRelease(&other, button);
        QTest::qWait(0);
    }
}

TEST_F(SplashWndTest, PressOnAWindowFrameClosesIt) {
    CSplashWnd::showSplash(m_strings, 10s);
    QMouseEvent frame(QEvent::NonClientAreaMouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m_other, &frame);
    EXPECT_FALSE(CSplashWnd::isShowing());
}

TEST_F(SplashWndTest, MovesReleasesAndOtherButtonsLeaveItOpen) {
    CSplashWnd::showSplash(m_strings, 10s);
    QTest::mouseMove(&m_other, QPoint(20, 20));
    QTest::mouseRelease(&m_other, Qt::LeftButton);
    QTest::mousePress(&m_other, Qt::BackButton);
    QTest::keyRelease(&m_other, Qt::Key_A);
    EXPECT_TRUE(CSplashWnd::isShowing());
}

TEST_F(SplashWndTest, KeyPressClosesIt) {
    CSplashWnd::showSplash(m_strings, 10s);
    QTest::keyPress(&m_other, Qt::Key_A);
    EXPECT_FALSE(CSplashWnd::isShowing());
}

// A key bound to a shortcut (F10, a menu's Alt+letter) reaches the program only as a shortcut:
// it closes the splash window as well, and still triggers its command. (Alt+letter would close it
// already with the Alt key's own press.)
TEST_F(SplashWndTest, KeyOfAShortcutClosesItAndStillWorks) {
    QAction action(&m_other);
    action.setShortcut(QKeySequence(Qt::Key_F10));
    m_other.addAction(&action);
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });

    CSplashWnd::showSplash(m_strings, 10s);
    // As in the program, the main window is the active one while the splash is up.
    m_other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_other));
    QTest::keyClick(&m_other, Qt::Key_F10);
    EXPECT_FALSE(CSplashWnd::isShowing());
    EXPECT_EQ(triggered, 1);

    // Alt+letter, as for a menu.
    CSplashWnd::showSplash(m_strings, 10s);
    m_other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_other));
    QTest::keyClick(&m_other, Qt::Key_R, Qt::AltModifier);
    EXPECT_FALSE(CSplashWnd::isShowing());
}

TEST_F(SplashWndTest, ClosedSplashNoLongerWatchesTheProgram) {
    CSplashWnd::showSplash(m_strings, 10s);
    CSplashWnd::hideSplash();
    EXPECT_FALSE(CSplashWnd::isShowing());
    EXPECT_TRUE(QTest::qWaitFor([] { return splashWindows() == 0; }, 1000));
    // Events after the window is gone go nowhere near it.
    QTest::keyPress(&m_other, Qt::Key_A);
    QTest::mousePress(&m_other, Qt::LeftButton);
    EXPECT_FALSE(CSplashWnd::isShowing());
}

}  // namespace
}  // namespace orvento::gui
