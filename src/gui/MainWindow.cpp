/*
 * Builds the program's main window and connects it to the command frame. Actions come from the
 * command table and are placed in the toolbar and, through menuChanged, in the menus the frame
 * describes; the four monitor windows live hidden in the MDI area. CMainFrame is created after
 * these and receives services built from the context. Window-specific commands are handed to it
 * through route, and MainWindow serves as its FrameView. Every command trigger and a periodic
 * timer call updateCommands, which asks the frame which commands are enabled or checked. Closing
 * goes through the frame's requestClose unless closeNow was called.
 */
#include "gui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QIcon>
#include <QMdiArea>
#include <QMenuBar>
#include <QProcess>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "OrventoResources.h"
#include "app/ConnectProgressDlg.h"
#include "app/HelpFile.h"
#include "gui/AboutDlg.h"
#include "gui/ChildFrame.h"
#include "gui/CommParamDlg.h"
#include "gui/CommissioningCommands.h"
#include "gui/ConnectingDialog.h"
#include "gui/ConstLogDlg.h"
#include "gui/ConstellationStatistics.h"
#include "gui/FirmwareCommands.h"
#include "gui/GPSStatus.h"
#include "gui/GSMStatus.h"
#include "gui/InstallStatus.h"
#include "gui/MMStatusBar.h"
#include "gui/MaintenanceCommands.h"
#include "gui/MonitorSubWindow.h"
#include "gui/PasswordDlg.h"
#include "gui/ProgressBar.h"
#include "gui/QtPrompt.h"
#include "gui/ReadingProgressDlg.h"
#include "gui/RecordSessionCommand.h"
#include "gui/SerialDevices.h"
#include "gui/WindowPlacement.h"
#include "gui/WorkOrderLmuDlg.h"
#include "monitor/GpsPosition.h"
#include "settings/SettingsKeys.h"

