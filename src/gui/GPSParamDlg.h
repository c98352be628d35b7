#pragma once

#include <QPointer>

#include "app/dialogs/GpsParamModel.h"
#include "gui/GPSAdvParamDlg.h"
#include "gui/ParamDialog.h"

namespace orvento::gui {

// "GPS Parameters": the unit's reference position, altitude (metres, or feet where the locale
// measures in imperial units) and survey settings, shown only. In advanced mode its Advanced
// button opens "Advanced GPS Parameters" for the receiver's setup strings.
class CGPSParamDlg final : public CParamDialog {
    Q_OBJECT

public:
    // measure: the regional measurement setting (localeMeasure() in the program).
    CGPSParamDlg(const ParamDialogContext& context, bool advanced,
                 const app::GpsParamModel::MeasureSetting& measure, QWidget* parent = nullptr);
    ~CGPSParamDlg() override;

    app::GpsParamModel& model() const { return *m_gps; }
    // The Advanced dialog while it is open, or nullptr.
    CGPSAdvParamDlg* advancedDialog() const { return m_advanced.data(); }

protected:
    void buttonClicked(int id) override;

private:
    app::GpsParamModel* m_gps = nullptr;
    QPointer<CGPSAdvParamDlg> m_advanced;
};

}  // namespace orvento::gui
