#pragma once

#include "app/dialogs/TimeCalculationModel.h"
#include "gui/ParamDialog.h"

namespace orvento::gui {

// "Time Calculation Settings": antenna and frame clock delays, the VC-TCXO DAC value and the AT
// correction, shown only.
class CRFParamDlg final : public CParamDialog {
    Q_OBJECT

public:
    explicit CRFParamDlg(const ParamDialogContext& context, QWidget* parent = nullptr);

    app::TimeCalculationModel& model() const { return *m_rf; }

private:
    app::TimeCalculationModel* m_rf = nullptr;
};

}  // namespace orvento::gui
