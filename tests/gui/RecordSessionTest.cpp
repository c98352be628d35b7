// File > Record Session on the offscreen platform against lmu-sim: the desktop's session is
// recorded in the command line's format and lmu-sim replays it to another desktop session.

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <fstream>

#include "DesktopRig.h"
#include "Processes.h"
#include "app/MainFrame.h"
#include "gui/GPSStatus.h"
#include "gui/GPSStatusView.h"
#include "gui/MainWindow.h"
#include "gui/QtPrompt.h"
#include "gui/RecordSessionCommand.h"
#include "link/FbusDriver.h"
#include "link/FbusLink.h"
#include "link/SessionRecording.h"
#include "platform/QtMessageLoop.h"
#include "settings/LinkSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/MemorySettingsStore.h"

namespace orvento::gui::test {
namespace {

namespace cmd = app::cmd;

// The desktop program on the offscreen platform, with the runtime folder of a test's simulator.
struct Desktop : DesktopRig {
    // Setting the variable before open() makes the program look in the same runtime folder as the
    // test's simulator; the third argument 1 replaces any value left by an earlier case in the
    // same process.
    explicit Desktop(const sim::test::RuntimeFolder& runtime) {
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        open();
        window->show();
    }

    // Connects, enters commissioning mode and waits for the GPS status to show satellites; the
    // satellite of the first channel.
    QString connectAndWatchGps() {
        app::CMainFrame& frame = window->frame();
        trigger(cmd::kLocalConnection);
        // An empty unit software version means no answer has come yet, so a non-empty one shows
        // the local connection reached the unit before commissioning is asked for.
        EXPECT_TRUE(waitFor([&] { return !frame.unitSoftwareVersion().empty(); }));
        trigger(cmd::kCommissionMode);
        EXPECT_TRUE(
            waitFor([&] { return frame.linkPhase() == link::LinkEvent::CommissioningActive; }));
        trigger(cmd::kGpsStatus);
        // The reference cast throws std::bad_cast if the GPS monitor is not a CGPSStatus, which
        // ends the case instead of reading the wrong view.
        auto& gps = dynamic_cast<CGPSStatus&>(window->monitorWindow(app::MonitorKind::Gps));
        EXPECT_TRUE(
            waitFor([&] { return gps.view().item(0, CGPSStatusView::IdColumn)->text() != "---"; }));
        return gps.view().item(0, CGPSStatusView::IdColumn)->text();
    }
    void disconnect() {
        trigger(cmd::kDisconnect);
        EXPECT_TRUE(
            waitFor([&] { return window->frame().linkPhase() == link::LinkEvent::Disconnected; }));
    }
};

// Matches the menu by its text, mnemonic ampersand included, and returns nullptr when no top-level
// item has that text and a submenu.
QMenu* fileMenu(MainWindow& window) {
    for (QAction* a : window.menuBar()->actions())
        if (a->menu() != nullptr && a->text() == "&File") return a->menu();
    return nullptr;
}

TEST(RecordSession, TheItemSitsInTheFileMenuAboveExitAndOffersADatedName) {
    sim::test::RuntimeFolder runtime;
    Desktop d(runtime);
    QMenu* menu = fileMenu(*d.window);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    // indexOf gives -1 when the action is not in the menu, which the next assertion rejects before
    // any indexing.
    const auto at = items.indexOf(d.window->recordSession().action());
    ASSERT_GE(at, 0);
    // The separator and Exit are read at at + 1 and at + 2, so both must exist.
    ASSERT_LT(at + 2, items.size());
    EXPECT_TRUE(items[at + 1]->isSeparator());
    EXPECT_EQ(items[at + 2], d.window->action(cmd::kExit));
    EXPECT_TRUE(d.window->recordSession().action()->isCheckable());

    // tm_year counts from 1900 and tm_mon from zero, so 126 and 11 appear as 2026 and 12 in the
    // name, and each time field is padded to two digits, 9, 5 and 7 giving 090507.
    std::tm t{};
    t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 3, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
    EXPECT_EQ(RecordSessionCommand::defaultFileName(t), "orvento-session-20261203-090507.txt");
}

TEST(RecordSession, CancellingTheFileDialogOrAFileThatCannotBeWrittenLeavesItUnchecked) {
    sim::test::RuntimeFolder runtime;
    Desktop d(runtime);
    RecordSessionCommand& command = d.window->recordSession();
    std::string offered;
    // A chooser that returns an empty optional acts as a cancelled dialog; it still keeps the name
    // offered so the default can be checked.
    command.setFileChooser([&](const std::string& name) {
        offered = name;
        return std::optional<std::string>();
    });
    command.action()->trigger();
    EXPECT_FALSE(command.action()->isChecked());
    EXPECT_FALSE(command.recording());
    EXPECT_TRUE(offered.starts_with("orvento-session-")) << offered;
    // Cancelling shows no message; only the failed write below adds one.
    EXPECT_TRUE(d.asked.empty());

    // The parent folder does not exist, so the file cannot be opened for writing.
    const auto unwritable = (runtime.path() / "no-such-folder" / "s.txt").string();
    command.setFileChooser([&](const std::string&) { return std::optional(unwritable); });
    command.action()->trigger();
    EXPECT_FALSE(command.action()->isChecked());
    EXPECT_FALSE(command.recording());
    ASSERT_EQ(d.asked.size(), 1u);
    EXPECT_NE(d.asked[0].find("Cannot write the session recording"), std::string::npos)
        << d.asked[0];
    EXPECT_NE(d.asked[0].find("Choose a file in a folder you can write to"), std::string::npos);
}

TEST(RecordSession, ADesktopSessionIsRecordedAndReplaysInTheSimulator) {
    sim::test::RuntimeFolder runtime;
    const auto recording = runtime.path() / "desktop-session.txt";
    std::string recordedVersion;
    QString recordedSatellite;
    {
        sim::test::SimProcess sim(runtime, {"--port", "1"});
        // The desktop connects only after the simulator prints its ready line; on failure the
        // simulator's error output is shown.
        ASSERT_NE(sim.readLine().find("ready on"), std::string::npos) << sim.errText();
        Desktop d(runtime);
        RecordSessionCommand& command = d.window->recordSession();
        command.setFileChooser(
            [&](const std::string&) { return std::optional(recording.string()); });
        command.action()->trigger();
        ASSERT_TRUE(command.action()->isChecked());
        ASSERT_TRUE(command.recording());
        recordedSatellite = d.connectAndWatchGps();
        recordedVersion = d.window->frame().unitSoftwareVersion();
        d.disconnect();
        // Unchecking stops the recording: a later session is not added to the file.
        command.action()->trigger();
        EXPECT_FALSE(command.recording());
        // The size is taken after unchecking, so the second connection below must leave it
        // unchanged.
        const auto size = std::filesystem::file_size(recording);
        d.trigger(cmd::kLocalConnection);
        ASSERT_TRUE(
            d.waitFor([&] { return link::isConnected(d.window->frame().handler().linkLevel()); }));
        d.disconnect();
        EXPECT_EQ(std::filesystem::file_size(recording), size);
    }

    std::vector<link::RecordedMessage> messages;
    std::string error;
    ASSERT_TRUE(link::readRecording(recording.string(), messages, error)) << error;
    // At least four messages means more than one exchange was written, and the first must be a
    // request sent toward the unit.
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages.front().direction, link::Direction::ToUnit);

