#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <memory>
#include <thread>

#include "gui/QtBusyCursor.h"

namespace orvento::gui {
namespace {

// The shape of the override cursor on top, or nothing.
std::optional<Qt::CursorShape> shown() {
    QCoreApplication::processEvents();
    if (const QCursor* c = QApplication::overrideCursor()) return c->shape();
    return std::nullopt;
}

TEST(QtBusyCursorTest, CursorsFromAWorkerAreShownOnTheGuiThreadInOrder) {
    QtBusyCursor busy;
    std::thread worker([&] {
        busy.begin(core::BusyKind::Wait);
        busy.begin(core::BusyKind::Background);
    });
    worker.join();
    EXPECT_EQ(shown(), Qt::BusyCursor);
    EXPECT_EQ(busy.depth(), 2);
    busy.end();
    EXPECT_EQ(shown(), Qt::WaitCursor);
    busy.end();
    EXPECT_EQ(shown(), std::nullopt);
    busy.end();  // one end too many changes nothing
    EXPECT_EQ(shown(), std::nullopt);
    EXPECT_EQ(busy.depth(), 0);
}

TEST(QtBusyCursorTest, CursorsStillShownAreTakenBackWithTheIndicator) {
    auto busy = std::make_unique<QtBusyCursor>();
    busy->begin(core::BusyKind::Background);
    EXPECT_EQ(shown(), Qt::BusyCursor);
    busy->begin(core::BusyKind::Wait);  // not yet delivered when the indicator goes
    busy.reset();
    EXPECT_EQ(shown(), std::nullopt);
}

}  // namespace
}  // namespace orvento::gui
