#pragma once

#include <QDialog>
#include <functional>

#include "app/ConnectProgressDlg.h"

class QProgressBar;
class QPushButton;

namespace orvento::gui {

// The modeless Connecting dialog: a bar 0..100 and a Cancel button that cancels the connection
// through the model. Escape and the window's close button cancel too.
class ConnectingDialog final : public QDialog {
    Q_OBJECT

public:
    ConnectingDialog(app::CConnectProgressDlg& model, QWidget* parent = nullptr);

    void setPosition(int position);
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

public slots:
    void reject() override;

private:
    app::CConnectProgressDlg& m_model;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The widget side of the Connecting dialog for the model: each opening makes a ConnectingDialog
// over the window parent() returns at that moment (may be nullptr).
app::CConnectProgressDlg::ViewFactory connectingDialogs(std::function<QWidget*()> parent);

}  // namespace orvento::gui
