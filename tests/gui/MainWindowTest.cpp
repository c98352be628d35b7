#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "Processes.h"
#include "app/Commands.h"
#include "gui/ClockTimingDlg.h"
#include "gui/GSMStatus.h"
#include "gui/MMStatusBar.h"
#include "gui/MainWindow.h"
#include "gui/MonitorSubWindow.h"
#include "gui/ParamDialog.h"
#include "gui/QtPrompt.h"
#include "link/FbusDriver.h"
#include "link/FbusLink.h"
#include "platform/QtMessageLoop.h"
#include "platform/TerminationSignals.h"
#include "settings/ManagerSettings.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsKeys.h"

namespace orvento::gui {
namespace {

using namespace std::chrono_literals;
namespace cmd = app::cmd;

// The main window over an in-memory settings store, with the local driver on the real link and
// every question answered with Yes.
struct WindowRig {
    explicit WindowRig(std::filesystem::path helpFile = {}) {
        prompt.setAnswerHook([this](std::string_view text, core::PromptButtons buttons,
                                    core::PromptIcon) -> std::optional<core::PromptAnswer> {
            asked.emplace_back(text);
            return buttons == core::PromptButtons::YesNo ? core::PromptAnswer::Yes
                                                         : core::PromptAnswer::Ok;
        });
        window = std::make_unique<MainWindow>(
            MainWindow::Context{loop,
                                prompt,
                                strings,
                                settings,
                                store,
                                links,
                                link::localDriverFactory(fbus),
                                {},
                                [] { return settings::AccessLevel::FullControl; },
                                std::move(helpFile),
                                {},
                                [this] { ++linksChanges; }});
        window->frame().create({});
    }
    ~WindowRig() { window.reset(); }

    bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
        return QTest::qWaitFor(condition, ms);
    }
    void trigger(int command) {
        window->updateCommands();
        ASSERT_TRUE(window->action(command)->isEnabled()) << command;
        window->action(command)->trigger();
    }

    platform::QtMessageLoop loop;
    core::StringTable strings;
    settings::MemorySettingsStore store;
    settings::CManagerSettings settings{store};
    settings::LinkSettings links{store};
    int linksChanges = 0;
    std::vector<std::string> asked;
    QtPrompt prompt{[] { return nullptr; }};
    link::FbusLink fbus;
    std::unique_ptr<MainWindow> window;
};

// Makes this process use the runtime folder too, so that COM1 is the simulator's link there.
const sim::test::RuntimeFolder& useRuntime(const sim::test::RuntimeFolder& runtime) {
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    return runtime;
}

// A simulated unit on COM1.
struct SimulatedUnit {
    bool ready() { return process.readLine().find("ready on") != std::string::npos; }

