#pragma once

#include <cstdint>
#include <optional>

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace orvento::calculators {

class CableGroup;

// The cable delay calculator's window, for the GPS antenna and the frame clock: a cable plus the
// fixed delays of the parts on it (amplifier, splitter, lightning arrester, anything else), in ns.
// Child object names: the cable group's, amplifierDelay, splitterDelay, arresterDelay, otherDelay,
// previous and result.
class CableDelayDlg : public QDialog {
public:
    CableDelayDlg(const QString& title, std::int32_t previousNs, QWidget* parent = nullptr);

    // The delay the values give, whole ns; empty when they give none.
    std::optional<std::int32_t> delayNs() const;

    void accept() override;

private:
    void update();

    CableGroup* m_cable = nullptr;
    QDoubleSpinBox* m_amplifier = nullptr;
    QDoubleSpinBox* m_splitter = nullptr;
    QDoubleSpinBox* m_arrester = nullptr;
    QDoubleSpinBox* m_other = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_ok = nullptr;
};

enum class CableDelayKind { GpsAntenna, FrameClock };

// Shows the window modally; 1 when the user accepted a result (then in delayNs), 0 otherwise
// (delayNs unchanged). delayNs comes in as the previous result. 0 also when no widgets can be
// shown on this thread.
int runCableCalculator(CableDelayKind kind, std::int32_t& delayNs);

}  // namespace orvento::calculators
