#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "core/Prompt.h"
#include "records/SoftwareActivation.h"

class QLabel;
class QPushButton;

namespace orvento::gui {

// The software activation dialog: the names of the active and the inactive firmware image and
// "&Activate", which has the unit switch to the inactive image (only for a user with full control
// and when there is one). After a successful activation the unit restarts; the names are read
// again ten seconds later while the program goes on working.
class CSoftwareActivationDlg final : public QDialog {
    Q_OBJECT

public:
    struct Setup {
        records::RecordContext context;
        const core::StringTable& strings;
        core::Prompt& prompt;
        std::string unitName;
        bool fullControl = true;
    };

    explicit CSoftwareActivationDlg(Setup setup, QWidget* parent = nullptr);
    ~CSoftwareActivationDlg() override;

    // Reads the names (the dialog shows them when they arrive); false when the read cannot start.
    bool start();
    // start(), then the dialog modally.
    int run();

    const records::CSoftwareActivation& record() const { return *m_record; }
    QLabel* activeLabel() const { return m_active; }
    QLabel* inactiveLabel() const { return m_inactive; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* activateButton() const { return m_activate; }

private:
    class Sink;
    void onNotification(std::uint32_t message, core::WParam wParam);
    void activate();

    Setup m_setup;
    std::unique_ptr<records::CSoftwareActivation> m_record;
    std::unique_ptr<Sink> m_sink;
    QLabel* m_active = nullptr;
    QLabel* m_inactive = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_activate = nullptr;
};

}  // namespace orvento::gui
