#pragma once

#include <cstdint>
#include <optional>

#include <QDialog>

#include "commissioning/DelayCalculator.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace orvento::calculators {

class CableGroup;

// The GSM delay calculator's window: the radio path from the LMU's GSM antenna to the target
// antenna (the reference BTS or a neighbour, whose position comes in the block), plus the LMU's
// antenna cable. The LMU antenna, the altitudes and the cable are entered here; they are kept in
// the block for the next call. Child object names: targetAltitude, lmuLatitude, lmuLongitude,
// lmuAltitude, the cable group's, and result.
class GsmDelayDlg : public QDialog {
public:
    explicit GsmDelayDlg(const commissioning::CalcParam& param, QWidget* parent = nullptr);

    // The delay the values give, whole ns; empty when they give none (e.g. a target off the globe).
    std::optional<std::int32_t> delayNs() const;
    // Writes the result and the values entered into the block.
    void store(commissioning::CalcParam& param) const;

    void accept() override;

private:
    void update();

    double m_targetLatitude = 0;
    double m_targetLongitude = 0;
    QDoubleSpinBox* m_targetAltitude = nullptr;
    QDoubleSpinBox* m_lmuLatitude = nullptr;
    QDoubleSpinBox* m_lmuLongitude = nullptr;
    QDoubleSpinBox* m_lmuAltitude = nullptr;
    CableGroup* m_cable = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_ok = nullptr;
};

// Shows the window modally; 1 when the user accepted a result (in param.result), 0 otherwise
// (param unchanged). 0 also when no widgets can be shown on this thread.
int runGsmCalculator(commissioning::CalcParam& param);

}  // namespace orvento::calculators
