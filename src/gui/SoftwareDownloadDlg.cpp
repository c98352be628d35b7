/*
 * Runs a firmware image download to the unit and shows its progress, with Abort as the only way to
 * stop it. The record's notifications come through the message loop to a Sink, which hands them to
 * onNotification. That method feeds app::DownloadDialogModel, redraws the widgets from the model
 * through render, and ends the dialog once the model reports success or failure. start subscribes
 * the sink, registers the record and starts the download, so it must come before exec; run chains
 * the two. The empty reject swallows Escape, while a close from outside and destruction of the
 * dialog both call Abort on the record.
 */
#include "gui/SoftwareDownloadDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/MessageWindow.h"

namespace orvento::gui {

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

// Receives the record's notifications on the message loop and hands them to the dialog.
class CSoftwareDownloadDlg::Sink final : public core::MessageWindow {
public:
    Sink(core::MessageLoop& loop, CSoftwareDownloadDlg& dialog)
        : MessageWindow(loop), m_dialog(dialog) {}
    core::LResult onMessage(core::Message& msg) override {
        m_dialog.onNotification(msg.id, msg.wParam);
        return 0;
    }

private:
    CSoftwareDownloadDlg& m_dialog;
};

CSoftwareDownloadDlg::CSoftwareDownloadDlg(Setup setup, QWidget* parent)
    : QDialog(parent), m_setup(std::move(setup)) {
    setObjectName("softwareDownloadDialog");
    m_record = std::make_unique<records::CSoftwareDownload>(m_setup.context, m_setup.strings);
    // A size the settings hold that cannot be used leaves the default.
    m_record->SetPacketSize(m_setup.packetSize);
    m_model = std::make_unique<app::DownloadDialogModel>(m_setup.strings, *m_record,
                                                         *m_setup.context.loop);
    m_sink = std::make_unique<Sink>(*m_setup.context.loop, *this);

    setWindowTitle(qs(app::downloadTitle(m_setup.strings, m_setup.unitName, m_setup.imagePath)));
    m_status = new QLabel(this);
    m_status->setObjectName("status");
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_percentText = new QLabel(this);
    m_percentText->setObjectName("percent");
    m_percentText->setMinimumWidth(48);
    m_percentText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_rate = new QLabel(this);
    m_rate->setObjectName("rate");
    m_abort = new QPushButton(tr("Abort"), this);
    m_abort->setAutoDefault(false);
    connect(m_abort, &QPushButton::clicked, this, &CSoftwareDownloadDlg::abort);

    auto* barRow = new QHBoxLayout;
    barRow->addWidget(m_bar, 1);
    barRow->addWidget(m_percentText);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_rate, 1);
    buttons->addWidget(m_abort);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addLayout(barRow);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    // Rendering once here shows the model's starting state before any notification has come in.
    render();
}

CSoftwareDownloadDlg::~CSoftwareDownloadDlg() {
    // A download still running (the program is ending) tells the unit to stop.
    m_record->Abort();
    m_record->Unregister();
}

bool CSoftwareDownloadDlg::start() {
    m_record->Subscribe(m_sink->id());
    m_record->Register();
    if (m_record->StartDownload(m_setup.imagePath)) return true;
    m_setup.prompt.inform(m_record->GetErrorText(), core::PromptIcon::Error);
    return false;
}

int CSoftwareDownloadDlg::run() {
    if (!start()) return QDialog::Rejected;
    return exec();
}

void CSoftwareDownloadDlg::onNotification(std::uint32_t message, core::WParam wParam) {
    m_model->onNotification(message, wParam);
    render();
    // The model's end state is checked after every notification. Succeeded closes as Accepted.
    // Failed first shows the record's error text, then closes as Rejected. Running leaves the
    // dialog up.
    switch (m_model->end()) {
        case app::DownloadDialogModel::End::Succeeded:
            done(QDialog::Accepted);
            break;
        case app::DownloadDialogModel::End::Failed:
            m_setup.prompt.inform(m_record->GetErrorText(), core::PromptIcon::Error);
            done(QDialog::Rejected);
            break;
        case app::DownloadDialogModel::End::Running:
            break;
    }
}

void CSoftwareDownloadDlg::render() {
    m_status->setText(qs(m_model->status()));
    m_bar->setValue(m_model->percent());
    m_percentText->setText(qs(m_model->percentText()));
    m_rate->setText(qs(m_model->rateText()));
}

void CSoftwareDownloadDlg::abort() {
    // Only an abort the record takes, that is Abort returning true, closes the dialog; otherwise
    // it stays open.
    if (m_record->Abort()) done(QDialog::Rejected);
}

void CSoftwareDownloadDlg::reject() {
    // Escape: a download is stopped with Abort only.
}

void CSoftwareDownloadDlg::closeEvent(QCloseEvent* event) {
    // The window is closed from outside (the program is ending): the download stops as Abort
    // stops it.
    m_record->Abort();
    // Accepting the event and calling done(Rejected) closes the window and ends a running exec
    // with Rejected.
    event->accept();
    done(QDialog::Rejected);
}

}  // namespace orvento::gui