    sim::test::RuntimeFolder runtime;
    sim::test::SimProcess process{useRuntime(runtime), {"--port", "1"}};
};

QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (const QAction* a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST(MainWindow, MenusToolbarAndPanes) {
    WindowRig rig;
    MainWindow& w = *rig.window;
    EXPECT_EQ(w.windowTitle(), "Ardane Belvik Networks Orvento");
    QStringList menus;
    for (const QAction* m : w.menuBar()->actions())
        menus << m->text();
    // The stored settings ask for the basic menu (advanced mode 0): the frame starts with it.
    EXPECT_EQ(menus, (QStringList{"&File", "&View", "&Run", "&Maintenance", "&Status", "&Window",
                                  "&Help"}));
    const QList<QAction*> top = w.menuBar()->actions();
    EXPECT_EQ(texts(top[0]->menu()->actions()),
              (QStringList{"&Open Work Order...", "&Communication Parameters...",
                           "&Record Session...", "-", "E&xit"}));
    EXPECT_EQ(texts(top[2]->menu()->actions()).mid(0, 4),
              (QStringList{"&Local Connection", "Remote &Connection...", "Commission &Mode",
                           "&Disconnect"}));
    EXPECT_EQ(texts(top[3]->menu()->actions()),
              (QStringList{"GPS &Parameters...", "&Reset LMU...", "-", "&User Information...",
                           "&Version Information"}));
    EXPECT_EQ(w.action(cmd::kLocalConnection)->statusTip(),
              "Creates a local connection to the LMU unit");
    EXPECT_EQ(w.action(cmd::kLocalConnection)->toolTip(), "Local Connection");

    // Toolbar 128: twelve buttons with images, three separators.
    const QList<QAction*> buttons = w.toolBar()->actions();
    ASSERT_EQ(buttons.size(), 15);
    int images = 0;
    for (const QAction* b : buttons)
        if (!b->isSeparator() && !b->icon().isNull()) ++images;
    EXPECT_EQ(images, 12);
    EXPECT_EQ(buttons.last(), w.installationChecksAction());
    EXPECT_EQ(buttons[12], w.action(cmd::kInstallStatus));

    // Status bar: message pane, two information panes of the given widths, key indicators.
    EXPECT_EQ(w.statusPanes().paneRect(1).width(), MMStatusBar::kPane1Width);
    EXPECT_EQ(w.statusPanes().paneRect(2).width(), MMStatusBar::kPane2Width);
    EXPECT_EQ(w.statusPanes().paneText(3), "CAP");
    EXPECT_EQ(w.statusPanes().paneText(5), "SCRL");

    // The monitoring windows exist, hidden, in the MDI area.
    EXPECT_EQ(w.mdiArea().subWindowList().size(), 4);
    for (const QMdiSubWindow* s : w.mdiArea().subWindowList())
        EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(w.monitorWindow(app::MonitorKind::Constellation).windowTitle(),
              "GPS Constellation Statistics");
}

TEST(MainWindow, TheTwelfthButtonShowsInstallationStatus) {
    WindowRig rig;
    MainWindow& w = *rig.window;
    w.updateCommands();
    EXPECT_FALSE(w.installationChecksAction()->isEnabled());  // not in commissioning mode
    EXPECT_FALSE(w.action(cmd::kDisconnect)->isEnabled());
    EXPECT_TRUE(w.action(cmd::kLocalConnection)->isEnabled());
    EXPECT_FALSE(w.action(cmd::kGpsParams)->isEnabled());  // its dialog is not there yet
}

TEST(MainWindow, KeysOfExitConnectAndDisconnect) {
    WindowRig rig;
    MainWindow& w = *rig.window;
    EXPECT_EQ(w.action(cmd::kExit)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(w.action(cmd::kLocalConnection)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_EQ(w.action(cmd::kRemoteConnection)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(w.action(cmd::kDisconnect)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));

    // Ctrl+Q with every menu closed ends the program as File > Exit does.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(rig.waitFor([&] { return !w.isVisible(); }));
}

// Receives the URLs the program asks the desktop to open.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Help Topics hands the manual to the desktop; where nothing can show it (the offscreen platform
// opens no URL), the user learns where the file is.
TEST(MainWindow, HelpTopicsOpensTheManualOrSaysWhereItIs) {
    const std::filesystem::path manual = "/opt/orvento/orvento-help.html";
    WindowRig rig(manual);
    rig.trigger(cmd::kHelpTopics);
    ASSERT_EQ(rig.asked.size(), 1u);
    EXPECT_NE(rig.asked[0].find("Open this file in a web browser:\n" + manual.string()),
              std::string::npos)
        << rig.asked[0];

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    rig.trigger(cmd::kHelpTopics);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(manual))});
    EXPECT_EQ(rig.asked.size(), 1u);  // no second message
}

// Confirmed Communication Parameters reach the link at once (the devices chosen for port numbers);
// a cancelled dialog changes nothing.
TEST(MainWindow, ConfirmedCommunicationParametersReachTheLink) {
    WindowRig rig;
    for (const bool confirm : {false, true}) {
        QTimer::singleShot(0, [confirm] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Communication Parameters");
            confirm ? dialog->accept() : dialog->reject();
        });
        rig.trigger(cmd::kCommParams);
        EXPECT_EQ(rig.linksChanges, confirm ? 1 : 0);
    }
}

TEST(MainWindow, ClosingWhenIdleSavesThePlacement) {
    WindowRig rig;
    rig.window->show();
    EXPECT_TRUE(rig.window->close());
    settings::CRegistry registry(rig.store);
    settings::WindowPlacement placement;
    EXPECT_TRUE(registry.restorePlacement("MainFrm", placement, {4000, 4000, 32, 32}));
    EXPECT_GT(placement.right, placement.left);
}

