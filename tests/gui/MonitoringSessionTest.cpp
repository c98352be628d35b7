// The monitoring windows and the constellation log against lmu-sim, through the main window on the
// offscreen platform. With ORVENTO_SCREENSHOTS set to a folder, the windows are also saved there as
// pictures.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QPixmap>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <fstream>

#include "DesktopRig.h"
#include "DialogTestSupport.h"
#include "Processes.h"
#include "app/MainFrame.h"
#include "gui/ConstLogDlg.h"
#include "gui/ConstellationStatistics.h"
#include "gui/GPSStatus.h"
#include "gui/GPSStatusView.h"
#include "gui/InstallStatus.h"
#include "gui/MainWindow.h"
#include "gui/QtPrompt.h"
#include "link/FbusDriver.h"
#include "link/FbusLink.h"
#include "platform/QtMessageLoop.h"
#include "settings/LinkSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/MemorySettingsStore.h"

namespace orvento::gui::test {
namespace {

namespace cmd = app::cmd;

// An unreadable or missing file gives an empty string, since the iterator range then reads
// nothing.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The text up to the third day's heading: the two preloaded days, without today's, whose seconds
// depend on when it is read.
std::string preloadedPart(const std::string& log) {
    // Each search starts one past the previous match, so the same "\n\n[" is not found twice. With
    // fewer than three matches, `at` becomes npos and substr returns the whole log.
    std::size_t at = 0;
    for (int i = 0; i < 3 && at != std::string::npos; ++i)
        at = log.find("\n\n[", at + 1);
    return log.substr(0, at);
}

struct Session : DesktopRig {
    Session() {
        // The overwrite flag is set, so the runtime folder replaces any inherited value before the
        // simulator starts; the later CLI run gets the same folder.
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        // The simulator is started with port 1 and two days of preloaded history, and open() runs
        // only after it has been started.
        sim = std::make_unique<sim::test::SimProcess>(
            runtime, std::vector<std::string>{"--port", "1", "--history", "2"});
        open();
    }
    // The window is destroyed first, while the simulator and runtime folder still exist. The
    // simulator member is then destroyed before the folder it runs in.
    ~Session() { window.reset(); }

    sim::test::RuntimeFolder runtime;
    std::unique_ptr<sim::test::SimProcess> sim;
};

TEST(MonitoringSession, WindowsShowLiveDataAndTheLogMatchesTheCommandLine) {
    Session s;
    // The first line the simulator prints must contain "ready on" before any connection is tried;
    // its error output is shown if it does not.
    ASSERT_NE(s.sim->readLine().find("ready on"), std::string::npos) << s.sim->errText();
    MainWindow& w = *s.window;
    app::CMainFrame& frame = w.frame();
    w.resize(1280, 860);
    w.show();
    s.trigger(cmd::kLocalConnection);
    // The local connection counts as up once the unit's software version has been read. Commission
    // mode is only asked for after that.
    ASSERT_TRUE(s.waitFor([&] { return !frame.unitSoftwareVersion().empty(); }));
    s.trigger(cmd::kCommissionMode);
    ASSERT_TRUE(
        s.waitFor([&] { return frame.linkPhase() == link::LinkEvent::CommissioningActive; }));

    s.trigger(cmd::kGpsStatus);
    s.trigger(cmd::kInstallStatus);
    s.trigger(cmd::kConstellationStatistics);
    // The reference dynamic_cast throws std::bad_cast if a window is not of the expected class.
    auto& gps = dynamic_cast<CGPSStatus&>(w.monitorWindow(app::MonitorKind::Gps));
    auto& install = dynamic_cast<CInstallStatus&>(w.monitorWindow(app::MonitorKind::Install));
    auto& constellation =
        dynamic_cast<CConstellationStatistics&>(w.monitorWindow(app::MonitorKind::Constellation));
    EXPECT_TRUE(s.waitFor([&] {
        return gps.view().item(0, CGPSStatusView::IdColumn)->text() != "---";
    })) << "the GPS status shows satellites";
    EXPECT_EQ(gps.paneText(CGPSStatus::LatitudePane), QString::fromUtf8("N 60°10'20.345\""));
    EXPECT_TRUE(s.waitFor([&] { return install.list()->item(1, 1)->text() == "Locked"; }));
    EXPECT_TRUE(s.waitFor(
        [&] { return constellation.pane(CConstellationStatistics::TotalPane).text() != "?"; }));
    // Up to here the only prompt allowed is the one question about the measurement mode.
    EXPECT_TRUE(s.asked.size() == 1) << "only the measurement-mode question";

    w.mdiArea().tileSubWindows();
    QTest::qWait(200);
    saveShot(w, "monitoring-windows");
    gps.showMaximized();
    // The result of this wait is not checked. The five-second real wait afterwards lets a second
    // poll arrive, so the history has lines to draw.
    s.waitFor([&] { return gps.model().history().size() > 0; });
    QTest::qWait(5000);  // a second poll, so that the history has lines
    saveShot(gps, "gps-status-sky-plot");
    gps.showNormal();
    saveShot(install, "installation-status");
    saveShot(constellation, "constellation-statistics");

    // The log, as Run > Constellation Log makes it, with the save dialog's answer given.
    const auto desktopLog = s.runtime.path() / "desktop.txt";
    std::vector<std::filesystem::path> opened;
    {
        CConstLogDlg dialog({&s.loop, frame.handle(), &frame.handler(), {}}, s.strings, s.prompt,
                            &w);
        // Metric is set so that the desktop log is produced with the metric setting, like the CLI
        // log it is compared with.
        dialog.setMetric(true);
        dialog.setFileChooser([&] { return std::optional(desktopLog); });
        dialog.setFileOpener([&](const std::filesystem::path& f) {
            opened.push_back(f);
            return true;
        });
        dialog.start();
        dialog.open();
        // Waiting until the run is no longer Running covers both outcomes; the next line requires
        // Written.
        ASSERT_TRUE(s.waitFor(
            [&] { return dialog.run().outcome() != monitor::ConstLogRun::Outcome::Running; }));
        EXPECT_EQ(dialog.run().outcome(), monitor::ConstLogRun::Outcome::Written);
    }
    EXPECT_EQ(opened, std::vector<std::filesystem::path>{desktopLog});

    s.trigger(cmd::kDisconnect);
    ASSERT_TRUE(s.waitFor([&] { return frame.linkPhase() == link::LinkEvent::Disconnected; }));
    // Disconnecting also stops the GPS window's polling.
    EXPECT_FALSE(gps.started());

    const auto cliLog = s.runtime.path() / "cli.txt";
    // The CLI writes its log against the same simulator after the desktop has disconnected. Only
    // the preloaded days are compared, since today's seconds depend on when each log was read.
    const sim::test::CliResult cli = sim::test::runCli(
        s.runtime, {"--port", "1", "--yes", "constellation-log", cliLog.string()});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    const std::string desktop = readFile(desktopLog);
    EXPECT_EQ(preloadedPart(desktop), preloadedPart(readFile(cliLog)));
    // The literal is split after \xC2\xB0 because a hex escape keeps taking hex digits, and
    // "\xB010" would be read as one escape.
    EXPECT_NE(desktop.find("Latitude:       N 60\xC2\xB0"
                           "10'20.345\"\n"),
              std::string::npos);
    EXPECT_NE(desktop.find("Duration for  4 visible satellites = 1800\n"), std::string::npos)
        << desktop;
}

}  // namespace
}  // namespace orvento::gui::test
