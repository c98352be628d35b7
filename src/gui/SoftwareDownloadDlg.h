#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "app/FirmwareDialogs.h"
#include "core/Prompt.h"
#include "records/SoftwareDownload.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvento::gui {

// The software download dialog: the download record's progress (status text, bar, percentage,
// bytes per second and time left) and an Abort button. It closes with OK when the download
// succeeded and with Cancel when it failed (after the reason in a message box) or was aborted.
// Escape does nothing: only Abort stops a download.
class CSoftwareDownloadDlg final : public QDialog {
    Q_OBJECT

public:
    struct Setup {
        records::RecordContext context;
        const core::StringTable& strings;
        core::Prompt& prompt;
        std::string unitName;  // as the main frame names the connected unit
        std::string imagePath;
        int packetSize = records::CSoftwareDownload::kDefaultPacketSize;
    };

    explicit CSoftwareDownloadDlg(Setup setup, QWidget* parent = nullptr);
    ~CSoftwareDownloadDlg() override;

    // Starts the download: false (after the reason in a message box) when it cannot start.
    bool start();
    // start(), then the dialog modally; Accepted when the image was downloaded.
    int run();

    const records::CSoftwareDownload& record() const { return *m_record; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* percentLabel() const { return m_percentText; }
    QLabel* rateLabel() const { return m_rate; }
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* abortButton() const { return m_abort; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Sink;
    void onNotification(std::uint32_t message, core::WParam wParam);
    void render();
    void abort();

    Setup m_setup;
    std::unique_ptr<records::CSoftwareDownload> m_record;
    std::unique_ptr<app::DownloadDialogModel> m_model;
    std::unique_ptr<Sink> m_sink;
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_percentText = nullptr;
    QLabel* m_rate = nullptr;
    QPushButton* m_abort = nullptr;
};

}  // namespace orvento::gui
