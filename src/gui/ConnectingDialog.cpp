/*
 * Builds the modeless Connecting dialog and the view the connection model drives it through. The
 * model calls open, setPosition and destroy on a ConnectingDialogView that the factory from
 * connectingDialogs makes, and the view holds at most one dialog at a time. The dialog's Cancel,
 * Escape or close button goes back to the model's cancel, and the model then closes the dialog
 * through the view's destroy.
 */
#include "gui/ConnectingDialog.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvento::gui {

ConnectingDialog::ConnectingDialog(app::CConnectProgressDlg& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    setWindowTitle(tr("Connecting"));
    setModal(false);

    m_bar = new QProgressBar(this);
    // The bar's range is the model's kRange, so each position the model passes through setPosition
    // goes straight to the bar.
    m_bar->setRange(0, app::CConnectProgressDlg::kRange);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setEnabled(true);
    // The click goes to reject, the same slot Escape and the close button reach, so every way out
    // cancels through the model.
    connect(m_cancel, &QPushButton::clicked, this, &ConnectingDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    setMinimumWidth(280);
}

void ConnectingDialog::setPosition(int position) {
    m_bar->setValue(position);
}

void ConnectingDialog::reject() {
    // The model closes the dialog through its view; closing it here as well would hide a dialog
    // the model still counts as showing.
    m_model.cancel();
}

namespace {

class ConnectingDialogView final : public app::CConnectProgressDlg::View {
public:
    ConnectingDialogView(app::CConnectProgressDlg& model, std::function<QWidget*()> parent)
        : m_model(model), m_parent(std::move(parent)) {}
    ~ConnectingDialogView() override { destroy(); }
    ConnectingDialogView(const ConnectingDialogView&) = delete;
    ConnectingDialogView& operator=(const ConnectingDialogView&) = delete;

    void open() override {
        // Any dialog left from an earlier opening is hidden and released first, so a second open
        // never leaves two dialogs on screen.
        destroy();
        // The parent function is asked at each opening, so the dialog sits over whichever window
        // it returns then; an empty function gives no parent.
        m_dialog = new ConnectingDialog(m_model, m_parent ? m_parent() : nullptr);
        m_dialog->show();
    }
    void setPosition(int position) override {
        // Nothing happens when no dialog is open, or when Qt has already deleted it, since the
        // QPointer then reads null.
        if (m_dialog) m_dialog->setPosition(position);
    }
    void destroy() override {
        if (!m_dialog) return;
        m_dialog->hide();
        // Deleted once control is back in the event loop: destroy() may run inside the dialog's
        // own Cancel click.
        m_dialog->deleteLater();
        // Clearing the pointer at once turns later setPosition and destroy calls into no-ops
        // before the deferred deletion runs.
        m_dialog.clear();
    }

private:
    app::CConnectProgressDlg& m_model;
    std::function<QWidget*()> m_parent;
    QPointer<ConnectingDialog> m_dialog;
};

}  // namespace

app::CConnectProgressDlg::ViewFactory connectingDialogs(std::function<QWidget*()> parent) {
    return [parent = std::move(parent)](app::CConnectProgressDlg& model) {
        return std::make_unique<ConnectingDialogView>(model, parent);
    };
}

}  // namespace orvento::gui