// One session against a simulated unit, driven through the window's own actions.
TEST(MainWindow, SessionAgainstTheSimulator) {
    SimulatedUnit unit;
    ASSERT_TRUE(unit.ready()) << unit.process.errText();

    WindowRig rig;
    MainWindow& w = *rig.window;
    app::CMainFrame& frame = w.frame();
    w.show();
    rig.trigger(cmd::kLocalConnection);
    EXPECT_EQ(w.windowTitle(), "Ardane Belvik Networks Orvento - Local (COM1)");
    ASSERT_TRUE(rig.waitFor([&] { return !frame.unitSoftwareVersion().empty(); }))
        << "no type read; asked: " << (rig.asked.empty() ? "" : rig.asked.front());
    EXPECT_EQ(frame.handler().GetLinkLevel(), 1);
    EXPECT_TRUE(rig.asked.empty());  // compatible unit, no message

    rig.trigger(cmd::kCommissionMode);
    ASSERT_TRUE(rig.waitFor([&] { return frame.handler().GetLinkLevel() == 3; }));
    EXPECT_TRUE(
        rig.waitFor([&] { return frame.linkPhase() == link::LinkEvent::CommissioningActive; }));
    EXPECT_TRUE(w.monitorWindow(app::MonitorKind::Gps).started());
    w.updateCommands();
    EXPECT_TRUE(w.action(cmd::kGpsStatus)->isEnabled());
    EXPECT_TRUE(w.installationChecksAction()->isEnabled());
    w.installationChecksAction()->trigger();
    EXPECT_TRUE(w.monitorWindow(app::MonitorKind::Install).isVisible());

    rig.trigger(cmd::kDisconnect);
    EXPECT_TRUE(rig.waitFor([&] { return frame.linkPhase() == link::LinkEvent::Disconnected; }));
    EXPECT_EQ(frame.handler().GetLinkLevel(), 0);
    EXPECT_FALSE(w.monitorWindow(app::MonitorKind::Install).isVisible());
    EXPECT_FALSE(w.monitorWindow(app::MonitorKind::Gps).started());
    EXPECT_EQ(w.windowTitle(), "Ardane Belvik Networks Orvento");
    // The one question: the simulated unit was measuring when commissioning mode was asked for.
    ASSERT_EQ(rig.asked.size(), 1u);
    EXPECT_EQ(rig.asked[0].rfind("The target device is in the measurement mode.", 0), 0u);
}

// What a work order names reaches the GSM window: its bands and its channel, BSIC pairs.
TEST(MainWindow, WorkOrderBandAndNeighboursReachTheGsmWindow) {
    WindowRig rig;
    MainWindow& w = *rig.window;
    const std::uint16_t pairs[] = {70, 12, 512, 41};
    w.handWorkOrderToGsm(true, pairs);
    const monitor::GSMStatusModel& model = w.gsmWindow().model();
    EXPECT_EQ(model.band(), 4);
    EXPECT_EQ(model.neighbours(), (monitor::NeighbourList{{70, 512}, {12, 41}}));
    w.handWorkOrderToGsm(false, {});
    EXPECT_EQ(model.band(), 3);
    EXPECT_EQ(model.neighbours().channels.size(), 2u) << "no list: the one before stays";
    w.handWorkOrderToGsm(std::nullopt, {});
    EXPECT_EQ(model.band(), 3) << "no band named";
}

// The GSM window in EOTD mode against the simulated unit: its command shows it searching, and BER
// Measurement is enabled once its receiver measures the cells.
TEST(MainWindow, GsmReceiverStatusInEotdMode) {
    SimulatedUnit unit;
    ASSERT_TRUE(unit.ready()) << unit.process.errText();

    WindowRig rig;
    MainWindow& w = *rig.window;
    app::CMainFrame& frame = w.frame();
    w.show();
    rig.trigger(cmd::kLocalConnection);
    ASSERT_TRUE(rig.waitFor([&] { return !frame.unitSoftwareVersion().empty(); }));
    rig.trigger(cmd::kCommissionMode);
    ASSERT_TRUE(
        rig.waitFor([&] { return frame.linkPhase() == link::LinkEvent::CommissioningActive; }));
    w.updateCommands();
    EXPECT_FALSE(w.action(cmd::kGsmStatus)->isEnabled()) << "EOTD mode is off";

    settings::CRegistry registry(rig.store);
    ASSERT_TRUE(registry.create(settings::kSettingsKey));
    ASSERT_TRUE(registry.writeDword(settings::kEotdModeValue, 1));
    registry.close();
    rig.settings.load();
    w.updateCommands();
    EXPECT_FALSE(w.action(cmd::kBerMeasurement)->isEnabled());
    rig.trigger(cmd::kGsmStatus);
    EXPECT_TRUE(w.gsmWindow().isVisible());
    ASSERT_TRUE(rig.waitFor([&] { return w.gsmWindow().model().measuring(); }, 60000));
    w.updateCommands();
    EXPECT_TRUE(w.action(cmd::kBerMeasurement)->isEnabled());
    EXPECT_FALSE(frame.gsmReportRows().empty());

    rig.trigger(cmd::kDisconnect);
    EXPECT_TRUE(rig.waitFor([&] { return frame.linkPhase() == link::LinkEvent::Disconnected; }));
    EXPECT_FALSE(w.gsmWindow().isVisible());
    w.updateCommands();
    EXPECT_FALSE(w.action(cmd::kBerMeasurement)->isEnabled());
}

