#pragma once

#include "app/dialogs/SystemParamModel.h"
#include "gui/ParamDialog.h"

namespace orvento::gui {

// "System Parameters": BTS type, alarms, automatic clock output with its offsets and the default
// neighbour list, shown only.
class CSystemParamDlg final : public CParamDialog {
    Q_OBJECT

public:
    explicit CSystemParamDlg(const ParamDialogContext& context, QWidget* parent = nullptr);

    app::SystemParamModel& model() const { return *m_system; }

private:
    app::SystemParamModel* m_system = nullptr;
};

}  // namespace orvento::gui