namespace orvento::gui {

namespace {

// Builds the string from the view's bytes and explicit length, so the text need not be
// null-terminated; it is read as UTF-8.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Toolbar 128 in order; 0 is a separator. The twelfth button is added separately.
constexpr int kToolbarCommands[] = {
    app::cmd::kOpenWorkOrder,   0,
    app::cmd::kLocalConnection, app::cmd::kRemoteConnection,
    app::cmd::kDisconnect,      0,
    app::cmd::kCommissionMode,  app::cmd::kWizard,
    app::cmd::kReport,          0,
    app::cmd::kGpsStatus,       app::cmd::kGsmStatus,
    app::cmd::kInstallStatus,   app::cmd::kConstellationStatistics,
};

struct MonitorRow {
    app::MonitorKind kind;
    std::uint32_t caption;
    std::string_view placement;
};
constexpr MonitorRow kMonitorRows[] = {
    {app::MonitorKind::Gps, core::strings::kGpsStatusCaption, settings::kGpsStatusWindow},
    {app::MonitorKind::Gsm, core::strings::kGsmStatusCaption, settings::kGsmStatusWindow},
    {app::MonitorKind::Install, core::strings::kInstallStatusCaption,
     settings::kInstallStatusWindow},
    {app::MonitorKind::Constellation, core::strings::kConstellationCaption,
     settings::kConstellationStatisticsWindow},
};

}  // namespace

MainWindow::MainWindow(Context context, QWidget* parent)
    : QMainWindow(parent), m_context(std::move(context)) {
    setObjectName("MainFrm");
    setWindowIcon(QIcon(qs(resources::iconPath(resources::kProgramIcon))));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName("mdiArea");
    setCentralWidget(m_mdi);
    m_statusBar = new MMStatusBar(m_context.strings, this);
    setStatusBar(m_statusBar);

    // Actions must exist before the toolbar, which looks them up by id, and the monitors must
    // exist before the frame's handler is handed to them below.
    createActions();
    createToolBar();
    createMonitors();

    // connectingDialogs is called once, here, and its result is shared by every Connecting dialog
    // the factory makes; the factory dereferences m_frame only when a connection starts, after
    // m_frame is set.
    app::CMainFrame::Services services{
        m_context.prompt, m_context.strings, m_context.settings, m_context.userStore,
        m_context.drivers,
        // The Connecting dialog tells the frame of a Cancel; the frame exists by then.
        [this, views = connectingDialogs([this] { return this; })](link::CCommHandler& handler) {
            return std::make_unique<app::CConnectProgressDlg>(handler.loop(), m_frame->handle(),
                                                              handler.handle(), views);
        },
        m_context.browsers, m_context.accessLevel, gaugeFactory(*m_statusBar),
        m_context.prepareRemote};
    m_frame = std::make_unique<app::CMainFrame>(m_context.loop, std::move(services), *this);
    m_lmuChooser =
        std::make_unique<WorkOrderLmuChooser>(m_context.strings, [this] { return this; });
    m_frame->workOrder().setChooser(m_lmuChooser.get());
    m_frame->workOrder().setProgress(
        [this] { return std::make_unique<ReadingProgressDlg>(m_context.strings, this); });
    // The monitors receive the link handler only now, as it belongs to the frame; the destructor
    // takes it away again before the frame goes.
    for (MonitorFrame* monitor : m_monitors)
        monitor->setHandler(&m_frame->handler());
    routeWindowCommands();
    // Record session resolves the handler on each use and gets nullptr once m_frame is gone.
    m_recordSession = std::make_unique<RecordSessionCommand>(
        this, m_context.loop, m_context.strings, m_context.prompt,
        [this] { return m_frame ? &m_frame->handler() : nullptr; });
    // Built after m_recordSession so that the File menu gets its entry; menuChanged also needs
    // m_frame's menu.
    menuChanged();
    resize(kPreferredSize);

    m_updateTimer = new QTimer(this);
    connect(m_updateTimer, &QTimer::timeout, this, &MainWindow::updateCommands);
    m_updateTimer->start(kUpdateInterval);
    updateCommands();
}

MainWindow::~MainWindow() {
    // Stopped first so that no timer tick calls updateCommands on a frame being torn down.
    m_updateTimer->stop();
    // The monitors unregister while the handler still exists, then the link ends.
    for (MonitorFrame* monitor : m_monitors) {
        monitor->stop();
        monitor->setHandler(nullptr);
    }
    m_frame.reset();
}

void MainWindow::createActions() {
    for (const app::CommandInfo& info : app::commandTable()) {
        auto* action = new QAction(qs(info.caption), this);
        // Object names are "command" followed by the id; for id 57 that is command57, so an action
        // can be found by name.
        action->setObjectName(QStringLiteral("command%1").arg(info.id));
        action->setStatusTip(qs(info.prompt));
        action->setToolTip(qs(info.toolTip));
        const int id = info.id;
        // After each command the enabled and checked states are refreshed at once instead of
        // waiting for the next timer tick.
        connect(action, &QAction::triggered, this, [this, id] {
            m_frame->onCommand(id);
            updateCommands();
        });
        m_actions[id] = action;
    }
    // These three show a tick; updateCommands sets it from the frame and from the bars'
    // visibility.
    for (const int id : {app::cmd::kAdvanced, app::cmd::kToolbar, app::cmd::kStatusBar})
        m_actions[id]->setCheckable(true);
    // Keys shown beside their menu items; the window holds the actions too, so that the keys work
    // while the menus are closed.
    for (const auto& [id, keys] :
         {std::pair{app::cmd::kExit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
          std::pair{app::cmd::kLocalConnection, QKeySequence(Qt::CTRL | Qt::Key_L)},
          std::pair{app::cmd::kRemoteConnection, QKeySequence(Qt::CTRL | Qt::Key_R)},
          std::pair{app::cmd::kDisconnect, QKeySequence(Qt::CTRL | Qt::Key_D)}}) {
        m_actions.at(id)->setShortcut(keys);
        addAction(m_actions.at(id));
    }
    // These keys go through QShortcut without an action, so no menu item shows them.
    addShortcut(QKeySequence(Qt::Key_T), app::cmd::kConstellationLog);
    addShortcut(QKeySequence::New, app::cmd::kNew);
    addShortcut(QKeySequence::HelpContents, app::cmd::kHelpTopics);
    addShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), app::cmd::kAppearance);
}

