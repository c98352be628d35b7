#pragma once

#include <QMainWindow>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "app/FrameView.h"
#include "app/MainFrame.h"
#include "link/PortNames.h"
#include "settings/LinkSettings.h"

class QMdiArea;
class QToolBar;
class QTimer;

namespace orvento::gui {

class CGSMStatus;
class MMStatusBar;
class MonitorFrame;
class QtPrompt;
class RecordSessionCommand;
class WorkOrderLmuChooser;

// The program's main window: the MDI frame with menu bar, toolbar and status bar, rendering the
// main frame's logic (CMainFrame) and forwarding the user's commands to it. Owns that logic and,
// through it, the message handler, and the four hidden monitoring windows.
class MainWindow final : public QMainWindow, public app::FrameView {
    Q_OBJECT
public:
    // What the main frame needs from the program; progress dialogs and gauges come from here.
    struct Context {
        core::MessageLoop& loop;
        QtPrompt& prompt;
        const core::StringTable& strings;
        settings::CManagerSettings& settings;
        settings::SettingsStore& userStore;
        settings::LinkSettings& links;  // edited in Communication Parameters
        link::DriverFactory drivers;
        link::HaldeBrowserFactory browsers;  // may be empty
        std::function<settings::AccessLevel()> accessLevel;
        std::filesystem::path helpFile;
        std::function<bool(std::string& problem)> prepareRemote;  // may be empty
        std::function<void()> linksChanged;  // after Communication Parameters was confirmed
        // The firmware image to download; empty function: a file dialog asks.
        std::function<std::string()> chooseImage = {};
        // The commissioning report's file and its viewer; empty functions: the save dialog and the
        // desktop.
        std::function<std::string()> chooseReport = {};
        std::function<bool(const std::string&)> openReport = {};
    };

    // The size the window opens at on the first run, where the screen has room for it.
    static constexpr QSize kPreferredSize{900, 640};

    // The update pass runs this often, as an idle pass would.
    static constexpr int kUpdateInterval = 200;  // ms

    explicit MainWindow(Context context, QWidget* parent = nullptr);
    ~MainWindow() override;

    app::CMainFrame& frame() { return *m_frame; }
    // The command's action (menu entry, toolbar button, key); nullptr for an unknown command.
    QAction* action(int command) const;
    // The toolbar's twelfth button, which issues Installation Status too.
    QAction* installationChecksAction() const { return m_installChecks; }
    QToolBar* toolBar() const { return m_toolBar; }
    MMStatusBar& statusPanes() const { return *m_statusBar; }
    QMdiArea& mdiArea() const { return *m_mdi; }
    MonitorFrame& monitorWindow(app::MonitorKind kind) const;
    RecordSessionCommand& recordSession() const { return *m_recordSession; }
    CGSMStatus& gsmWindow() const { return *m_gsm; }
    // What an opened work order hands the GSM window: its bands (nullopt: none named) and its
    // neighbour list as channel, BSIC pairs (empty: none).
    void handWorkOrderToGsm(std::optional<bool> americanBands,
                            std::span<const std::uint16_t> channelBsicPairs) override;

    // The command-update pass: rules applied to every action, hidden windows hidden.
    void updateCommands();

    // Ends the program as File > Exit does (disconnecting first), for a request from outside such
    // as a termination signal. A modal dialog or message box in the way is closed first.
    void exitRequested();

    // FrameView
    void setTitle(const std::string& title) override;
    void setPaneText(int pane, const std::string& text) override;
    void menuChanged() override;
    void setWaitCursor(bool on) override;
    app::MonitorWindow& monitor(app::MonitorKind kind) override;
    std::vector<monitor::ReportRow> gsmReportRows() const override;
    void closeNow() override;
    void saveMainPlacement() override;
    void holdWorkerQuestions(bool hold) override;
    bool askPassword(std::string& password) override;
    bool startNewInstance(int& errorCode) override;
    void quit() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createToolBar();
    void createMonitors();
    void routeWindowCommands();
    void addShortcut(const QKeySequence& keys, int command);

    Context m_context;
    QMdiArea* m_mdi = nullptr;
    MMStatusBar* m_statusBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QAction* m_installChecks = nullptr;
    QTimer* m_updateTimer = nullptr;
    std::map<int, QAction*> m_actions;
    std::array<MonitorFrame*, app::kMonitorCount> m_monitors{};
    std::unique_ptr<WorkOrderLmuChooser> m_lmuChooser;  // before the frame, which uses it
    CGSMStatus* m_gsm = nullptr;                        // also in m_monitors
    std::unique_ptr<app::CMainFrame> m_frame;
    // After the frame: the recording ends once the handler it taps is gone.
    std::unique_ptr<RecordSessionCommand> m_recordSession;
    bool m_closing = false;  // the frame agreed to close
    int m_modalsClosed = 0;  // modal windows closed for the exit request under way
};

}  // namespace orvento::gui
