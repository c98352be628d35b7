/*
 * Checks the connection progress dialog model on a test message loop: showing it, its 100 ms timer
 * advancing the bar, close taking effect only when its posted message is handled, and cancel
 * notifying the main window and the handler. A fake view writes every call the dialog makes on its
 * widget into a ViewLog that outlives the widget, and the factory also captures the dialog it
 * served. The first fixture drives the dialog alone. ConnectProgressWithHandler builds a
 * CCommHandler whose services create an IdleDriver and the dialog, so Connect, Cancel and driver
 * events can be traced through both. Time moves only through loop.advance, and posted messages
 * wait until the test runs the loop.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../link/LinkTestWindows.h"
#include "app/ConnectProgressDlg.h"
#include "core/MessageWindow.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "link/CommHandler.h"
#include "link/LinkEvents.h"

namespace orvento::app {
namespace {

using namespace std::chrono_literals;

// What the dialog did to its widget, kept beyond the widget's life.
struct ViewLog {
    // Counts of widgets made, opened and destroyed; they only grow, so tests compare running
    // totals across several show, close and cancel cycles.
    int made = 0;
    int opens = 0;
    int destroys = 0;
    // Every position the dialog pushed to the widget, in order; it stays empty while the bar has
    // not moved.
    std::vector<int> positions;
    // Set by the factory to the dialog the widget was made for, which is how the handler tests
    // reach the dialog that CCommHandler creates for itself.
    CConnectProgressDlg* dialog = nullptr;
};

// Records each View call in the shared log instead of drawing anything; construction counts as
// made, so tests can tell how many widgets the dialog built.
class FakeView final : public CConnectProgressDlg::View {
public:
    explicit FakeView(ViewLog& log) : m_log(log) { ++m_log.made; }
    void open() override { ++m_log.opens; }
    void setPosition(int position) override { m_log.positions.push_back(position); }
    void destroy() override { ++m_log.destroys; }

private:
    // A reference, so the log must outlive every FakeView; each fixture declares its log before
    // the dialog or handler, so the widget goes first on teardown.
    ViewLog& m_log;
};

// The lambda captures the log by reference, so the factory must not outlive it; each call records
// the dialog and hands back a new FakeView.
CConnectProgressDlg::ViewFactory fakeViews(ViewLog& log) {
    return [&log](CConnectProgressDlg& dialog) {
        log.dialog = &dialog;
        return std::make_unique<FakeView>(log);
    };
}

using link::test::EventWindow;

// Turns the event enums into the ints EventWindow records, so expected event lists can be written
// as vectors of int.
constexpr int code(link::LinkEvent e) {
    return static_cast<int>(e);
}
constexpr int code(link::DriverEvent e) {
    return static_cast<int>(e);
}

// Members build in declaration order: the loop, the two windows that receive the dialog's
// notifications, the log, and last the dialog, which therefore is destroyed first.
class ConnectProgressDlgTest : public ::testing::Test {
protected:
    core::TestLoop loop;
    EventWindow main{loop};
    EventWindow handler{loop};
    ViewLog view;
    CConnectProgressDlg dialog{loop, main.handle(), handler.handle(), fakeViews(view)};
};

// The widget is made lazily on the first show and opened once; the bar starts at 0 with no
// setPosition call yet.
TEST_F(ConnectProgressDlgTest, ShowOpensTheWidgetOnceAtZero) {
    EXPECT_FALSE(dialog.isShowing());
    EXPECT_EQ(view.made, 0);  // no widget before the dialog is first shown
    dialog.show();
    EXPECT_TRUE(dialog.isShowing());
    EXPECT_FALSE(dialog.cancelled());
    EXPECT_EQ(view.made, 1);
    EXPECT_EQ(view.opens, 1);
    EXPECT_EQ(view.dialog, &dialog);
    EXPECT_EQ(dialog.position(), 0);
    EXPECT_TRUE(view.positions.empty());
}

// The bar's position after a time on the dialog's 100 ms timer: ten steps a second for four
// seconds, then half as fast in each further four seconds, never beyond 100.
struct PositionAt {
    std::chrono::milliseconds elapsed;
    int position;
};

class ConnectProgressSpeed : public ConnectProgressDlgTest,
                             public ::testing::WithParamInterface<PositionAt> {};

TEST_P(ConnectProgressSpeed, PositionAfterElapsedTime) {
    dialog.show();
    loop.advance(GetParam().elapsed);
    EXPECT_EQ(dialog.position(), GetParam().position);
    EXPECT_TRUE(dialog.isShowing());
    // At position 0 nothing has been pushed, so the widget checks apply only once the bar has
    // moved.
    if (GetParam().position > 0) {
        // The widget saw every step, one at a time.
        ASSERT_FALSE(view.positions.empty());
        EXPECT_EQ(view.positions.back(), GetParam().position);
        // One setPosition call per step, so the call count equals the final position.
        EXPECT_EQ(view.positions.size(), static_cast<std::size_t>(GetParam().position));
    }
}

// Traced: four seconds at one step per tick give 40; the next four seconds step every second tick
// and add 20 (60 at 8 s), then 10 (70 at 12 s), then 5 (75 at 16 s). That is why 4100 ms still
// reads 40 and 4200 ms reads 41. By 104 s the bar has reached its cap of 100.
INSTANTIATE_TEST_SUITE_P(Timeline, ConnectProgressSpeed,
                         ::testing::Values(PositionAt{99ms, 0}, PositionAt{100ms, 1},
                                           PositionAt{1s, 10}, PositionAt{3900ms, 39},
                                           PositionAt{4s, 40}, PositionAt{4100ms, 40},
                                           PositionAt{4200ms, 41}, PositionAt{8s, 60},
                                           PositionAt{12s, 70}, PositionAt{16s, 75},
                                           PositionAt{20s, 78}, PositionAt{24s, 80},
                                           PositionAt{28s, 81}, PositionAt{104s, 100},
                                           // A connection left hanging for ten minutes: the bar
                                           // stays full and the slowing down does not overflow.
                                           PositionAt{600s, 100}));

// close only posts a message; the dialog keeps showing and the widget lives until the loop
// delivers it.
TEST_F(ConnectProgressDlgTest, CloseTakesEffectWhenItsMessageArrives) {
    dialog.show();
    loop.advance(1s);
    dialog.close();
    EXPECT_TRUE(dialog.isShowing());  // only posted so far
    EXPECT_EQ(view.destroys, 0);
    loop.runUntilIdle();
    EXPECT_FALSE(dialog.isShowing());
    EXPECT_EQ(view.destroys, 1);
    EXPECT_FALSE(dialog.cancelled());
    // The timer has stopped: the position stays.
    loop.advance(2s);
    EXPECT_EQ(dialog.position(), 10);
    // Unlike cancel, a plain close notifies neither the main window nor the handler.
    EXPECT_TRUE(main.events.empty());
    EXPECT_TRUE(handler.events.empty());
}

TEST_F(ConnectProgressDlgTest, CloseMessageFromElsewhereClosesTheDialog) {
    dialog.show();
    // Posting the close message directly, as another window could, takes the same path as close().
    dialog.post(core::Message(core::WM_CLOSE_PROGRESS));
    loop.runUntilIdle();
    EXPECT_FALSE(dialog.isShowing());
    EXPECT_EQ(view.destroys, 1);
    // A second close finds nothing to destroy.
    dialog.close();
    loop.runUntilIdle();
    EXPECT_EQ(view.destroys, 1);
}

// The close posted for the first showing arrives after the second show and must be ignored. The
// dialog keeps running and reaches 10 at 1 s, and only a close issued after the latest show takes
// effect.
TEST_F(ConnectProgressDlgTest, StaleCloseDoesNotCloseTheDialogShownAfterIt) {
    dialog.show();
    dialog.close();
    dialog.show();  // a new connection before the close was delivered
    loop.runUntilIdle();
    EXPECT_TRUE(dialog.isShowing());
    loop.advance(1s);
    EXPECT_EQ(dialog.position(), 10);
    dialog.close();
    loop.runUntilIdle();
    EXPECT_FALSE(dialog.isShowing());
}

// Unlike close, cancel acts at once: cancelled() and the widget's destruction are visible before
// the loop runs. The notifications (Cancelled to the main window, Failed to the handler) are
// posted and arrive on runUntilIdle. The timer stops too, so the 5 steps from 500 ms stay.
TEST_F(ConnectProgressDlgTest, CancelTellsMainWindowAndHandlerAndCloses) {
    dialog.show();
    loop.advance(500ms);
    dialog.cancel();
    EXPECT_TRUE(dialog.cancelled());
    EXPECT_FALSE(dialog.isShowing());
    EXPECT_EQ(view.destroys, 1);
    loop.runUntilIdle();
    EXPECT_EQ(main.events, (std::vector<int>{code(link::LinkEvent::Cancelled)}));
    EXPECT_EQ(handler.events, (std::vector<int>{code(link::DriverEvent::Failed)}));
    loop.advance(1s);
    EXPECT_EQ(dialog.position(), 5);
}

// Cancel acts only on a dialog that is showing and not yet cancelled. Of the four calls, only the
// one after the second show sends events. The two destroys come from that cancel and from the
// earlier close.
TEST_F(ConnectProgressDlgTest, CancelDoesNothingWhenNotShowing) {
    dialog.cancel();  // never shown
    dialog.show();
    dialog.close();
    loop.runUntilIdle();
    dialog.cancel();  // already closed
    dialog.show();
    dialog.cancel();
    dialog.cancel();  // already cancelled
    loop.runUntilIdle();
    EXPECT_EQ(main.events, (std::vector<int>{code(link::LinkEvent::Cancelled)}));
    EXPECT_EQ(handler.events, (std::vector<int>{code(link::DriverEvent::Failed)}));
    EXPECT_EQ(view.destroys, 2);
}

// Showing after a cancel reuses the same widget, clears cancelled and the position, and restarts
// the speed schedule at ten steps a second.
TEST_F(ConnectProgressDlgTest, ShowingAgainStartsAfresh) {
    dialog.show();
    loop.advance(5s);
    dialog.cancel();
    dialog.show();
    EXPECT_FALSE(dialog.cancelled());
    EXPECT_EQ(dialog.position(), 0);
    EXPECT_EQ(view.made, 1);  // the same widget side, opened again
    EXPECT_EQ(view.opens, 2);
    // The bar runs at full speed again.
    loop.advance(4s);
    EXPECT_EQ(dialog.position(), 40);

    // Shown while showing: the old dialog window goes, a new one opens at 0.
    dialog.show();
    // Showing while already showing destroys and reopens, so destroys rises from the cancel's 1 to
    // 2 and opens from 2 to 3.
    EXPECT_EQ(view.destroys, 2);
    EXPECT_EQ(view.opens, 3);
    EXPECT_EQ(dialog.position(), 0);
    loop.advance(1s);
    EXPECT_EQ(dialog.position(), 10);
}

TEST_F(ConnectProgressDlgTest, DestroyingTheModelWhileShowingDestroysTheDialogWindow) {
    auto temporary = std::make_unique<CConnectProgressDlg>(loop, main.handle(), handler.handle(),
                                                           fakeViews(view));
    temporary->show();
    // The dialog's destructor destroys the widget that is still open.
    temporary.reset();
    EXPECT_EQ(view.destroys, 1);
    loop.advance(1s);  // its timer went with it
}

// An empty ViewFactory gives a dialog with no widget; timing, position and cancel notifications
// behave as they do with one.
TEST(ConnectProgressWithoutWidget, RunsWithoutAViewFactory) {
    core::TestLoop loop;
    EventWindow main{loop};
    EventWindow handler{loop};
    CConnectProgressDlg dialog{loop, main.handle(), handler.handle(), {}};
    dialog.show();
    loop.advance(4s);
    EXPECT_EQ(dialog.position(), 40);
    dialog.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(main.events, (std::vector<int>{code(link::LinkEvent::Cancelled)}));
}

// --- With the handler ----------------------------------------------------------------------

struct DriverLog {
    // Counts driver lifetimes and Stop calls, so tests can check that the handler stopped and
    // released the driver.
    int created = 0;
    int destroyed = 0;
    int stops = 0;
};

// A driver that does nothing unless told: the test plays the link.
class IdleDriver final : public link::CCommDriver {
public:
    IdleDriver(core::MessageLoop& loop, DriverLog& log) : CCommDriver(loop), m_log(log) {
        ++m_log.created;
    }
    ~IdleDriver() override { ++m_log.destroyed; }
    // Only records the call: the driver never reports anything by itself, so every driver event in
    // these tests is posted by the test.
    void Stop() override { ++m_log.stops; }

private:
    DriverLog& m_log;
};

struct NoPrompt final : core::Prompt {
    // Answers Ok to every prompt without showing anything.
    core::PromptAnswer ask(std::string_view, core::PromptButtons, core::PromptIcon) override {
        return core::PromptAnswer::Ok;
    }
};

class ConnectProgressWithHandler : public ::testing::Test {
protected:
    // The services make an IdleDriver, or none while driverAvailable is false, and a
    // CConnectProgressDlg aimed at the handler's window with fake views. The constructor then
    // drains the loop and clears what the main window received while the handler started, so each
    // test sees only its own events.
    ConnectProgressWithHandler() {
        commHandler = std::make_unique<link::CCommHandler>(
            loop, main.handle(),
            link::CCommHandler::Services{
                prompt, strings,
                [this](core::MessageLoop& l, bool) -> std::unique_ptr<link::CCommDriver> {
                    if (!driverAvailable) return nullptr;
                    return std::make_unique<IdleDriver>(l, drivers);
                },
                [this](link::CCommHandler& h) {
                    return std::make_unique<CConnectProgressDlg>(loop, main.handle(), h.handle(),
                                                                 fakeViews(view));
                }});
        loop.runUntilIdle();
        main.events.clear();
    }

    core::TestLoop loop;
    EventWindow main{loop};
    NoPrompt prompt;
    core::StringTable strings;
    DriverLog drivers;
    ViewLog view;
    bool driverAvailable = true;
    std::unique_ptr<link::CCommHandler> commHandler;
};

// The dialog's cancel posts Cancelled to the main window and Failed to the handler. The expected
// results show the handler then stopping and destroying the driver, reporting ConnectionFailed and
// ending Disconnected.
TEST_F(ConnectProgressWithHandler, CancelAbandonsTheConnection) {
    commHandler->Connect(link::ConnectionKind::Local, "1");
    ASSERT_NE(view.dialog, nullptr);
    EXPECT_TRUE(view.dialog->isShowing());
    EXPECT_EQ(view.opens, 1);
    loop.advance(2s);
    // Two seconds at ten steps a second.
    EXPECT_EQ(view.dialog->position(), 20);

    view.dialog->cancel();
    loop.runUntilIdle();
    EXPECT_EQ(main.events,
              (std::vector<int>{code(link::LinkEvent::Connecting), code(link::LinkEvent::Cancelled),
                                code(link::LinkEvent::ConnectionFailed)}));
    EXPECT_EQ(drivers.stops, 1);
    EXPECT_EQ(drivers.destroyed, 1);
    EXPECT_EQ(commHandler->driver(), nullptr);
    EXPECT_EQ(commHandler->linkState(), link::LinkState::Disconnected);
    EXPECT_EQ(view.destroys, 1);  // closed once, by the Cancel itself

    // The next connection shows the same dialog afresh.
    commHandler->Connect(link::ConnectionKind::Local, "1");
    EXPECT_TRUE(view.dialog->isShowing());
    EXPECT_FALSE(view.dialog->cancelled());
    EXPECT_EQ(view.dialog->position(), 0);
    EXPECT_EQ(view.opens, 2);
}

TEST_F(ConnectProgressWithHandler, OpenedLinkClosesTheDialog) {
    commHandler->Connect(link::ConnectionKind::Local, "1");
    loop.advance(1s);
    ASSERT_NE(commHandler->driver(), nullptr);
    // Posting DriverEvent::Opened to the handler plays the driver reporting an open link.
    commHandler->post(core::Message(core::WM_LMU_LINK_EVENT,
                                    static_cast<core::WParam>(link::DriverEvent::Opened)));
    loop.runUntilIdle();
    // The handler closes the dialog and moves to Connected; the timer stopped with the close, so
    // the position stays at 10 after another second.
    EXPECT_FALSE(view.dialog->isShowing());
    EXPECT_FALSE(view.dialog->cancelled());
    EXPECT_EQ(view.destroys, 1);
    EXPECT_EQ(commHandler->linkState(), link::LinkState::Connected);
    loop.advance(1s);
    EXPECT_EQ(view.dialog->position(), 10);
    // Too late to cancel: the Cancel button is gone with the dialog.
    view.dialog->cancel();
    loop.runUntilIdle();
    EXPECT_EQ(commHandler->linkState(), link::LinkState::Connected);
    EXPECT_EQ(drivers.destroyed, 0);
}

// With no driver, the handler opens the dialog and closes it at once: one open, one destroy, and
// the main window sees Connecting then ConnectionFailed.
TEST_F(ConnectProgressWithHandler, NoDriverClosesTheDialogAtOnce) {
    driverAvailable = false;
    commHandler->Connect(link::ConnectionKind::Remote, "unit.example:1");
    loop.runUntilIdle();
    ASSERT_NE(view.dialog, nullptr);
    EXPECT_EQ(view.opens, 1);
    EXPECT_FALSE(view.dialog->isShowing());
    EXPECT_EQ(view.destroys, 1);
    EXPECT_EQ(main.events, (std::vector<int>{code(link::LinkEvent::Connecting),
                                             code(link::LinkEvent::ConnectionFailed)}));
}

}  // namespace
}  // namespace orvento::app