// Exit while in commissioning mode: the unit is taken out of it and the window closes when the
// link reports the disconnection.
TEST(MainWindow, ExitWhileConnectedDisconnectsFirst) {
    SimulatedUnit unit;
    ASSERT_TRUE(unit.ready()) << unit.process.errText();

    WindowRig rig;
    MainWindow& w = *rig.window;
    w.show();
    rig.trigger(cmd::kLocalConnection);
    ASSERT_TRUE(rig.waitFor([&] { return !w.frame().unitSoftwareVersion().empty(); }));
    rig.trigger(cmd::kCommissionMode);
    ASSERT_TRUE(
        rig.waitFor([&] { return w.frame().linkPhase() == link::LinkEvent::CommissioningActive; }));
    const std::string commissioningMode = unit.process.command("mode");
    rig.trigger(cmd::kExit);
    EXPECT_TRUE(rig.waitFor([&] { return !w.isVisible(); }));
    EXPECT_EQ(w.frame().handler().GetLinkLevel(), 0);
    EXPECT_NE(unit.process.command("mode"), commissioningMode)
        << "the unit stayed in commissioning mode";
}

// SIGTERM while in commissioning mode, with a modal dialog open: the dialog is closed, the unit is
// taken out of commissioning mode and disconnected, and the window closes, as File > Exit does.
TEST(MainWindow, TerminationSignalExitsAsFileExitDoes) {
    SimulatedUnit unit;
    ASSERT_TRUE(unit.ready()) << unit.process.errText();

    WindowRig rig;
    MainWindow& w = *rig.window;
    const platform::TerminationSignals termination([&w](int) { w.exitRequested(); });
    ASSERT_TRUE(termination.installed()) << termination.error();
    w.show();
    rig.trigger(cmd::kLocalConnection);
    ASSERT_TRUE(rig.waitFor([&] { return !w.frame().unitSoftwareVersion().empty(); }));
    rig.trigger(cmd::kCommissionMode);
    ASSERT_TRUE(
        rig.waitFor([&] { return w.frame().linkPhase() == link::LinkEvent::CommissioningActive; }));
    const std::string commissioningMode = unit.process.command("mode");

    QDialog dialog(&w);
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(rig.waitFor([&] { return !w.isVisible(); }));
    EXPECT_EQ(w.frame().handler().GetLinkLevel(), 0);
    EXPECT_NE(unit.process.command("mode"), commissioningMode)
        << "the unit stayed in commissioning mode";
}

// ---- The Maintenance dialogs against the simulator ----

// What a control shows, as text: a box's or label's text, a check mark, a combo's or picker's
// entry.
QString shown(const QWidget* w) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (const auto* d = qobject_cast<const QDateTimeEdit*>(w))
        return d->date().toString(Qt::ISODate);
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->isChecked() ? "checked" : "unchecked";
    return "<none>";
}

// Issues command and, while its modal dialog runs, waits until it has read the unit's values and
// hands it to use, which ends it. False when no dialog showed values.
bool withDialog(WindowRig& rig, int command, const std::function<void(CParamDialog&)>& use) {
    bool used = false;
    QTimer::singleShot(0, [&] {
        CParamDialog* dialog = nullptr;
        const bool read = rig.waitFor([&] {
            dialog = rig.window->findChild<CParamDialog*>();
            return dialog != nullptr && dialog->isVisible() && dialog->dialogModel().okEnabled();
        });
        if (read) {
            used = true;
            use(*dialog);
        }
        // Whatever happened, the dialog ends here, so that the command returns.
        if (dialog != nullptr && dialog->isVisible()) dialog->reject();
    });
    rig.trigger(command);
    return used;
}

