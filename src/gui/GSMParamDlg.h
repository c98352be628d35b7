#pragma once

#include "app/dialogs/GsmParamModel.h"
#include "gui/ParamDialog.h"

namespace orvento::gui {

// "GSM Parameters": the unit's GSM band, shown only.
class CGSMParamDlg final : public CParamDialog {
    Q_OBJECT

public:
    explicit CGSMParamDlg(const ParamDialogContext& context, QWidget* parent = nullptr);

    app::GsmParamModel& model() const { return *m_gsm; }

private:
    app::GsmParamModel* m_gsm = nullptr;
};

}  // namespace orvento::gui
