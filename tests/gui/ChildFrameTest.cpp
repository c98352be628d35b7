/*
 * Checks CChildFrame::open, which adds a visible MDI subwindow holding a CChildView to a QMdiArea
 * and titles it with a number counted per area. Numbers keep rising after a window closes, and
 * each area starts its own count at 1.
 */
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include "gui/ChildFrame.h"

namespace orvento::gui {
namespace {

TEST(ChildFrame, NewWindowsAreNumberedLikeNewDocuments) {
    QMdiArea area;
    area.resize(600, 400);
    area.show();
    QMdiSubWindow* first = CChildFrame::open(area);
    QMdiSubWindow* second = CChildFrame::open(area);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->windowTitle(), "Orvento1");
    EXPECT_EQ(second->windowTitle(), "Orvento2");
    EXPECT_EQ(area.subWindowList().size(), 2);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());

    // Numbers are not reused when a window closes.
    QPointer<QMdiSubWindow> closed = first;
    first->close();
    // Running the pending events lets the closed subwindow be deleted before the QPointer is
    // checked.
    QTest::qWait(0);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(CChildFrame::open(area)->windowTitle(), "Orvento3");
}

TEST(ChildFrame, HoldsAnEmptyWhiteView) {
    QMdiArea area;
    area.resize(600, 400);
    area.show();
    QMdiSubWindow* frame = CChildFrame::open(area);
    auto* view = qobject_cast<CChildView*>(frame->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->children().isEmpty());
    view->resize(40, 30);
    // The view is painted offscreen at 40 by 30; two opposite corners must be white, and it has no
    // child widgets.
    const QImage image = view->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(image.width() - 1, image.height() - 1)), QColor(Qt::white));
}

TEST(ChildFrame, EachAreaCountsItsOwnWindows) {
    QMdiArea one;
    QMdiArea two;
    CChildFrame::open(one);
    EXPECT_EQ(CChildFrame::open(two)->windowTitle(), "Orvento1");
}

}  // namespace
}  // namespace orvento::gui
