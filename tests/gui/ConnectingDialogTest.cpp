/*
 * Tests the Connecting dialog that CConnectProgressDlg opens through the factory from
 * connectingDialogs. The dialog is modeless, under the widget the factory's callback returns, and
 * its bar follows the test loop's clock. Cancel or Escape cancels the connection, which posts
 * Cancelled to the main window and Failed to the handler. Closing the model, showing it again or
 * destroying it removes the dialog, but the removal is deferred, so tests call settle before they
 * count dialogs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <vector>

#include "../link/LinkTestWindows.h"
#include "app/ConnectProgressDlg.h"
#include "core/MessageWindow.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "gui/ConnectingDialog.h"
#include "link/LinkEvents.h"

namespace orvento::gui {
namespace {

using namespace std::chrono_literals;

using link::test::EventWindow;

// The Connecting dialogs that exist now, shown or not.
std::vector<ConnectingDialog*> dialogs() {
    std::vector<ConnectingDialog*> found;
    // Dialogs are windows, so they are listed here even when they have a parent.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ConnectingDialog*>(w)) found.push_back(d);
    return found;
}

// Lets deferred deletions happen.
void settle() {
    // processEvents alone does not deliver DeferredDelete events, so they are sent first; without
    // this, deleted dialogs would still be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

class ConnectingDialogTest : public ::testing::Test {
protected:
    // Settles once more so that a dialog deleted late does not carry over into the next test.
    ~ConnectingDialogTest() override { settle(); }

    core::TestLoop loop;
    EventWindow main{loop};
    EventWindow handler{loop};
    QWidget parent;
    // Declared after parent, so the model, and the dialog it takes along, is destroyed before the
    // parent widget.
    app::CConnectProgressDlg model{loop, main.handle(), handler.handle(),
                                   connectingDialogs([this] { return &parent; })};
};

TEST_F(ConnectingDialogTest, OpensModelessWithTheBarAtZeroAndCancelEnabled) {
    EXPECT_TRUE(dialogs().empty());
    model.show();
    ASSERT_EQ(dialogs().size(), 1u);
    ConnectingDialog* dialog = dialogs().front();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Connecting");
    EXPECT_EQ(dialog->parentWidget(), &parent);
    EXPECT_EQ(dialog->progressBar()->minimum(), 0);
    EXPECT_EQ(dialog->progressBar()->maximum(), 100);
    EXPECT_EQ(dialog->progressBar()->value(), 0);
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());

    // Four seconds of loop time put the bar at 40.
    loop.advance(4s);
    EXPECT_EQ(dialog->progressBar()->value(), 40);
}

TEST_F(ConnectingDialogTest, CloseDestroysTheDialogWindow) {
    model.show();
    model.close();
    // Closing posts nothing to the main window; runUntilIdle delivers anything queued before that
    // is checked.
    loop.runUntilIdle();
    settle();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_TRUE(main.events.empty());
}

TEST_F(ConnectingDialogTest, CancelButtonCancelsTheConnection) {
    model.show();
    ASSERT_EQ(dialogs().size(), 1u);
    QTest::mouseClick(dialogs().front()->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(model.cancelled());
    EXPECT_FALSE(model.isShowing());
    settle();
    EXPECT_TRUE(dialogs().empty());
    // The link events are posted, so they only arrive once the loop runs.
    loop.runUntilIdle();
    EXPECT_EQ(main.events, (std::vector<int>{static_cast<int>(link::LinkEvent::Cancelled)}));
    EXPECT_EQ(handler.events, (std::vector<int>{static_cast<int>(link::DriverEvent::Failed)}));
}

TEST_F(ConnectingDialogTest, EscapeCancelsLikeTheButton) {
    model.show();
    ASSERT_EQ(dialogs().size(), 1u);
    QTest::keyClick(dialogs().front(), Qt::Key_Escape);
    EXPECT_TRUE(model.cancelled());
    settle();
    EXPECT_TRUE(dialogs().empty());
    loop.runUntilIdle();
    EXPECT_EQ(main.events, (std::vector<int>{static_cast<int>(link::LinkEvent::Cancelled)}));
}

TEST_F(ConnectingDialogTest, ShowingAgainMakesAFreshDialog) {
    model.show();
    loop.advance(2s);
    model.show();
    settle();
    ASSERT_EQ(dialogs().size(), 1u);
    // The second show replaces the first dialog, so the bar is back at 0 although 2 s had passed.
    EXPECT_EQ(dialogs().front()->progressBar()->value(), 0);
    EXPECT_TRUE(dialogs().front()->isVisible());
}

TEST_F(ConnectingDialogTest, ModelDestroyedWhileShowingTakesTheDialogAlong) {
    auto temporary = std::make_unique<app::CConnectProgressDlg>(
        loop, main.handle(), handler.handle(), connectingDialogs([] { return nullptr; }));
    temporary->show();
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs().front()->parentWidget(), nullptr);
    temporary.reset();
    settle();
    EXPECT_TRUE(dialogs().empty());
}

}  // namespace
}  // namespace orvento::gui
