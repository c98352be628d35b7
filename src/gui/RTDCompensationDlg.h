#pragma once

#include "app/dialogs/RtdCompensationModel.h"
#include "gui/ParamDialog.h"

namespace orvento::gui {

// "RTD Delay Compensation settings": how many neighbour cells are compensated and, for each of
// N1-N15, its CI and delay; the rows in use follow the number of channels. OK only closes.
class CRTDCompensationDlg final : public CParamDialog {
    Q_OBJECT

public:
    explicit CRTDCompensationDlg(const ParamDialogContext& context, QWidget* parent = nullptr);

    app::RtdCompensationModel& model() const { return *m_rtd; }

private:
    app::RtdCompensationModel* m_rtd = nullptr;
};

}  // namespace orvento::gui
