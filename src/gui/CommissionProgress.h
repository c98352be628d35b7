#pragma once

#include <QDialog>
#include <functional>

#include "commissioning/CommissionDlg.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace orvento::gui {

// "Commissioning": how far a run of the wizard got (percent) and Abort. Closes by itself when the
// run ended; Abort (also Escape and the close button) ends the run at once.
class CommissionProgress final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPollInterval = 50;  // ms

    // progress: the run going on; abort: ends it.
    CommissionProgress(const commissioning::CCommissionDlg& progress, std::function<void()> abort,
                       QWidget* parent = nullptr);

    // Runs modally until the run ended (at once when it has already).
    void run();

    int percent() const;
    QString percentText() const;
    QPushButton* abortButton() const { return m_abort; }

    void reject() override;

private:
    void update();

    const commissioning::CCommissionDlg& m_progress;
    std::function<void()> m_abortRun;
    QProgressBar* m_bar = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_abort = nullptr;
    QTimer* m_timer = nullptr;
};

}  // namespace orvento::gui
