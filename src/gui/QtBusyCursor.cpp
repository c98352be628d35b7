/*
 * Turns busy indications into Qt override cursors, queued onto this object's thread so that
 * begin() and end() may come from any thread; m_depth counts the cursors pushed here.
 */
#include "gui/QtBusyCursor.h"

#include <QApplication>
#include <QCursor>
#include <QMetaObject>

namespace orvento::gui {

QtBusyCursor::~QtBusyCursor() {
    for (; m_depth > 0; --m_depth)
        QApplication::restoreOverrideCursor();
}

void QtBusyCursor::begin(core::BusyKind kind) {
    const Qt::CursorShape shape = kind == core::BusyKind::Wait ? Qt::WaitCursor : Qt::BusyCursor;
    QMetaObject::invokeMethod(
        this,
        [this, shape] {
            QApplication::setOverrideCursor(QCursor(shape));
            ++m_depth;
        },
        Qt::QueuedConnection);
}

void QtBusyCursor::end() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // An end() without a matching begin() does nothing, so a cursor pushed by other code
            // is never popped.
            if (m_depth == 0) return;
            QApplication::restoreOverrideCursor();
            --m_depth;
        },
        Qt::QueuedConnection);
}

}  // namespace orvento::gui
