#pragma once

#include "app/dialogs/ClockTimingModel.h"
#include "gui/ParamDialog.h"

namespace orvento::gui {

// "Clock out timing settings": the times from a lost GPS fix to the fix-lost and clocks-out
// alarms and to the clocks being disabled. A user with full control changes the last two; OK
// writes them and the dialog closes when the unit took them.
class CClockTimingDlg final : public CParamDialog {
    Q_OBJECT

public:
    explicit CClockTimingDlg(const ParamDialogContext& context, QWidget* parent = nullptr);

    app::ClockTimingModel& model() const { return *m_clock; }

private:
    app::ClockTimingModel* m_clock = nullptr;
};

}  // namespace orvento::gui
