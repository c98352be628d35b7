/*
 * Shows a unit's active and inactive firmware image names, read through a
 * records::CSoftwareActivation, and lets the user switch the unit to the inactive image. The
 * record's notifications arrive as messages on the program's message loop at a Sink window. The
 * Sink passes each message id and wParam to onNotification, which updates the labels and the
 * button. start must run before exec: it subscribes the sink, registers the record and asks for
 * the names, and run does the two in that order. The destructor unregisters the record.
 */
#include "gui/SoftwareActivationDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/FirmwareDialogs.h"
#include "core/DownloadStrings.h"
#include "core/MessageWindow.h"

namespace orvento::gui {

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

class CSoftwareActivationDlg::Sink final : public core::MessageWindow {
public:
    Sink(core::MessageLoop& loop, CSoftwareActivationDlg& dialog)
        : MessageWindow(loop), m_dialog(dialog) {}
    // Every message is forwarded, and onNotification ignores ids it does not handle; the loop
    // always gets 0 back.
    core::LResult onMessage(core::Message& msg) override {
        m_dialog.onNotification(msg.id, msg.wParam);
        return 0;
    }

private:
    CSoftwareActivationDlg& m_dialog;
};

CSoftwareActivationDlg::CSoftwareActivationDlg(Setup setup, QWidget* parent)
    : QDialog(parent), m_setup(std::move(setup)) {
    setObjectName("softwareActivationDialog");
    m_record = std::make_unique<records::CSoftwareActivation>(m_setup.context, m_setup.strings);
    m_sink = std::make_unique<Sink>(*m_setup.context.loop, *this);
    setWindowTitle(qs(app::activationTitle(m_setup.strings, m_setup.unitName)));

    m_active = new QLabel(this);
    m_active->setObjectName("activeImage");
    m_inactive = new QLabel(this);
    m_inactive->setObjectName("inactiveImage");
    m_status = new QLabel(this);
    m_status->setObjectName("status");
    m_status->setWordWrap(true);
    m_activate = new QPushButton(tr("&Activate"), this);
    // The button stays off until the names have been read and app::activationAllowed agrees.
    m_activate->setEnabled(false);
    m_activate->setAutoDefault(false);
    connect(m_activate, &QPushButton::clicked, this, &CSoftwareActivationDlg::activate);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* form = new QFormLayout;
    form->addRow(tr("Active Firmware:"), m_active);
    form->addRow(tr("Inactive Firmware:"), m_inactive);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_activate);
    buttons->addStretch(1);
    buttons->addWidget(box);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

CSoftwareActivationDlg::~CSoftwareActivationDlg() {
    m_record->Unregister();
}

bool CSoftwareActivationDlg::start() {
    m_activate->setEnabled(false);
    // Subscribing and registering come before ReadAll, so the record already knows where to send
    // the names notification.
    m_record->Subscribe(m_sink->id());
    m_record->Register();
    if (m_record->ReadAll()) return true;
    m_setup.prompt.inform(m_setup.strings.text(core::strings::kReadFailed),
                          core::PromptIcon::Error);
    return false;
}

int CSoftwareActivationDlg::run() {
    if (!start()) return QDialog::Rejected;
    return exec();
}

void CSoftwareActivationDlg::onNotification(std::uint32_t message, core::WParam wParam) {
    if (message == records::CSoftwareActivation::kNamesRead) {
        // A zero wParam on kNamesRead means the read failed: the error is shown and the dialog
        // closes as Rejected.
        if (wParam == 0) {
            m_setup.prompt.inform(m_setup.strings.text(core::strings::kReadFailed),
                                  core::PromptIcon::Error);
            done(QDialog::Rejected);
            return;
        }
        m_active->setText(qs(m_record->activeImage()));
        m_inactive->setText(qs(m_record->inactiveImage()));
        m_status->clear();
        // Whether Activate can be pressed depends on the names the record now holds and on
        // fullControl.
        m_activate->setEnabled(app::activationAllowed(*m_record, m_setup.fullControl));
    } else if (message == records::CSoftwareActivation::kActivated) {
        // A non-zero wParam means the activation went through and the unit restarts, so the button
        // goes off. On zero, the record's own error text is shown and the dialog stays open.
        if (wParam != 0) {
            m_activate->setEnabled(false);
            m_status->setText(qs(m_setup.strings.text(core::strings::kActivationRestarting)));
        } else {
            m_setup.prompt.inform(m_record->errorText(), core::PromptIcon::Error);
        }
    }
}

void CSoftwareActivationDlg::activate() {
    // With no inactive image name there is nothing to switch to, so the click does nothing.
    if (!m_record->inactiveImage().empty()) m_record->Activate(m_record->inactiveImage());
}

}  // namespace orvento::gui