void MainWindow::addShortcut(const QKeySequence& keys, int command) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this, command] {
        m_frame->onCommand(command);
        updateCommands();
    });
}

void MainWindow::createToolBar() {
    m_toolBar = new QToolBar(tr("Toolbar"), this);
    m_toolBar->setObjectName("toolBar128");
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setMovable(true);  // with its gripper
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Icons are taken in order for the non-separator entries only: kOpenWorkOrder gets icon 0,
    // kLocalConnection icon 1, and the eleven commands use icons 0 to 10.
    std::size_t icon = 0;
    for (const int id : kToolbarCommands) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = m_actions.at(id);
        a->setIcon(QIcon(qs(resources::iconPath(resources::kToolbarIcons.at(icon++)))));
        m_toolBar->addAction(a);
    }
    const app::CommandInfo* install = app::findCommand(app::cmd::kInstallStatus);
    // The extra button uses the last icon of kToolbarIcons and the Install Status tooltip and
    // prompt; triggering it triggers the Install Status action, so both run the same command.
    m_installChecks = new QAction(QIcon(qs(resources::iconPath(resources::kToolbarIcons.back()))),
                                  qs(install->toolTip), this);
    m_installChecks->setObjectName("installationChecks");
    m_installChecks->setStatusTip(qs(install->prompt));
    m_installChecks->setToolTip(qs(install->toolTip));
    connect(m_installChecks, &QAction::triggered, m_actions.at(app::cmd::kInstallStatus),
            &QAction::trigger);
    m_toolBar->addAction(m_installChecks);
}

void MainWindow::createMonitors() {
    // index follows the order of kMonitorRows, so the GPS window gets cascade index 0 and the
    // constellation statistics window gets 3.
    int index = 0;
    for (const MonitorRow& row : kMonitorRows) {
        MonitorFrame* window = nullptr;
        switch (row.kind) {
            case app::MonitorKind::Gps:
                window =
                    new CGPSStatus(m_context.loop, m_context.strings, m_context.userStore, index++);
                break;
            case app::MonitorKind::Install:
                window = new CInstallStatus(m_context.loop, m_context.strings, m_context.userStore,
                                            index++);
                break;
            case app::MonitorKind::Constellation:
                window = new CConstellationStatistics(m_context.loop, m_context.strings,
                                                      m_context.userStore, index++);
                break;
            case app::MonitorKind::Gsm:
                // The GSM window is also kept in m_gsm with its own type, for the BER measurement,
                // the work-order hand-over and its model.
                m_gsm = new CGSMStatus(m_context.loop, m_context.strings, m_context.prompt,
                                       m_context.userStore, index++);
                window = m_gsm;
                break;
        }
        m_mdi->addSubWindow(window);
        window->hide();
        m_monitors.at(static_cast<std::size_t>(row.kind)) = window;
    }
}

