#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/Prompt.h"
#include "core/StringTable.h"
#include "monitor/ConstLogRun.h"
#include "records/DataClass.h"

class QProgressBar;
class QPushButton;

namespace orvento::gui {

// "Reading Constellation Log": a progress bar and Abort while the unit's position, serial number
// and seven-day history are read; then the save dialog, the log written and opened in the desktop's
// viewer, or the message that says why not.
class CConstLogDlg final : public QDialog {
    Q_OBJECT
public:
    // The file to save to; none when the user cancels. The default asks with a save dialog.
    using FileChooser = std::function<std::optional<std::filesystem::path>()>;
    // Opens the written file; false when nothing could show it. The default uses the desktop.
    using FileOpener = std::function<bool(const std::filesystem::path&)>;

    CConstLogDlg(const records::RecordContext& context, const core::StringTable& strings,
                 core::Prompt& prompt, QWidget* parent = nullptr);
    ~CConstLogDlg() override;

    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void setFileOpener(FileOpener opener) { m_opener = std::move(opener); }
    void setMetric(bool metric) { m_run->setMetric(metric); }

    // Starts the reading; call before exec() or open().
    void start();

    const monitor::ConstLogRun& run() const { return *m_run; }
    QProgressBar& progressBar() const { return *m_progress; }
    QPushButton& abortButton() const { return *m_abort; }

protected:
    void reject() override;

private:
    std::optional<std::filesystem::path> chooseFile();

    const core::StringTable& m_strings;
    core::Prompt& m_prompt;
    std::unique_ptr<monitor::ConstLogRun> m_run;
    FileChooser m_chooser;
    FileOpener m_opener;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_abort = nullptr;
};

}  // namespace orvento::gui
