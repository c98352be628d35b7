#pragma once

#include <QDialog>

#include "core/StringTable.h"
#include "monitor/BERMeasurementModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvento::gui {

// "BER Measurement": the bit error rate on one channel the GSM search found. Start/Stop starts and
// stops the measurement on the unit, the model polls it every 2 s and the dialog shows the
// received bits, error bits and the BER; Cumulative adds the counts up. Picking another channel
// while measuring restarts the measurement there. Close (or Escape) stops a running measurement
// first; the dialog also closes when the receiver leaves measurement mode. A start or stop that
// cannot reach the unit is said in the dialog's note line.
class CBERMeasurementDlg final : public QDialog, private monitor::BERMeasurementModel::View {
    Q_OBJECT
public:
    CBERMeasurementDlg(monitor::BERMeasurementModel& model, const core::StringTable& strings,
                       QWidget* parent = nullptr);
    ~CBERMeasurementDlg() override;

    // The controls, named after the dialog's ids: "channel" (1141), "ber" (1143), "bits" (1144),
    // "errorBits" (1145), "startStop" (1146), "close" (1147), "cumulative" (1148); "note".
    QComboBox* channelBox() const { return m_channel; }
    QLineEdit* berEdit() const { return m_ber; }
    QLineEdit* bitsEdit() const { return m_bits; }
    QLineEdit* errorsEdit() const { return m_errors; }
    QPushButton* startStopButton() const { return m_startStop; }
    QPushButton* closeButton() const { return m_close; }
    QCheckBox* cumulativeBox() const { return m_cumulative; }
    QLabel* note() const { return m_note; }

    void reject() override;

private:
    // BERMeasurementModel::View
    void changed() override;
    void closeDialog() override;

    void startOrStop();

    monitor::BERMeasurementModel& m_model;
    const core::StringTable& m_strings;
    QComboBox* m_channel = nullptr;
    QLineEdit* m_ber = nullptr;
    QLineEdit* m_bits = nullptr;
    QLineEdit* m_errors = nullptr;
    QPushButton* m_startStop = nullptr;
    QPushButton* m_close = nullptr;
    QCheckBox* m_cumulative = nullptr;
    QLabel* m_note = nullptr;
};

}  // namespace orvento::gui