void MainWindow::routeWindowCommands() {
    using namespace app::cmd;
    m_frame->route(kCommParams, [this] {
        CCommParamDlg dialog(m_context.settings, m_context.links, m_context.strings,
                             m_context.prompt, SerialSystem{systemSerialPorts()}, this);
        // linksChanged is optional and runs only after OK.
        if (dialog.exec() == QDialog::Accepted && m_context.linksChanged) m_context.linksChanged();
    });
    m_frame->route(kToolbar, [this] { m_toolBar->setVisible(!m_toolBar->isVisible()); });
    m_frame->route(kStatusBar, [this] { m_statusBar->setVisible(!m_statusBar->isVisible()); });
    m_frame->route(kCascade, [this] { m_mdi->cascadeSubWindows(); });
    m_frame->route(kTile, [this] { m_mdi->tileSubWindows(); });
    m_frame->route(kHelpTopics, [this] {
        if (!QDesktopServices::openUrl(
                QUrl::fromLocalFile(QString::fromStdString(m_context.helpFile.string()))))
            m_context.prompt.inform(app::manualNotOpenedMessage(m_context.helpFile),
                                    core::PromptIcon::Information);
    });
    m_frame->route(kAbout, [this] {
        CAboutDlg about(m_context.strings, this);
        about.exec();
    });
    m_frame->route(kNew, [this] { CChildFrame::open(*m_mdi); });
    m_frame->route(kOpenWorkOrder, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, tr("Open Work Order"), QString(),
            qs(m_context.strings.text(core::strings::kWorkOrderFileFilter)));
        // An empty path means the file dialog was cancelled; nothing is opened.
        if (!path.isEmpty()) m_frame->openWorkOrder(path.toStdString(), -1);
    });
    routeFirmwareCommands({*m_frame, m_context.strings, m_context.prompt,
                           [this] { return m_context.settings.packetSize(); },
                           gaugeFactory(*m_statusBar), this, m_context.chooseImage});
    m_frame->route(kConstellationLog, [this] {
        CConstLogDlg dialog({&m_context.loop, m_frame->handle(), &m_frame->handler(), {}},
                            m_context.strings, m_context.prompt, this);
        dialog.setMetric(monitor::metricByLocale());
        dialog.start();
        // The dialog is shown only if the run is still going after start; when start has already
        // ended it, exec is skipped.
        if (dialog.run().outcome() == monitor::ConstLogRun::Outcome::Running) dialog.exec();
    });
    m_frame->route(kBerMeasurement, [this] { m_gsm->runBerMeasurement(); });
    routeMaintenanceCommands(*m_frame, m_context.prompt, this);
    routeCommissioningCommands({*this, m_context.strings, m_context.prompt, m_context.settings,
                                m_context.chooseReport, m_context.openReport});
}

void MainWindow::handWorkOrderToGsm(std::optional<bool> americanBands,
                                    std::span<const std::uint16_t> channelBsicPairs) {
    // An unknown band and an empty neighbour list leave the GSM window's current values as they
    // are.
    if (americanBands) m_gsm->setWorkOrderBand(*americanBands);
    if (!channelBsicPairs.empty()) m_gsm->setWorkOrderNeighbours(channelBsicPairs);
}

QAction* MainWindow::action(int command) const {
    // Unknown command ids give nullptr; menuChanged skips menu items without an action.
    const auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : it->second;
}

MonitorFrame& MainWindow::monitorWindow(app::MonitorKind kind) const {
    return *m_monitors.at(static_cast<std::size_t>(kind));
}

void MainWindow::updateCommands() {
    // The measuring flag is handed to the frame before updatePass and commandState run.
    m_frame->setBerAvailable(m_gsm->model().measuring());
    m_frame->updatePass();
    // The state is taken once, and each action's enabled flag is judged against it.
    const app::CommandState state = m_frame->commandState();
    for (const auto& [id, action] : m_actions)
        action->setEnabled(m_frame->isEnabled(id, state));
    m_actions.at(app::cmd::kAdvanced)->setChecked(m_frame->isChecked(app::cmd::kAdvanced));
    m_actions.at(app::cmd::kToolbar)->setChecked(m_toolBar->isVisible());
    m_actions.at(app::cmd::kStatusBar)->setChecked(m_statusBar->isVisible());
    // The extra toolbar button follows the Install Status action's enabled state.
    m_installChecks->setEnabled(m_actions.at(app::cmd::kInstallStatus)->isEnabled());
    // Order matters: updateKeyIndicators writes pane 3 plainly, and reapplyColoredPanes then
    // restores pane 3's colour record if it has one.
    m_statusBar->updateKeyIndicators();
    m_statusBar->reapplyColoredPanes();
}

