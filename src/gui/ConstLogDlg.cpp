/*
 * Wraps a ConstLogRun in a dialog. The constructor wires the run's hooks to the progress bar, the
 * dialog's end, the save dialog, error messages and the file opener, and start() sets the run
 * going. Abort, Escape and the close button all stop the run before the dialog closes. A chooser
 * or opener set on the dialog replaces the save dialog or desktop viewer for each later hook call.
 */
#include "gui/ConstLogDlg.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "monitor/MonitorStrings.h"

namespace orvento::gui {

CConstLogDlg::CConstLogDlg(const records::RecordContext& context, const core::StringTable& strings,
                           core::Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_strings(strings), m_prompt(prompt) {
    setObjectName("constLogDlg");
    setWindowTitle(
        QString::fromStdString(monitor::text(strings, monitor::strings::kLogDialogCaption)));
    auto* layout = new QVBoxLayout(this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progress1209");
    // The bar's range is the run's kRange, so the positions the progress hook passes go straight
    // to the bar.
    m_progress->setRange(0, monitor::LogProgress::kRange);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setMinimumWidth(260);
    layout->addWidget(m_progress);
    m_abort = new QPushButton(tr("Abort"), this);
    m_abort->setObjectName("abort1207");
    layout->addWidget(m_abort, 0, Qt::AlignCenter);
    connect(m_abort, &QPushButton::clicked, this, &CConstLogDlg::reject);

    monitor::ConstLogRun::Hooks hooks;
    hooks.progress = [this](int position) { m_progress->setValue(position); };
    // The dialog ends before any question or message, which then stand on their own.
    hooks.ended = [this] { done(QDialog::Accepted); };
    // m_chooser is checked when the hook fires, not when it is built, so a chooser set after
    // construction still takes effect.
    hooks.chooseFile = [this] { return m_chooser ? m_chooser() : chooseFile(); };
    hooks.error = [this](const std::string& text) {
        m_prompt.inform(text, core::PromptIcon::Error);
    };
    hooks.open = [this](const std::filesystem::path& file) {
        // The opener is checked the same way; the desktop default returns false when no handler
        // could open the file.
        if (m_opener) return m_opener(file);
        return QDesktopServices::openUrl(
            QUrl::fromLocalFile(QString::fromStdString(file.string())));
    };
    m_run = std::make_unique<monitor::ConstLogRun>(context, strings, std::move(hooks));
}

CConstLogDlg::~CConstLogDlg() = default;

void CConstLogDlg::start() {
    m_run->start();
}

void CConstLogDlg::reject() {
    // Abort, Escape and the close button all land here, so each stops the run before the dialog
    // ends as Rejected.
    m_run->abort();
    QDialog::reject();
}

std::optional<std::filesystem::path> CConstLogDlg::chooseFile() {
    QFileDialog dialog(parentWidget(), QString::fromStdString(monitor::text(
                                           m_strings, monitor::strings::kSaveLogTitle)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix is added when the typed name has none, so the suggested "Constellation Log" is
    // saved as "Constellation Log.txt".
    dialog.setDefaultSuffix("txt");
    dialog.setNameFilters({tr("Constellation Statistics Log  (*.txt)"), tr("All Files (*.*)")});
    dialog.selectFile(tr("Constellation Log"));
    // Overwrite confirmation stays on, so choosing an existing file asks before replacing it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // A cancelled dialog, or one with no selection, gives nullopt, the same answer a chooser gives
    // for the user's cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

}  // namespace orvento::gui
