#pragma once

#include "app/dialogs/AdvancedGpsModel.h"
#include "gui/ParamDialog.h"

namespace orvento::gui {

// "Advanced GPS Parameters": five setup strings for the GPS receiver, typed afresh each time. OK
// stores them in the GPS dialog's record.
class CGPSAdvParamDlg final : public CParamDialog {
    Q_OBJECT

public:
    CGPSAdvParamDlg(const core::StringTable& strings, core::Prompt& prompt,
                    records::CGPSData& record, QWidget* parent = nullptr);
};

}  // namespace orvento::gui
