#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "app/FrameView.h"
#include "app/MenuModel.h"
#include "app/WorkOrderHolder.h"
#include "app/dialogs/RecordDialogModel.h"
#include "core/MessageWindow.h"
#include "core/Prompt.h"
#include "core/StringTable.h"
#include "link/CommHandler.h"
#include "link/HaldeInterfaces.h"
#include "records/LMUType.h"
#include "settings/AccessLevel.h"
#include "settings/ManagerSettings.h"

namespace orvento::app {

// The main frame's logic: the commands, their enabling rules, the reactions to link events, the
// title, the menu model and closing while connected. Owns the message handler and the LMU type
// record; the window that shows it (FrameView) renders what it decides and owns the monitoring
// windows.
//
// Runs on the user-interface thread of any message loop: the tests drive it on the virtual clock.
class CMainFrame final : public core::MessageWindow {
public:
    struct Services {
        core::Prompt& prompt;
        const core::StringTable& strings;
        settings::CManagerSettings& settings;
        settings::SettingsStore& userStore;  // where the appearance value lives
        link::DriverFactory drivers;
        link::ConnectProgressFactory progress;               // may be empty: no Connecting dialog
        link::HaldeBrowserFactory browsers;                  // may be empty: no network browser
        std::function<settings::AccessLevel()> accessLevel;  // of the user, for remote links
        records::GaugeFactory gauges;                        // may be empty
        // Made ready before each remote connection (the token read from its file, say); false with
        // the reason when the service cannot be used. May be empty.
        std::function<bool(std::string& problem)> prepareRemote;
    };

    // Automatic operation from the command line.
    struct StartOptions {
        bool autoMode = false;
        std::string workOrderPath;
        int siteNumber = -1;
    };

    // Opens a work order (path, site number); true when its data was taken.
    using WorkOrderOpener = std::function<bool(const std::string& path, int siteNumber)>;

    CMainFrame(core::MessageLoop& loop, Services services, FrameView& view);
    ~CMainFrame() override;

    // The frame's creation after its window exists: title, the basic menu when the settings ask
    // for it, the work order named on the command line.
    void create(const StartOptions& options);

    // The user's command (menu, toolbar or key). Commands that are disabled do nothing.
    void onCommand(int id);
    // A command works when its rule allows it and something carries it out: the frame itself, or
    // an action routed to it by the part of the program that owns its dialog.
    bool isEnabled(int id) const { return isEnabled(id, commandState()); }
    // The same for a state gathered once for a whole update pass.
    bool isEnabled(int id, const CommandState& state) const;
    bool isChecked(int id) const { return id == cmd::kAdvanced && m_advanced; }
    void route(int id, std::function<void()> action);
    void setWorkOrderOpener(WorkOrderOpener opener) { m_openWorkOrder = std::move(opener); }
    // The wizard of automatic operation, run when commissioning mode was entered with the command
    // line's work order: unlike the menu's, it is not followed by a unit reset.
    void setAutomaticWizard(std::function<void()> run) { m_automaticWizard = std::move(run); }
    // Open Work Order with the chosen file (also the command line's work order); true when its
    // data was taken. The commissioning report of an earlier run is no longer offered.
    bool openWorkOrder(const std::string& path, int siteNumber);
    const WorkOrderHolder& workOrder() const { return *m_workOrder; }
    WorkOrderHolder& workOrder() { return *m_workOrder; }

    // The command-update pass: hides the status windows whose commands the unit or the settings
    // rule out. The window then asks isEnabled for each command.
    void updatePass();
    CommandState commandState() const;

    // The window is asked to close (menu Exit, the window's close button). True when it may
    // close now; while connected it disconnects first and closes when the link reports it.
    bool requestClose();

    // Local connection on the configured port, and the auto-mode flag for commissioning.
    void connectLocal();
    void setAutoCommissionPending() { m_autoCommissionPending = true; }
    // Remote connection: a stored unit name resolved once, or the user's choice in the browser.
    void connectRemote();
    void disconnect();

    core::LResult onMessage(core::Message& msg) override;

    // What the window and the tests look at.
    link::CCommHandler& handler() const { return *m_handler; }
    const MenuModel& menu() const { return m_menu; }
    const std::string& title() const { return m_title; }
    const std::string& connectionText() const { return m_connectionText; }
    const std::string& unitSoftwareVersion() const { return m_unitSoftwareVersion; }
    link::LinkEvent linkPhase() const { return m_linkPhase; }
    bool closePending() const { return m_closePending; }
    bool connectionCancelled() const { return m_connectionCancelled; }
    bool autoCommissionPending() const { return m_autoCommissionPending; }
    bool fullControl() const { return m_fullControl; }
    bool advanced() const { return m_advanced; }
    bool reportReady() const { return m_reportReady; }
    void setReportReady(bool ready) { m_reportReady = ready; }
    bool workOrderLoaded() const { return m_workOrderLoaded; }
    void setWorkOrderLoaded(bool loaded) { m_workOrderLoaded = loaded; }
    void setBerAvailable(bool available) { m_berAvailable = available; }
    // The GSM window's rows for the commissioning report.
    std::vector<monitor::ReportRow> gsmReportRows() const { return m_view.gsmReportRows(); }
    // What a parameter dialog opened now works with: the records on this link, the status-bar
    // gauges and the user's access level.
    DialogContext dialogContext() const {
        return {{&loop(), handle(), m_handler.get(), m_services.gauges},
                m_services.strings,
                m_fullControl};
    }

private:
    void onLinkEvent(int code);
    // Opens the work order named on the command line; true when it was read.
    bool openStartWorkOrder(int siteNumber);
    void onTypeRead();
    void setTitle(const std::string& suffix);
    void showError(std::uint32_t stringId) const;
    void showError(const std::string& text) const;
    void toggleAdvanced();
    void removeItem(int command);
    void insertBefore(int command, int before);
    void changeAppearance();
    void resetLmu();
    void showMonitor(MonitorKind kind);
    bool checkConstellationFeature() const;
    void forEachMonitor(const std::function<void(MonitorWindow&)>& action);
    // Saves, hides and stops the monitoring windows when commissioning mode was active.
    void stopMonitorsAfterCommissioning();

    Services m_services;
    FrameView& m_view;
    std::unique_ptr<link::CCommHandler> m_handler;
    std::unique_ptr<records::CLMUType> m_lmuType;
    std::unique_ptr<WorkOrderHolder> m_workOrder;
    MenuModel m_menu = MenuModel::frameMenu();
    std::map<int, std::string> m_savedMenuText;
    std::map<int, std::function<void()>> m_routes;
    WorkOrderOpener m_openWorkOrder;
    std::function<void()> m_automaticWizard;
    StartOptions m_start;

    link::LinkEvent m_linkPhase = link::LinkEvent::Disconnected;
    bool m_closePending = false;
    bool m_autoCommissionPending = false;
    bool m_connectionCancelled = false;
    bool m_fullControl = true;
    bool m_advanced = true;
    bool m_reportReady = false;
    bool m_workOrderLoaded = false;
    bool m_berAvailable = false;
    std::string m_title;
    std::string m_connectionText;
    std::string m_unitSoftwareVersion;
};

}  // namespace orvento::app
