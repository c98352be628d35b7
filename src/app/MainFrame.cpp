/*
 * Main window controller: it owns the link handler, the LMU type record and the work-order holder,
 * turns menu commands into link actions, and reacts to link events that reach it as window
 * messages. Command enablement comes from a CommandState snapshot passed to commandEnabled;
 * commands the frame does not carry out itself run only through actions registered with route.
 * Link events move m_linkPhase through connecting, commissioning and disconnection, and start or
 * stop the monitor windows on the way. A close asked for while connected first disconnects and
 * finishes when the Disconnected event posts WM_CLOSE again. toggleAdvanced adds or removes the
 * advanced menu items, keeping their texts so they can be put back.
 */
#include "app/MainFrame.h"

#include <array>

#include "app/ConnectionFailure.h"
#include "core/Text.h"
#include "core/WindowMessages.h"
#include "link/HaldeErrors.h"
#include "link/LinkEvents.h"
#include "link/MessageRecord.h"
#include "link/UnitProtocol.h"
#include "settings/Appearance.h"

namespace orvento::app {

namespace {

// Status-bar panes: the message pane gets the unit-restarted text; the access pane shows full
// control or read-only for remote links and is cleared for local ones.
constexpr int kMessagePane = 0;
constexpr int kAccessPane = 2;

// Commands the frame carries out itself; every other command needs a routed action.
constexpr std::array kOwnCommands = {
    cmd::kCommParams,       cmd::kExit,
    cmd::kToolbar,          cmd::kStatusBar,
    cmd::kAdvanced,         cmd::kLocalConnection,
    cmd::kRemoteConnection, cmd::kCommissionMode,
    cmd::kDisconnect,       cmd::kResetLmu,
    cmd::kGpsStatus,        cmd::kGsmStatus,
    cmd::kInstallStatus,    cmd::kConstellationStatistics,
    cmd::kCascade,          cmd::kTile,
    cmd::kHelpTopics,       cmd::kAbout,
    cmd::kAppearance,       cmd::kNew,
};

// kConstellationLog is not in the list, so it is enabled only while a route is registered for it,
// even though onCommand checks it specially.
bool ownCommand(int id) {
    for (const int own : kOwnCommands)
        if (own == id) return true;
    return false;
}

}  // namespace

CMainFrame::CMainFrame(core::MessageLoop& loop, Services services, FrameView& view)
    : MessageWindow(loop), m_services(std::move(services)), m_view(view) {
    // The handler is made first: the type record takes its pointer, and the work-order opener is
    // set so that tests or callers can replace m_openWorkOrder.
    m_handler = std::make_unique<link::CCommHandler>(
        loop, handle(),
        link::CCommHandler::Services{m_services.prompt, m_services.strings, m_services.drivers,
                                     m_services.progress});
    m_lmuType = std::make_unique<records::CLMUType>(
        records::RecordContext{&loop, handle(), m_handler.get(), m_services.gauges});
    m_workOrder = std::make_unique<WorkOrderHolder>(
        WorkOrderHolder::Services{m_services.prompt, m_services.strings, nullptr, {}});
    m_openWorkOrder = [this](const std::string& path, int site) {
        return m_workOrder->open(path, site);
    };
}

CMainFrame::~CMainFrame() {
    // What the routed commands keep (the wizard's records, say) is registered with the handler.
    m_routes.clear();
    m_automaticWizard = nullptr;
    m_lmuType.reset();
    m_view.holdWorkerQuestions(true);
    m_handler.reset();  // ends the link
    m_view.holdWorkerQuestions(false);
}

void CMainFrame::create(const StartOptions& options) {
    m_start = options;
    setTitle({});
    // The advanced menu is toggled once unless the stored mode is 1.
    if (m_services.settings.advancedMode() != 1) toggleAdvanced();
    // Site -1 here; the automatic path reopens the same file with the start site number once
    // commissioning is entered.
    openStartWorkOrder(-1);
}

bool CMainFrame::openStartWorkOrder(int siteNumber) {
    if (m_start.workOrderPath.empty()) return false;
    return openWorkOrder(m_start.workOrderPath, siteNumber);
}

bool CMainFrame::openWorkOrder(const std::string& path, int siteNumber) {
    // Cleared on every attempt, including one without an opener.
    m_reportReady = false;
    if (!m_openWorkOrder) return false;
    const bool opened = m_openWorkOrder(path, siteNumber);
    // A file that cannot be parsed leaves the work order loaded before; one whose values cannot
    // be read leaves none.
    m_workOrderLoaded = opened || (m_workOrderLoaded && m_workOrder->loaded());
    if (opened) {
        const WorkOrderHolder::GsmHandOver& gsm = m_workOrder->gsmHandOver();
        std::optional<bool> american;
        if (gsm.band) american = *gsm.band == 1;  // lmuDcsPcsSelect 1: 850/1900 MHz
        // A band of 1 gives true, any other band false, and no band leaves it unset; missing
        // neighbour channels pass an empty span.
        m_view.handWorkOrderToGsm(
            american, gsm.neighbourChannels ? std::span<const std::uint16_t>(*gsm.neighbourChannels)
                                            : std::span<const std::uint16_t>{});
    }
    return opened;
}

void CMainFrame::setTitle(const std::string& suffix) {
    // Suffix is empty when disconnected, or " - " plus the connection text.
    m_title = m_services.strings.text(core::strings::kTitle) + suffix;
    m_view.setTitle(m_title);
}

void CMainFrame::showError(std::uint32_t stringId) const {
    m_services.prompt.inform(m_services.strings.text(stringId), core::PromptIcon::Error);
}

void CMainFrame::showError(const std::string& text) const {
    m_services.prompt.inform(text, core::PromptIcon::Error);
}

void CMainFrame::forEachMonitor(const std::function<void(MonitorWindow&)>& action) {
    // Walks every kind from 0 to kMonitorCount - 1, so MonitorKind must be numbered densely from
    // 0.
    for (int kind = 0; kind < kMonitorCount; ++kind)
        action(m_view.monitor(static_cast<MonitorKind>(kind)));
}

// ---- Commands ------------------------------------------------------------------------------

CommandState CMainFrame::commandState() const {
    CommandState state;
    state.linkLevel = m_handler->linkLevel();
    state.linkPhase = m_linkPhase;
    state.fullControl = m_fullControl;
    state.advanced = m_advanced;
    state.eotdMode = m_services.settings.eotdMode();
    state.constellationSupported = supportsConstellation(m_unitSoftwareVersion);
    state.workOrderLoaded = m_workOrderLoaded;
    state.reportReady = m_reportReady;
    state.berAvailable = m_berAvailable;
    // True when any of the GPS, GSM or install monitors is visible; the constellation monitor does
    // not count.
    for (const auto kind : {MonitorKind::Gps, MonitorKind::Gsm, MonitorKind::Install})
        state.statusWindowVisible = state.statusWindowVisible || m_view.monitor(kind).isVisible();
    return state;
}

bool CMainFrame::isEnabled(int id, const CommandState& state) const {
    // A command that is neither the frame's own nor routed is disabled whatever commandEnabled
    // would say.
    if (!ownCommand(id) && !m_routes.contains(id)) return false;
    return commandEnabled(id, state);
}

void CMainFrame::route(int id, std::function<void()> action) {
    // An empty action removes the route, which also disables a non-own command.
    if (action)
        m_routes[id] = std::move(action);
    else
        m_routes.erase(id);
}

void CMainFrame::updatePass() {
    const CommandState state = commandState();
    // Runs each update pass so these monitors cannot stay open once the mode or unit software no
    // longer supports them.
    if (!state.eotdMode) m_view.monitor(MonitorKind::Gsm).hide();
    if (!state.constellationSupported) m_view.monitor(MonitorKind::Constellation).hide();
}

void CMainFrame::onCommand(int id) {
    // Own commands missing from the switch (toolbar, cascade, about and the like) are enabled by
    // the list but do something only through a route.
    if (!isEnabled(id)) return;
    switch (id) {
        case cmd::kLocalConnection:
            connectLocal();
            return;
        case cmd::kRemoteConnection:
            connectRemote();
            return;
        case cmd::kCommissionMode:
            // Set before the request so the CommissioningEntered event can tell the session was
            // asked for and still wanted.
            m_linkPhase = link::LinkEvent::EnteringCommissioning;
            m_handler->EnterCommissioningMode();
            return;
        case cmd::kDisconnect:
            disconnect();
            return;
        case cmd::kResetLmu:
            resetLmu();
            return;
        case cmd::kAdvanced:
            toggleAdvanced();
            return;
        case cmd::kAppearance:
            changeAppearance();
            return;
        case cmd::kGpsStatus:
            showMonitor(MonitorKind::Gps);
            return;
        case cmd::kGsmStatus:
            showMonitor(MonitorKind::Gsm);
            return;
        case cmd::kInstallStatus:
            showMonitor(MonitorKind::Install);
            return;
        case cmd::kConstellationStatistics:
            if (checkConstellationFeature()) showMonitor(MonitorKind::Constellation);
            return;
        case cmd::kConstellationLog:
            if (!checkConstellationFeature()) return;
            break;
        case cmd::kExit:
            // False while connected: the window then closes when the Disconnected event arrives.
            if (requestClose()) m_view.closeNow();
            return;
        default:
            break;
    }
    if (const auto it = m_routes.find(id); it != m_routes.end()) it->second();
}

void CMainFrame::connectLocal() {
    m_connectionCancelled = false;
    m_fullControl = true;
    m_view.setPaneText(kAccessPane, {});
    // The port number from settings becomes the connection address and is filled into the title
    // text.
    const std::string port = std::to_string(m_services.settings.localPort());
    m_handler->Connect(link::ConnectionKind::Local, port);
    m_connectionText =
        core::fillIn(m_services.strings.text(core::strings::kLocalConnection), {port});
    setTitle(" - " + m_connectionText);
}

void CMainFrame::connectRemote() {
    // prepareRemote is optional; when it fails, its problem text is filled into the error message.
    if (std::string problem; m_services.prepareRemote && !m_services.prepareRemote(problem)) {
        showError(core::fillIn(m_services.strings.text(core::strings::kRemoteServiceUnusable),
                               {problem}));
        return;
    }
    link::HResult hr = 0;
    std::unique_ptr<link::IHaldeBrowser> browser;
    if (m_services.browsers) {
        // Reaching the service may take up to its connect time-out.
        m_view.setWaitCursor(true);
        browser = m_services.browsers(hr);
        m_view.setWaitCursor(false);
    }
    if (!browser) {
        showError(core::strings::kBrowserUnavailable);
        return;
    }
    std::string address;
    std::string connection = m_services.strings.text(core::strings::kRemoteConnection);
    // A stored name is resolved directly; without one the user picks a unit in the browser.
    const std::string name = m_services.settings.takeRemoteName();
    if (!name.empty()) {
        if (!link::succeeded(browser->Resolve(name, address)) || address.empty()) {
            showError(core::strings::kConnectionFailed);
            return;
        }
        connection += " (" + name + ")";
    } else {
        std::uint32_t unused = 0;
        std::string description;
        hr = browser->Browse(unused, description, address);
        if (!link::succeeded(hr) || address.empty()) {
            // The user closing the selection is no failure of the browser.
            if (hr != link::E_ABORT) showError(core::strings::kBrowserUnavailable);
            return;
        }
        if (!description.empty()) connection += " (" + description + ")";
    }
    browser.reset();  // released before connecting

    m_connectionCancelled = false;
    // Full control is the default when no access-level service is given.
    const bool full =
        !m_services.accessLevel || m_services.accessLevel() == settings::AccessLevel::FullControl;
    m_fullControl = full;
    m_view.setPaneText(kAccessPane, m_services.strings.text(full ? core::strings::kAccessFullControl
                                                                 : core::strings::kAccessReadOnly));
    m_connectionText = connection;
    setTitle(" - " + connection);
    // Connected last, after the title and access pane already describe this link.
    m_handler->Connect(link::ConnectionKind::Remote, address);
}

void CMainFrame::disconnect() {
    m_view.setWaitCursor(true);
    // Held around Disconnect in the same way as in the destructor.
    m_view.holdWorkerQuestions(true);
    m_handler->Disconnect();
    m_view.holdWorkerQuestions(false);
    setTitle({});
    m_connectionText.clear();
    m_view.setWaitCursor(false);
}

bool CMainFrame::requestClose() {
    // Link level 0 means nothing is open: placement and advanced mode are saved and the window may
    // close now.
    if (m_handler->GetLinkLevel() == 0) {
        m_view.saveMainPlacement();
        m_services.settings.setAdvancedMode(m_advanced);
        return true;
    }
    // Picked up by the Disconnected event, which posts WM_CLOSE so this method runs again with the
    // link down.
    m_closePending = true;
    disconnect();
    return false;
}

void CMainFrame::resetLmu() {
    if (m_services.prompt.ask(m_services.strings.text(core::strings::kResetQuestion),
                              core::PromptButtons::YesNo,
                              core::PromptIcon::Question) != core::PromptAnswer::Yes)
        return;
    // Sent only after a Yes; the record is addressed to the handler's id.
    link::sendRecord(loop(), m_handler->id(),
                     std::make_unique<core::LmuMessage>(link::resetRequest()));
}

bool CMainFrame::checkConstellationFeature() const {
    if (supportsConstellation(m_unitSoftwareVersion)) return true;
    showError(core::strings::kNoConstellation);
    return false;
}

void CMainFrame::showMonitor(MonitorKind kind) {
    MonitorWindow& window = m_view.monitor(kind);
    window.bringToTop();
    window.refresh();
}

void CMainFrame::changeAppearance() {
    std::string password;
    if (!m_view.askPassword(password)) return;
    // IncorrectPassword is the only result that shows an error here; NotStored and Failed end
    // quietly.
    switch (settings::changeAppearance(m_services.userStore, password)) {
        case settings::AppearanceChange::IncorrectPassword:
            showError(core::strings::kIncorrectPassword);
            return;
        case settings::AppearanceChange::NotStored:
        case settings::AppearanceChange::Failed:
            return;
        // A key that could not be opened again gets the restart question as a stored change
        // does; only a write that failed after the key opened ends without a word.
        case settings::AppearanceChange::KeyNotWritable:
        case settings::AppearanceChange::Changed:
            break;
    }
    if (m_services.prompt.ask(m_services.strings.text(core::strings::kRestartQuestion),
                              core::PromptButtons::OkCancel,
                              core::PromptIcon::Question) != core::PromptAnswer::Ok)
        return;
    int error = 0;
    // The new instance must start before this one quits; on failure the error code follows as a
    // second message.
    if (m_view.startNewInstance(error)) {
        m_view.quit();
        return;
    }
    showError(core::strings::kRestartFailed);
    showError(
        core::fillIn(m_services.strings.text(core::strings::kErrorCode), {std::to_string(error)}));
}

// ---- Advanced menu -------------------------------------------------------------------------

void CMainFrame::removeItem(int command) {
    const std::optional<std::string> text = m_menu.remove(command);
    // Only the first removed text is kept, so a later removal of an item inserted with empty text
    // cannot wipe it.
    if (text && m_savedMenuText[command].empty()) m_savedMenuText[command] = *text;
}

void CMainFrame::insertBefore(int command, int before) {
    if (m_menu.contains(command)) return;
    // Does nothing when already present; an item never removed gets the empty text that operator[]
    // creates.
    m_menu.insertBefore(before, {command, m_savedMenuText[command]});
}

void CMainFrame::toggleAdvanced() {
    using namespace cmd;
    const bool eotd = m_services.settings.eotdMode();
    // Falls back to the first menu when no menu is titled "&Status".
    const std::size_t status = m_menu.menuIndex("&Status").value_or(0);
    if (m_advanced) {
        if (eotd) m_view.monitor(MonitorKind::Gsm).hide();
        for (const int id :
             {kClockOut, kGsmParams, kRtdCompensation, kTimeCalculation, kSystemParams, kGsmStatus})
            removeItem(id);
        if (!eotd) {
            // Index 3 of the Status menu is removed only when it really is a separator, so a
            // shorter or changed menu is left alone.
            constexpr std::size_t kStatusSeparator = 3;
            const auto& items = m_menu.menus()[status].items;
            if (kStatusSeparator < items.size() && items[kStatusSeparator].isSeparator())
                m_menu.removeAt(status, kStatusSeparator);
        }
        removeItem(kBerMeasurement);
    } else {
        // Each item goes before the one inserted just before it, so in EOTD mode the order becomes
        // GsmParams, SystemParams, TimeCalculation, RtdCompensation, ClockOut, ResetLmu; otherwise
        // TimeCalculation, ClockOut, ResetLmu.
        insertBefore(kClockOut, kResetLmu);
        if (eotd) {
            insertBefore(kRtdCompensation, kClockOut);
            insertBefore(kTimeCalculation, kRtdCompensation);
            insertBefore(kSystemParams, kTimeCalculation);
            insertBefore(kGsmParams, kSystemParams);
            if (!m_menu.contains(kBerMeasurement)) {
                constexpr std::size_t kBerPosition = 6;
                m_menu.insertAt(status, kBerPosition,
                                {kBerMeasurement, m_savedMenuText[kBerMeasurement]});
            }
            insertBefore(kGsmStatus, kInstallStatus);
        } else {
            insertBefore(kTimeCalculation, kClockOut);
        }
    }
    // Flipped only after the menu is edited, so the branch above reads the old mode.
    m_advanced = !m_advanced;
    m_view.menuChanged();
}

// ---- Link events ---------------------------------------------------------------------------

core::LResult CMainFrame::onMessage(core::Message& msg) {
    switch (msg.id) {
        case core::WM_LMU_LINK_EVENT:
        case core::WM_LMU_RECORD_DONE:
            // Both messages carry a LinkEvent code in wParam and are handled alike.
            onLinkEvent(static_cast<int>(msg.wParam));
            break;
        case core::WM_CLOSE:
            if (requestClose()) m_view.closeNow();
            break;
        default:
            break;
    }
    return 0;
}

void CMainFrame::onLinkEvent(int code) {
    using link::LinkEvent;
    const auto event = static_cast<LinkEvent>(code);
    switch (event) {
        case LinkEvent::Disconnected:
            // Monitors are stopped only when commissioning was active; see
            // stopMonitorsAfterCommissioning.
            stopMonitorsAfterCommissioning();
            m_lmuType->Unregister();
            // Close once the link is down when the user asked to close while connected. (The
            // request is kept even when no link event was acted on before, e.g. after a failed type
            // read, so that closing never silently stops half-way.)
            if (m_closePending) {
                m_closePending = false;
                post(core::Message(core::WM_CLOSE));
            }
            m_linkPhase = LinkEvent::Disconnected;
            // Cleared so that a cancel from this link does not affect the next connection.
            m_connectionCancelled = false;
            break;
        case LinkEvent::Connecting:
            // Only the phase changes; nothing else reacts until the outcome arrives.
            m_linkPhase = event;
            break;
        case LinkEvent::ConnectionFailed:
            // Also the end of a link that was lost while in use.
            stopMonitorsAfterCommissioning();
            m_lmuType->Unregister();
            // The cause the driver gave goes below the failure text; a cancel has said its piece.
            if (!m_connectionCancelled)
                m_services.prompt.inform(
                    connectionFailureText(m_services.strings.text(core::strings::kConnectionFailed),
                                          m_handler->lastDriverError()),
                    core::PromptIcon::Error);
            // Reset after the message check so that one cancel hides only one failure message.
            m_connectionCancelled = false;
            setTitle({});
            m_connectionText.clear();
            m_linkPhase = event;
            break;
        case LinkEvent::EnteringCommissioning:
        case LinkEvent::CommissioningActive:
            m_linkPhase = event;
            break;
        case LinkEvent::CommissioningRefused:
            showError(core::strings::kCommissioningRefused);
            m_linkPhase = event;
            break;
        case LinkEvent::LeaveCommissioningFailed:
            // The phase is left as it was, since the unit may still be in commissioning mode.
            showError(core::strings::kDisconnectFailed);
            break;
        case LinkEvent::CommissioningEntered: {
            // Taken before the wizard runs: it is modal, and the event that commissioning mode is
            // active arrives while it is open. A link lost meanwhile starts nothing.
            const bool entering = m_linkPhase == LinkEvent::EnteringCommissioning;
            if (m_start.autoMode && m_autoCommissionPending) {
                // Cleared first so that automatic operation runs once even if the wizard or a
                // later event re-enters this path.
                m_autoCommissionPending = false;
                if (openStartWorkOrder(m_start.siteNumber) && m_automaticWizard)
                    m_automaticWizard();
            }
            if (entering && (m_linkPhase == LinkEvent::EnteringCommissioning ||
                             m_linkPhase == LinkEvent::CommissioningActive)) {
                // Monitors are put back at their saved places before they start measuring.
                forEachMonitor([](MonitorWindow& w) {
                    w.restorePlacement();
                    w.start();
                });
            }
            break;
        }
        case LinkEvent::Connected:
            // A cancel that came before the link was up ends the new link at once.
            if (m_connectionCancelled) {
                disconnect();
                break;
            }
            // The type record is subscribed to this window, so LmuTypeRead arrives here after
            // ReadAll.
            m_lmuType->Subscribe(id());
            m_lmuType->Register();
            m_lmuType->ReadAll();
            m_view.monitor(MonitorKind::Constellation).hide();
            m_view.monitor(MonitorKind::Gsm).hide();
            break;
        case LinkEvent::LmuTypeRead:
            onTypeRead();
            break;
        case LinkEvent::Cancelled:
            // Remembered so that the following ConnectionFailed shows no second message and a late
            // Connected is disconnected.
            m_connectionCancelled = true;
            showError(core::strings::kConnectionFailed);
            break;
        case LinkEvent::UnitRestarted:
            // A restarted unit measures again: a commissioning session ended with the restart.
            if (m_linkPhase == LinkEvent::CommissioningActive ||
                m_linkPhase == LinkEvent::EnteringCommissioning) {
                stopMonitorsAfterCommissioning();
                m_linkPhase = event;
            }
            // Shown on every restart, whether or not a commissioning session ended.
            m_view.setPaneText(kMessagePane,
                               m_services.strings.text(core::strings::kUnitRestarted));
            break;
    }
}

void CMainFrame::stopMonitorsAfterCommissioning() {
    // Placement is saved before hiding so that the next CommissioningEntered restores each monitor
    // where it was.
    if (m_linkPhase != link::LinkEvent::CommissioningActive) return;
    forEachMonitor([](MonitorWindow& w) {
        w.savePlacement();
        w.hide();
        w.stop();
    });
}

void CMainFrame::onTypeRead() {
    // The version is read before Unregister and is used by commandState and the constellation
    // checks.
    m_unitSoftwareVersion = m_lmuType->softwareVersion();
    m_lmuType->Unregister();
    if (!records::isCompatibleLmuType(m_lmuType->lmuType())) {
        showError(core::strings::kIncompatibleUnit);
        m_autoCommissionPending = false;
        // While connected requestClose returns false and starts a disconnect; the close then
        // completes on the Disconnected event.
        if (requestClose()) m_view.closeNow();
        return;
    }
    // Automatic operation goes on by itself up to commissioning mode.
    if (m_autoCommissionPending && commandEnabled(cmd::kCommissionMode, commandState()))
        onCommand(cmd::kCommissionMode);
}

}  // namespace orvento::app