void clickOk(CParamDialog& dialog) {
    static_cast<QAbstractButton*>(dialog.control(app::kIdOk))->click();
}

// Connected to the simulated unit.
void connectLocal(WindowRig& rig) {
    rig.window->show();
    rig.trigger(cmd::kLocalConnection);
    ASSERT_TRUE(rig.waitFor([&] { return !rig.window->frame().unitSoftwareVersion().empty(); }));
}

// Connected to the simulated unit and in commissioning mode.
void commission(WindowRig& rig) {
    if (rig.window->frame().handler().GetLinkLevel() == 0) connectLocal(rig);
    rig.trigger(cmd::kCommissionMode);
    ASSERT_TRUE(rig.waitFor(
        [&] { return rig.window->frame().linkPhase() == link::LinkEvent::CommissioningActive; }));
}

TEST(MaintenanceDialogs, EveryDialogOpensWithTheUnitsValues) {
    SimulatedUnit unit;
    ASSERT_TRUE(unit.ready()) << unit.process.errText();
    WindowRig rig;
    // Version Information works before commissioning mode too.
    connectLocal(rig);
    rig.window->updateCommands();
    EXPECT_FALSE(rig.window->action(cmd::kGpsParams)->isEnabled());
    QString version;
    EXPECT_TRUE(withDialog(rig, cmd::kVersionInfo, [&](CParamDialog& d) {
        version = shown(d.control(1065));
        clickOk(d);
    }));
    EXPECT_EQ(version.toStdString(), rig.window->frame().unitSoftwareVersion());

    commission(rig);
    struct Case {
        int command;
        int control;
        const char* value;  // what the simulated unit holds
    };
    // The altitude unit follows the locale the test runs in.
    const char* altitudeUnit = localeMeasure() == "0" ? "m" : "ft.";
    const Case cases[] = {
        {cmd::kGpsParams, 1128, altitudeUnit},
        {cmd::kGsmParams, 1029, "checked"},
        {cmd::kTimeCalculation, 1060, "32768"},
        {cmd::kSystemParams, 1113, "checked"},
        {cmd::kSystemParams, 1064, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
        {cmd::kRtdCompensation, 1075, "0"},
        {cmd::kClockOut, 1192, "10"},
        {cmd::kUserInfo, 1070, "1900-01-01"},
        {cmd::kVersionInfo, 1068, "FPGA 2.07"},
    };
    for (const Case& c : cases) {
        QString value;
        EXPECT_TRUE(withDialog(rig, c.command, [&](CParamDialog& d) {
            value = shown(d.control(c.control));
        })) << c.command;
        EXPECT_EQ(value, c.value) << c.command;
        // The dialog is gone with its record: the next one reads afresh.
        EXPECT_EQ(rig.window->findChild<CParamDialog*>(), nullptr) << c.command;
    }
    // The one question: commissioning mode while the unit was measuring.
    EXPECT_EQ(rig.asked.size(), 1u) << rig.asked.back();
}

TEST(MaintenanceDialogs, ClockOutTimeSettingsWritesAndReadsBack) {
    SimulatedUnit unit;
    ASSERT_TRUE(unit.ready()) << unit.process.errText();
    WindowRig rig;
    commission(rig);
    const auto type = [](CParamDialog& d, int id, const char* text) {
        auto* box = qobject_cast<QLineEdit*>(d.control(id));
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    int result = -1;
    EXPECT_TRUE(withDialog(rig, cmd::kClockOut, [&](CParamDialog& d) {
        type(d, 1191, "33");
        type(d, 1190, "44");
        clickOk(d);
        // The dialog closes when the unit took the values.
        rig.waitFor([&] { return !d.isVisible(); });
        result = d.result();
    }));
    EXPECT_EQ(result, QDialog::Accepted);
    QString clocksOut, disable;
    EXPECT_TRUE(withDialog(rig, cmd::kClockOut, [&](CParamDialog& d) {
        clocksOut = shown(d.control(1191));
        disable = shown(d.control(1190));
    }));
    EXPECT_EQ(clocksOut, "33");
    EXPECT_EQ(disable, "44");
}

}  // namespace
}  // namespace orvento::gui

#include "MainWindowTest.moc"
