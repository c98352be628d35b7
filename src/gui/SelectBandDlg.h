#pragma once

#include <QDialog>

#include "core/StringTable.h"
#include "monitor/SelectBandModel.h"

class QCheckBox;
class QRadioButton;

namespace orvento::gui {

// "Select Band": the unit's default band selection, or 900/1800 MHz (900, 1800 or both) or
// 850/1900 MHz. The controls follow the model's interlocks: with the default ticked everything
// else is greyed; the band boxes only with 900/1800 MHz; one band box always stays ticked.
class CSelectBandDlg final : public QDialog {
    Q_OBJECT
public:
    // band: 0 the unit's default, 1 900 MHz, 2 1800 MHz, 3 both, 4 850/1900 MHz.
    CSelectBandDlg(int band, const core::StringTable& strings, QWidget* parent = nullptr);

    // The band the controls give (what OK returns).
    int band() const { return m_model.band(); }

    // The controls, named "band<id>" after their dialog ids (1029, 1030, 1089, 1090, 1093).
    QRadioButton* europeanBands() const { return m_european; }
    QRadioButton* americanBands() const { return m_american; }
    QCheckBox* band900() const { return m_900; }
    QCheckBox* band1800() const { return m_1800; }
    QCheckBox* useDefault() const { return m_default; }

private:
    void showModel();

    monitor::SelectBandModel m_model;
    QRadioButton* m_european = nullptr;
    QRadioButton* m_american = nullptr;
    QCheckBox* m_900 = nullptr;
    QCheckBox* m_1800 = nullptr;
    QCheckBox* m_default = nullptr;
    bool m_showing = false;  // the controls are being set from the model
};

}  // namespace orvento::gui
