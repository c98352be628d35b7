#pragma once

#include <array>
#include <functional>

#include "gui/wizard/CommissionWizardPage.h"

class QComboBox;
class QPushButton;
class QRadioButton;

namespace orvento::gui {

// The GSM band of the network.
class BandPage final : public CommissionWizardPage {
    Q_OBJECT
public:
    explicit BandPage(WizardPageContext context, QWidget* parent = nullptr);
    void load() override;
    commissioning::CheckResult store() override;

private:
    QRadioButton* m_europe = nullptr;
    QRadioButton* m_america = nullptr;
};

// The time calculation delays, each with its calculator.
class RfPage final : public CommissionWizardPage {
    Q_OBJECT
public:
    // The four Calc buttons in page order: GPS antenna, GSM antenna, frame clock, external frame
    // clock delay.
    static constexpr std::array<int, 4> kCalcButtons = {1192, 1193, 1194, 1195};

    explicit RfPage(WizardPageContext context, QWidget* parent = nullptr);
    void load() override;
    commissioning::CheckResult store() override;
    commissioning::CheckResult checkOnBack() override;
    QPushButton* calcButton(std::size_t index) const { return m_calc.at(index); }

private:
    commissioning::RfEntry entry() const;
    void calculate(std::size_t index);

    CSmartEdit* m_gpsDelay = nullptr;
    CSmartEdit* m_gsmDelay = nullptr;
    CSmartEdit* m_frameClockDelay = nullptr;
    CSmartEdit* m_extFrameClockDelay = nullptr;
    std::array<QPushButton*, 4> m_calc{};
};

// The RTD compensation of up to fifteen neighbours.
class RtdPage final : public CommissionWizardPage {
    Q_OBJECT
public:
    static constexpr int kFirstCalcButton = 1174;  // row 1; row k is 1173 + k

    explicit RtdPage(WizardPageContext context, QWidget* parent = nullptr);
    void load() override;
    commissioning::CheckResult store() override;
    QPushButton* calcButton(int row) const {
        return m_rows.at(static_cast<std::size_t>(row - 1)).calc;
    }

private:
    struct Row {
        CSmartEdit* ci = nullptr;
        CSmartEdit* delay = nullptr;
        QPushButton* calc = nullptr;
    };
    // Rows 1..n take entries, the others are greyed (n: the number of channels as typed).
    void enableRows();
    void calculate(int row);
    // A CI checked against the other rows' CIs as typed.
    commissioning::CheckResult checkCi(int row) const;

    CSmartEdit* m_channels = nullptr;
    std::array<Row, commissioning::kNeighbourRows> m_rows{};
};

// BTS type, alarms, clock output and the default neighbour list.
class SystemPage final : public CommissionWizardPage {
    Q_OBJECT
public:
    explicit SystemPage(WizardPageContext context, QWidget* parent = nullptr);
    void load() override;
    commissioning::CheckResult store() override;
    commissioning::CheckResult checkOnBack() override;

private:
    commissioning::SystemEntry entry() const;
    void clockOutputClicked(bool on);

    QComboBox* m_btsType = nullptr;
    QRadioButton* m_alarmsOff = nullptr;
    QRadioButton* m_alarmsOn = nullptr;
    QRadioButton* m_clockOff = nullptr;
    QRadioButton* m_clockOn = nullptr;
    CSmartEdit* m_frameNumberOffset = nullptr;
    CSmartEdit* m_neighbourList = nullptr;
    CSmartEdit* m_timeSlotOffset = nullptr;
};

// The warning shown before the clock output is switched on.
class ClockWarningPage final : public CommissionWizardPage {
    Q_OBJECT
public:
    explicit ClockWarningPage(WizardPageContext context, QWidget* parent = nullptr);
};

// The Q1 bus address and speed (local links only).
class Q1Page final : public CommissionWizardPage {
    Q_OBJECT
public:
    explicit Q1Page(WizardPageContext context, QWidget* parent = nullptr);
    void load() override;
    commissioning::CheckResult store() override;

private:
    CSmartEdit* m_address = nullptr;
    QComboBox* m_speed = nullptr;
};

}  // namespace orvento::gui
