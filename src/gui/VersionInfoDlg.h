#pragma once

#include "app/dialogs/VersionInfoModel.h"
#include "gui/ParamDialog.h"

namespace orvento::gui {

// "Version Information": the unit's software, DSP, GPS, FPGA and hardware versions and its serial
// number. OK only.
class CVersionInfoDlg final : public CParamDialog {
    Q_OBJECT

public:
    explicit CVersionInfoDlg(const ParamDialogContext& context, QWidget* parent = nullptr);

    app::VersionInfoModel& model() const { return *m_version; }

private:
    app::VersionInfoModel* m_version = nullptr;
};

}  // namespace orvento::gui