void MainWindow::exitRequested() {
    // A modal window runs its own event loop, which the close must not be stuck behind. Each is
    // closed as its Cancel or Escape would (a question then gets its negative answer); one that
    // refuses to close is given up on after a few tries and the window closes all the same.
    constexpr int kMaxModalsClosed = 8;
    QWidget* modal = QApplication::activeModalWidget();
    // Example: with two stacked modals, two passes each close one, and a third pass finds none and
    // closes the window.
    if (modal != nullptr && modal != this && m_modalsClosed < kMaxModalsClosed) {
        ++m_modalsClosed;
        modal->close();
        // Re-run from the event loop rather than at once, so the closed modal's own loop can
        // return first.
        QTimer::singleShot(0, this, &MainWindow::exitRequested);
        return;
    }
    // Reset so that a later exit request starts counting from zero.
    m_modalsClosed = 0;
    close();
}

// ---- FrameView ----

void MainWindow::setTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title));
}

void MainWindow::setPaneText(int pane, const std::string& text) {
    m_statusBar->setPaneText(pane, QString::fromStdString(text));
}

void MainWindow::menuChanged() {
    // Menus are rebuilt from scratch each time; the actions are shared, so an action's text
    // becomes that of the last menu item using it.
    menuBar()->clear();
    for (const app::Menu& menu : m_frame->menu().menus()) {
        QMenu* m = menuBar()->addMenu(QString::fromStdString(menu.caption));
        // Enabled states are refreshed just before a menu opens, not only on the timer.
        connect(m, &QMenu::aboutToShow, this, &MainWindow::updateCommands);
        for (const app::MenuItem& item : menu.items) {
            if (item.isSeparator()) {
                m->addSeparator();
                continue;
            }
            QAction* a = action(item.command);
            if (a == nullptr) continue;
            a->setText(QString::fromStdString(item.text));
            m->addAction(a);
        }
        // The record-session entry is appended only to the menu whose caption is exactly "&File".
        if (menu.caption == "&File" && m_recordSession) m_recordSession->addToMenu(*m);
    }
}

void MainWindow::setWaitCursor(bool on) {
    // Qt's override cursors stack, so each call with true needs a matching call with false.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

app::MonitorWindow& MainWindow::monitor(app::MonitorKind kind) {
    if (kind == app::MonitorKind::Gsm) return *m_gsm;
    return monitorWindow(kind);
}

std::vector<monitor::ReportRow> MainWindow::gsmReportRows() const {
    return m_gsm->model().reportRows();
}

void MainWindow::closeNow() {
    // m_closing makes closeEvent accept without asking the frame's requestClose.
    m_closing = true;
    close();
}

void MainWindow::saveMainPlacement() {
    savePlacement(m_context.userStore, settings::kMainFrameWindow, *this);
}

void MainWindow::holdWorkerQuestions(bool hold) {
    // Holding aborts the questions already pending on the prompt; releasing resumes it.
    if (hold)
        m_context.prompt.abortPending();
    else
        m_context.prompt.resume();
}

bool MainWindow::askPassword(std::string& password) {
    CPasswordDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return false;
    password = dialog.password();
    return true;
}

bool MainWindow::startNewInstance(int& errorCode) {
    QProcess process;
    // Starts another copy of this program's executable, detached and with no arguments; on failure
    // errorCode gets the QProcess error value.
    process.setProgram(QCoreApplication::applicationFilePath());
    if (process.startDetached()) return true;
    errorCode = static_cast<int>(process.error());
    return false;
}

void MainWindow::quit() {
    // Queued, so quit takes effect only after the caller has returned to the event loop.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Once closing has been decided, later close events are accepted at once; a refused
    // requestClose keeps the window open.
    if (m_closing || m_frame->requestClose()) {
        m_closing = true;
        event->accept();
        return;
    }
    event->ignore();
}

}  // namespace orvento::gui
