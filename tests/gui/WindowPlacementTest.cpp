#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QTest>
#include <ostream>

#include "core/StringTable.h"
#include "gui/MainWindow.h"
#include "gui/MonitorSubWindow.h"
#include "gui/WindowPlacement.h"
#include "platform/QtMessageLoop.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsKeys.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
QT_END_NAMESPACE

namespace orvento::gui {
namespace {

// A laptop screen of 1366 x 768 at scale 1, and at scale 2 (half as many logical pixels), each
// with a panel of 32 logical pixels at the bottom.
const QRect kScale1{0, 0, 1366, 736};
const QRect kScale2{0, 0, 683, 352};

// The window with its frame lies inside the area.
bool framedInside(const QRect& area, const QRect& window) {
    return area.contains(window.marginsAdded(kFrameAllowance));
}

TEST(WindowPlacement, FirstPlacementIsCentredAndFitsTheScreen) {
    struct Case {
        const char* name;
        QRect available;
        QSize preferred;
        QRect expected;
    };
    const Case cases[] = {
        // (1366 - 916) / 2 = 225, (736 - 680) / 2 = 28: the frame's corner; the window is inside.
        {"room to spare", kScale1, {900, 640}, {233, 60, 900, 640}},
        {"scale 2: shrunk to the room", kScale2, {900, 640}, {8, 32, 667, 312}},
        {"second screen to the right",
         kScale1.translated(1366, 0),
         {900, 640},
         {1366 + 233, 60, 900, 640}},
        {"small window", kScale2, {300, 200}, {8 + 183, 32 + 56, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = centredPlacement(c.available, c.preferred);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(framedInside(c.available, placed));
    }
}

// A window whose minimum is larger than the room keeps its minimum and its title bar on the screen.
TEST(WindowPlacement, MinimumWinsOverTheRoomButTheTitleBarStaysOnTheScreen) {
    const QRect placed = centredPlacement(kScale2, {900, 640}, {700, 400});
    EXPECT_EQ(placed, QRect(8, 32, 700, 400));
}

TEST(WindowPlacement, StoredPlacementIsBroughtOntoTheScreen) {
    struct Case {
        const char* name;
        QRect stored;
        QRect expected;
    };
    const Case cases[] = {
        {"fits: unchanged", {100, 80, 900, 600}, {100, 80, 900, 600}},
        {"title bar above the screen", {0, 0, 900, 600}, {8, 32, 900, 600}},
        {"off to the right and below", {1200, 700, 900, 600}, {458, 128, 900, 600}},
        {"saved on a larger screen", {50, 50, 1900, 1000}, {8, 32, 1350, 696}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = fittedPlacement(kScale1, c.stored);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(framedInside(kScale1, placed));
    }
}

// The main window on the test screen: centred at its preferred size on the first run, where it was
// on later runs.
TEST(WindowPlacement, MainWindowFirstRunAndLaterRuns) {
    settings::MemorySettingsStore store;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    placeTopLevel(store, settings::kMainFrameWindow, window, {500, 300});
    EXPECT_EQ(window.geometry(), centredPlacement(available, {500, 300}));
    EXPECT_FALSE(hasStoredPlacement(store, settings::kMainFrameWindow));

    window.setGeometry(60, 70, 400, 250);
    ASSERT_TRUE(savePlacement(store, settings::kMainFrameWindow, window));
    EXPECT_TRUE(hasStoredPlacement(store, settings::kMainFrameWindow));
    QWidget again;
    placeTopLevel(store, settings::kMainFrameWindow, again, {500, 300});
    EXPECT_EQ(again.geometry(), QRect(60, 70, 400, 250));
}

// The monitoring windows open cascaded inside the work area when nothing is stored for them, and
// where they were when something is.
TEST(WindowPlacement, MonitoringWindowsCascade) {
    platform::QtMessageLoop loop;
    settings::MemorySettingsStore store;
    QMdiArea area;
    area.resize(800, 560);
    area.show();
    std::vector<MonitorSubWindow*> windows;
    for (int i = 0; i < 4; ++i) {
        auto* w = new MonitorSubWindow(loop, QStringLiteral("W%1").arg(i),
                                       "Wnd" + std::to_string(i), store, i);
        area.addSubWindow(w);
        windows.push_back(w);
    }
    for (MonitorSubWindow* w : windows)
        w->restorePlacement();
    const int step = windows[1]->geometry().left() - windows[0]->geometry().left();
    EXPECT_GT(step, 0);
    for (int i = 0; i < 4; ++i) {
        const QRect g = windows[static_cast<std::size_t>(i)]->geometry();
        EXPECT_EQ(g.topLeft(), QPoint(i * step, i * step)) << i;
        EXPECT_EQ(g.size(), MonitorSubWindow::kDefaultSize) << i;
        EXPECT_FALSE(windows[static_cast<std::size_t>(i)]->isVisible());
    }

    windows[2]->setGeometry(300, 200, 400, 250);
    windows[2]->savePlacement();
    windows[2]->setGeometry(0, 0, 100, 100);
    windows[2]->restorePlacement();
    EXPECT_EQ(windows[2]->geometry(), QRect(300, 200, 400, 250));

    // A work area too small for the stored place: the window moves (and shrinks) into it.
    area.resize(500, 300);
    QTest::qWait(0);
    windows[2]->restorePlacement();
    const QRect inside(QPoint(0, 0), area.viewport()->size());
    EXPECT_TRUE(inside.contains(windows[2]->geometry())) << windows[2]->geometry().x();
}

}  // namespace
}  // namespace orvento::gui
