#pragma once

#include "app/dialogs/UserInfoModel.h"
#include "gui/ParamDialog.h"

namespace orvento::gui {

// "User Information": who installed the unit, when, and what was done. View mode reads and shows
// what the unit holds (editable with full control); entry mode starts empty with today's date.
// OK writes the values and the dialog closes when the unit took them.
class CUserInfoDlg final : public CParamDialog {
    Q_OBJECT

public:
    using Mode = app::UserInfoModel::Mode;

    CUserInfoDlg(const ParamDialogContext& context, Mode mode, QWidget* parent = nullptr);

    app::UserInfoModel& model() const { return *m_user; }

private:
    app::UserInfoModel* m_user = nullptr;
};

}  // namespace orvento::gui
