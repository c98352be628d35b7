#pragma once

#include <QObject>

#include "core/BusyIndicator.h"

namespace orvento::gui {

// The link's busy pointer as the application's override cursor: the wait cursor while a port
// opens, the busy-arrow cursor while a message is on its way. Calls from any thread are handed to
// the GUI thread in order; calls that arrive after this object is gone are dropped.
class QtBusyCursor final : public QObject, public core::BusyIndicator {
    Q_OBJECT
public:
    // Create on the GUI thread.
    QtBusyCursor() = default;
    // Takes back the cursors still shown, so that none outlives the link.
    ~QtBusyCursor() override;

    void begin(core::BusyKind kind) override;
    void end() override;

    // Cursors shown now (GUI thread).
    int depth() const { return m_depth; }

private:
    int m_depth = 0;
};

}  // namespace orvento::gui
