#pragma once

#include <QMdiSubWindow>
#include <QWidget>

class QMdiArea;

namespace orvento::gui {

// The empty view of a new document: a plain white area.
class CChildView : public QWidget {
    Q_OBJECT

public:
    explicit CChildView(QWidget* parent = nullptr);
};

// The child window the New command opens: titled like a new document and holding a CChildView.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT

public:
    // Adds a child window titled "Orvento<n>" to area, n counting the windows opened in that area
    // from 1, and shows it. The area owns the window; it is deleted when closed.
    static QMdiSubWindow* open(QMdiArea& area);

private:
    explicit CChildFrame(int number);
};

}  // namespace orvento::gui