    // A simulator with another software version answers from the recording: the desktop sees
    // the recorded unit.
    sim::test::SimProcess replaying(runtime, {"--port", "1", "--sw-version", "LMU 9.1 R0012345",
                                              "--replay", recording.string()});
    ASSERT_NE(replaying.readLine().find("ready on"), std::string::npos) << replaying.errText();
    Desktop d(runtime);
    EXPECT_EQ(d.connectAndWatchGps(), recordedSatellite);
    EXPECT_EQ(d.window->frame().unitSoftwareVersion(), recordedVersion);
    // The two equalities above only prove the replay if the recorded version differs from the one
    // the replaying simulator was told to report.
    EXPECT_NE(recordedVersion, "LMU 9.1 R0012345");
    d.disconnect();
}

// Closing the program ends the recording with everything written.
TEST(RecordSession, ClosingTheProgramEndsTheRecordingWithEveryMessageWritten) {
    sim::test::RuntimeFolder runtime;
    const auto recording = runtime.path() / "closed.txt";
    // The simulator outlives the desktop's block, so the unit can still answer while the program
    // closes.
    sim::test::SimProcess sim(runtime, {"--port", "1"});
    ASSERT_NE(sim.readLine().find("ready on"), std::string::npos) << sim.errText();
    {
        Desktop d(runtime);
        d.window->recordSession().setFileChooser(
            [&](const std::string&) { return std::optional(recording.string()); });
        d.window->recordSession().action()->trigger();
        d.trigger(cmd::kLocalConnection);
        ASSERT_TRUE(d.waitFor([&] { return !d.window->frame().unitSoftwareVersion().empty(); }));
        d.window->close();
        // The longer limit of 5000 gives the close time to finish; leaving the block then destroys
        // the desktop.
        d.waitFor([&] { return !d.window->isVisible(); }, 5000);
    }
    std::vector<link::RecordedMessage> messages;
    std::string error;
    ASSERT_TRUE(link::readRecording(recording.string(), messages, error)) << error;
    // Both directions are needed: a file holding only requests or only answers would fail one of
    // the two checks below.
    const auto answers = std::count_if(messages.begin(), messages.end(), [](const auto& m) {
        return m.direction == link::Direction::FromUnit;
    });
    EXPECT_GT(answers, 0) << "the unit's answers are in the file";
    // count_if returns a signed count while size() is unsigned, so the size is cast to compare
    // like types.
    EXPECT_LT(answers, static_cast<long>(messages.size())) << "so are the requests";
}

}  // namespace
}  // namespace orvento::gui::test
