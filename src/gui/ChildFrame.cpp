/*
 * Opens empty white child windows in an MDI area, numbered per area. open keeps the count as a
 * dynamic property on the area itself. Each area therefore numbers its windows independently, and
 * closing windows never lowers the count.
 */
#include "gui/ChildFrame.h"

#include <QMdiArea>
#include <QPalette>

namespace orvento::gui {

namespace {

// How many child windows an area has had, kept on the area itself.
constexpr char kOpenedProperty[] = "orventoChildFramesOpened";

}  // namespace

CChildView::CChildView(QWidget* parent) : QWidget(parent) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
}

CChildFrame::CChildFrame(int number) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Orvento%1").arg(number));
    setWidget(new CChildView);
}

QMdiSubWindow* CChildFrame::open(QMdiArea& area) {
    // An area without the property reads as 0, so its first window is numbered 1.
    const int number = area.property(kOpenedProperty).toInt() + 1;
    area.setProperty(kOpenedProperty, number);
    auto* frame = new CChildFrame(number);
    area.addSubWindow(frame);
    frame->show();
    return frame;
}

}  // namespace orvento::gui
