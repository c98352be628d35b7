/*
 * Behaviour tests of CMainFrame driven through FrameRig: connecting locally and remotely, the unit
 * type and version reads, commissioning mode and its monitoring windows, closing, automatic
 * operation, the advanced menu and the appearance password. Each test issues commands or posts
 * driver and link events, runs the loop to idle, then checks what the fake view and prompt
 * recorded, what the handler queued and its link level, and the frame's phase and command states.
 * Tests that need a fresh frame per case build their own FrameRig inside a loop instead of using
 * the fixture.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "FrameRig.h"
#include "link/HaldeErrors.h"
#include "settings/Appearance.h"
#include "settings/Des.h"
#include "settings/SerialArray.h"

namespace orvento::app {
namespace {

using link::DriverEvent;
using link::LinkEvent;
using namespace std::chrono_literals;
using test::FrameRig;

// Link events travel as integers in WParam; this gives the integer for a LinkEvent.
constexpr int ev(LinkEvent e) {
    return static_cast<int>(e);
}
// The window title while disconnected; a connection appends " - " and its description.
const std::string kTitle = "Ardane Belvik Networks Orvento";
// The generic failure message; a cause from the driver, when there is one, follows it after a
// blank line.
const std::string kConnectionFailed =
    "Can't create a connection to the target device.\n\nCheck that the required cable is properly "
    "connected,\ncommunication parameters are correctly set and the\ntarget device is powered on "
    "then try again.";

using Calls = std::vector<std::string>;

// Each test gets a freshly constructed rig with the defaults: EOTD off, advanced mode 1, full
// access, a browser available.
class MainFrameTest : public ::testing::Test, public FrameRig {};

// A new frame is disconnected, only connecting is enabled, and Advanced is checked from the stored
// mode 1.
TEST_F(MainFrameTest, StartsDisconnectedWithTheTitle) {
    EXPECT_EQ(view.title, kTitle);
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::Disconnected);
    EXPECT_TRUE(frame->isEnabled(cmd::kLocalConnection));
    EXPECT_FALSE(frame->isEnabled(cmd::kDisconnect));
    EXPECT_TRUE(frame->isChecked(cmd::kAdvanced));
}

// Local port 3 is handed to the driver as "3" and shown as COM3 in both the title and the
// connection text.
TEST_F(MainFrameTest, LocalConnectionUpToTheTypeRead) {
    settings.setLocalPort(3);
    frame->onCommand(cmd::kLocalConnection);
    run();
    EXPECT_EQ(target, "3");
    EXPECT_TRUE(lastLocal);
    EXPECT_EQ(view.title, kTitle + " - Local (COM3)");
    EXPECT_EQ(frame->connectionText(), "Local (COM3)");
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::Connecting);
    // Connecting: neither connect command works, also before the handler reports a level.
    EXPECT_FALSE(frame->isEnabled(cmd::kLocalConnection));
    EXPECT_FALSE(frame->isEnabled(cmd::kRemoteConnection));

    // Opening the link queues the type read and hides the GSM and constellation windows before
    // anything is known about the unit.
    driverEvent(DriverEvent::Opened);
    EXPECT_EQ(sent(), Calls{"84 09 17 01 00 30 05"});  // the LMU type read starts
    EXPECT_EQ(view.fake(MonitorKind::Gsm).calls, Calls{"hide"});
    EXPECT_EQ(view.fake(MonitorKind::Constellation).calls, Calls{"hide"});
    // A compatible type and version bring no prompt and enable Commission Mode, while the status
    // monitors wait for commissioning.
    answer(0x3005, "VAZOZ");
    sent();
    answer(0x0001, "LMU SW 01 183010 X");
    EXPECT_EQ(frame->unitSoftwareVersion(), "LMU SW 01 183010 X");
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_TRUE(frame->isEnabled(cmd::kCommissionMode));
    EXPECT_FALSE(frame->isEnabled(cmd::kGpsStatus));
}

TEST_F(MainFrameTest, CommissionModeStartsTheMonitorsAndDisconnectStopsThem) {
    connectLocal();
    frame->onCommand(cmd::kCommissionMode);
    run();
    EXPECT_EQ(commissioningRequests, 1);
    // The request alone only moves the phase to EnteringCommissioning and turns off the commands
    // that need the finished state.
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::EnteringCommissioning);
    EXPECT_FALSE(frame->isEnabled(cmd::kCommissionMode));
    EXPECT_FALSE(frame->isEnabled(cmd::kVersionInfo));
    for (auto& m : view.monitors)
        m.calls.clear();

    // Entering restores each monitor's placement before starting it.
    driverEvent(DriverEvent::CommissioningEntered);
    for (auto& m : view.monitors)
        EXPECT_EQ(m.calls, (Calls{"restore", "start"}));
    EXPECT_EQ(frame->linkPhase(),
              link::LinkEvent::EnteringCommissioning);  // 8 leaves the phase alone
    // The active phase and link level 3 come only once the test clock has advanced.
    loop.advance(25ms);
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::CommissioningActive);
    EXPECT_EQ(handler().GetLinkLevel(), 3);
    EXPECT_TRUE(frame->isEnabled(cmd::kGpsStatus));
    EXPECT_TRUE(frame->isEnabled(cmd::kResetLmu));

    for (auto& m : view.monitors)
        m.calls.clear();
    // Disconnecting saves each window's placement before hiding and stopping it, with the worker's
    // questions held for the duration.
    frame->onCommand(cmd::kDisconnect);
    run();
    for (auto& m : view.monitors)
        EXPECT_EQ(m.calls, (Calls{"save", "hide", "stop"}));
    EXPECT_EQ(view.title, kTitle);
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::Disconnected);
    EXPECT_EQ(view.holds, (std::vector<bool>{true, false}));  // questions held while stopping
    EXPECT_TRUE(frame->isEnabled(cmd::kLocalConnection));
}

// Posted straight to the frame with no commissioning request behind it, the event starts no
// monitor.
TEST_F(MainFrameTest, CommissioningEnteredWithoutARequestStartsNothing) {
    connectLocal();
    for (auto& m : view.monitors)
        m.calls.clear();
    linkEvent(ev(LinkEvent::CommissioningEntered));
    for (auto& m : view.monitors)
        EXPECT_TRUE(m.calls.empty());
}

// A refusal shows one message and enables Commission Mode again, so the user can retry.
TEST_F(MainFrameTest, RefusedCommissioningCanBeAskedAgain) {
    connectLocal();
    frame->onCommand(cmd::kCommissionMode);
    run();
    driverEvent(DriverEvent::CommissioningRefused);
    EXPECT_EQ(prompt.asked, Calls{"Can not set target device to commissioning mode.\n Please "
                                  "check connection and try again."});
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::CommissioningRefused);
    EXPECT_TRUE(frame->isEnabled(cmd::kCommissionMode));
}

// A replaced text (a resource file beside the program) is what the user sees.
TEST_F(MainFrameTest, RefusedCommissioningShowsTheReplacedText) {
    // The text behind the string id is replaced before the frame first reads it.
    strings.replace(core::strings::kCommissioningRefused, "The unit said no.");
    connectLocal();
    frame->onCommand(cmd::kCommissionMode);
    run();
    driverEvent(DriverEvent::CommissioningRefused);
    EXPECT_EQ(prompt.asked, Calls{"The unit said no."});
}

// A failure before the link opens clears the title suffix and connection text and enables
// connecting again.
TEST_F(MainFrameTest, FailedConnectionShowsOneMessageAndResetsTheTitle) {
    frame->onCommand(cmd::kLocalConnection);
    run();
    driverEvent(DriverEvent::Failed);
    EXPECT_EQ(prompt.asked, Calls{kConnectionFailed});
    EXPECT_EQ(view.title, kTitle);
    EXPECT_EQ(frame->connectionText(), "");
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::ConnectionFailed);
    EXPECT_TRUE(frame->isEnabled(cmd::kLocalConnection));
}

// The driver's cause goes on its own line below the failure text: the system's explanation of a
// port that did not open rather than the link's generic "may be already in use".
TEST(MainFrameFailure, TheDriversCauseFollowsTheFailureText) {
    struct Case {
        const char* name;
        std::string driverError;
        std::string shown;  // below the failure text; empty: nothing added
    };
    const std::string openFailed =
        "Initialization error: Can not open port COM4 - may be already in use\n";
    const Case cases[] = {
        {"no cause", "", ""},
        {"missing device", openFailed + "/dev/ttyS3 does not exist: check the cable",
         "/dev/ttyS3 does not exist: check the cable"},
        {"no permission", openFailed + "permission denied on /dev/ttyUSB0: add your user",
         "permission denied on /dev/ttyUSB0: add your user"},
        {"busy port", openFailed + "/dev/ttyUSB0 is in use by another program",
         "/dev/ttyUSB0 is in use by another program"},
        {"open failure without explanation", openFailed,
         "Initialization error: Can not open port COM4 - may be already in use"},
        {"no answer", "Communication error: No response from phone",
         "Communication error: No response from phone"},
        {"service unreachable", "Can not reach the Halde service\nconnection refused\n",
         "Can not reach the Halde service\nconnection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig per case, because driverErrorText is taken when the driver starts.
        FrameRig rig;
        rig.driverErrorText = c.driverError;
        rig.frame->onCommand(cmd::kLocalConnection);
        rig.run();
        rig.driverEvent(DriverEvent::Failed);
        const std::string expected =
            c.shown.empty() ? kConnectionFailed : kConnectionFailed + "\n\n" + c.shown;
        EXPECT_EQ(rig.prompt.asked, Calls{expected});
        EXPECT_EQ(rig.frame->linkPhase(), link::LinkEvent::ConnectionFailed);
    }
}

// A cancel shows the plain failure text: what the driver says afterwards is no news to the user.
TEST_F(MainFrameTest, CancelShowsNoCause) {
    driverErrorText =
        "Initialization error: Can not open port COM1 - may be already in use\n"
        "/dev/ttyS0 does not exist";
    frame->onCommand(cmd::kLocalConnection);
    run();
    // The cancel reaches the frame before the driver's failure, so the driver's cause is left out
    // of the prompt.
    linkEvent(ev(LinkEvent::Cancelled));
    driverEvent(DriverEvent::Failed);
    EXPECT_EQ(prompt.asked, Calls{kConnectionFailed});
}

// The cancel marks the attempt until the driver's failure arrives; that failure is shown once and
// clears the mark.
TEST_F(MainFrameTest, CancelShowsTheFailureOnceNotTwice) {
    frame->onCommand(cmd::kLocalConnection);
    run();
    // What the Connecting dialog's Cancel posts: 11 to the frame, 1 to the handler.
    linkEvent(ev(LinkEvent::Cancelled));
    EXPECT_TRUE(frame->connectionCancelled());
    driverEvent(DriverEvent::Failed);
    EXPECT_EQ(prompt.asked, Calls{kConnectionFailed});
    EXPECT_FALSE(frame->connectionCancelled());
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::ConnectionFailed);
}

// An Opened that arrives after a cancel takes the link down to level 0 and starts no type read.
TEST_F(MainFrameTest, ALinkThatOpensAfterCancelIsClosed) {
    frame->onCommand(cmd::kLocalConnection);
    run();
    linkEvent(ev(LinkEvent::Cancelled));
    driverEvent(DriverEvent::Opened);  // the worker had opened before the cancel arrived
    EXPECT_EQ(handler().GetLinkLevel(), 0);
    EXPECT_TRUE(sent().empty());  // no type read
}

// connectLocal leaves the phase at Connecting, and this prompt does not move it.
TEST_F(MainFrameTest, LeaveFailureIsReportedWithoutChangingThePhase) {
    connectLocal();
    linkEvent(ev(LinkEvent::LeaveCommissioningFailed));
    EXPECT_EQ(
        prompt.asked,
        Calls{"Disconnect failed!\n\nReconnect, go to Commission Mode and disconnect again."});
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::Connecting);
}

TEST_F(MainFrameTest, AnIncompatibleUnitEndsTheConnectionAndTheProgram) {
    // The type VAZOY is refused: the incompatibility prompt, then the link dropped, while the
    // window closes only once the loop delivers the disconnection.
    connectLocal("VAZOY");
    EXPECT_EQ(prompt.asked,
              Calls{"The connected LMU unit is not compatible with the used Orvento software.\n\n"
                    "Switch to the correct Orvento software and try again."});
    EXPECT_EQ(handler().GetLinkLevel(), 0);  // disconnected first
    run();
    EXPECT_EQ(view.closes, 1);  // closed when the link reported it
    EXPECT_FALSE(frame->closePending());
}

// The test posts WM_LMU_RECEIVED with WParam 0 and, as LParam, the first three bytes of the queued
// type read; the frame treats this as a failed read and goes to Disconnected.
TEST_F(MainFrameTest, AFailedTypeReadActsAsDisconnectedEvent) {
    frame->onCommand(cmd::kLocalConnection);
    run();
    driverEvent(DriverEvent::Opened);
    ASSERT_EQ(sent().size(), 1u);
    handler().post(core::Message(core::WM_LMU_RECEIVED, 0, 0x840917));
    run();
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::Disconnected);
    EXPECT_EQ(handler().GetLinkLevel(), 1);  // the link itself stays
    EXPECT_TRUE(frame->unitSoftwareVersion().empty());
}

// The frame keeps one type record for the whole run: a read cut short by the end of the link must
// not leave it reading, or the next connection would skip the compatibility check.
TEST_F(MainFrameTest, ATypeReadCutShortRunsAgainOnTheNextConnection) {
    const std::string kIncompatible =
        "The connected LMU unit is not compatible with the used Orvento software.\n\n"
        "Switch to the correct Orvento software and try again.";
    // Whichever way the first attempt ended, the second one on the same rig must send the type
    // read again and run the check.
    for (const auto end : {"disconnect", "cancel as the link opens"}) {
        SCOPED_TRACE(end);
        FrameRig rig;
        rig.frame->onCommand(cmd::kLocalConnection);
        rig.run();
        rig.driverEvent(DriverEvent::Opened);  // the type read is queued, not yet sent
        if (std::string(end) == "disconnect") {
            rig.frame->onCommand(cmd::kDisconnect);
            rig.run();
            EXPECT_EQ(rig.frame->linkPhase(), link::LinkEvent::Disconnected);
            EXPECT_TRUE(rig.prompt.asked.empty());
        } else {
            // The Connecting dialog's Cancel raced the opening: 11 to the frame, 1 to the handler.
            rig.linkEvent(ev(LinkEvent::Cancelled));
            rig.driverEvent(DriverEvent::Failed);
            EXPECT_EQ(rig.frame->linkPhase(), link::LinkEvent::ConnectionFailed);
            EXPECT_EQ(rig.prompt.asked, Calls{kConnectionFailed});
        }
        rig.prompt.asked.clear();

        // Same rig: the second attempt depends on the type record the first one left behind.
        rig.frame->onCommand(cmd::kLocalConnection);
        rig.run();
        rig.driverEvent(DriverEvent::Opened);
        EXPECT_EQ(rig.sent(), Calls{"84 09 17 01 00 30 05"});
        rig.answer(0x3005, "VAZOY");
        rig.sent();
        rig.answer(0x0001, "LMU SW 01 183010 X");
        EXPECT_EQ(rig.prompt.asked, Calls{kIncompatible});  // the check ran
        EXPECT_EQ(rig.handler().GetLinkLevel(), 0);
    }
}

// A restart during commissioning stops the monitors, returns the commands to their connected state
// and explains in pane 0.
TEST_F(MainFrameTest, AUnitRestartInCommissioningModeStopsTheMonitors) {
    connectLocal();
    enterCommissioning();
    ASSERT_TRUE(frame->isEnabled(cmd::kGpsStatus));
    driverEvent(DriverEvent::UnitRestarted);
    EXPECT_EQ(view.fake(MonitorKind::Gps).calls.back(), "stop");
    EXPECT_TRUE(frame->isEnabled(cmd::kCommissionMode));
    EXPECT_FALSE(frame->isEnabled(cmd::kGpsStatus));
    EXPECT_EQ(view.panes[0],
              "The LMU restarted: it measures again and is no longer in commissioning mode.");
    // Disconnecting later stops nothing twice.
    const auto calls = view.fake(MonitorKind::Gps).calls.size();
    frame->onCommand(cmd::kDisconnect);
    run();
    EXPECT_EQ(view.fake(MonitorKind::Gps).calls.size(), calls);
}

// A driver failure during commissioning gets the handling of a failed connection: monitors
// stopped, one prompt, connecting enabled and disconnect off.
TEST_F(MainFrameTest, ALinkLostInCommissioningModeStopsTheMonitorsAndSaysSo) {
    connectLocal();
    enterCommissioning();
    driverEvent(DriverEvent::Failed);  // what the driver reports when its device goes away
    EXPECT_EQ(view.fake(MonitorKind::Gps).calls.back(), "stop");
    EXPECT_EQ(prompt.asked, Calls{kConnectionFailed});
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::ConnectionFailed);
    EXPECT_TRUE(frame->isEnabled(cmd::kLocalConnection));
    EXPECT_FALSE(frame->isEnabled(cmd::kDisconnect));
}

// While connected, requestClose returns false and disconnects; the close, with the placement saved
// once, happens when the disconnection event is handled.
TEST_F(MainFrameTest, ClosingWhileConnectedDisconnectsFirst) {
    connectLocal();
    EXPECT_FALSE(frame->requestClose());
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(handler().GetLinkLevel(), 0);
    run();  // the disconnection event arrives
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(view.placementsSaved, 1);
}

// The failed type read left the phase Disconnected while the link stays at level 1; Exit must
// still end in a close.
TEST_F(MainFrameTest, ClosingWhileConnectedAfterAFailedTypeReadStillCloses) {
    frame->onCommand(cmd::kLocalConnection);
    run();
    driverEvent(DriverEvent::Opened);
    handler().post(core::Message(core::WM_LMU_RECEIVED, 0, 0x840917));
    run();
    ASSERT_EQ(frame->linkPhase(), link::LinkEvent::Disconnected);
    frame->onCommand(cmd::kExit);
    run();
    EXPECT_EQ(view.closes, 1);
}

// With nothing connected, requestClose closes at once and stores the toggled advanced flag, 0 for
// basic.
TEST_F(MainFrameTest, ClosingWhenIdleSavesPlacementAndAdvancedFlag) {
    frame->onCommand(cmd::kAdvanced);  // to basic
    EXPECT_TRUE(frame->requestClose());
    EXPECT_EQ(view.placementsSaved, 1);
    EXPECT_EQ(settings.advancedMode(), 0);
}

// The scripted No cancels the first reset; the second question gets the default Yes and the reset
// request is queued.
TEST_F(MainFrameTest, ResetAsksFirst) {
    connectLocal();
    enterCommissioning();
    prompt.answers = {core::PromptAnswer::No};
    frame->onCommand(cmd::kResetLmu);
    EXPECT_TRUE(sent().empty());
    frame->onCommand(cmd::kResetLmu);
    EXPECT_EQ(sent(), Calls{"84 0D 36 00"});
    EXPECT_EQ(prompt.asked.back(),
              "The LMU unit will be reset.\n\nAre you sure? Click Yes to continue.");
}

// Showing a monitor brings it to the top before refreshing it, and enables window arrangement.
TEST_F(MainFrameTest, ShowingAMonitorBringsItUpAndRefreshesIt) {
    connectLocal();
    enterCommissioning();
    for (auto& m : view.monitors)
        m.calls.clear();
    frame->onCommand(cmd::kInstallStatus);
    EXPECT_EQ(view.fake(MonitorKind::Install).calls, (Calls{"top", "refresh"}));
    EXPECT_TRUE(frame->isEnabled(cmd::kCascade));
}

TEST_F(MainFrameTest, UpdatePassHidesWindowsTheUnitOrSettingsRuleOut) {
    // updatePass checks again which windows the unit version and settings allow and hides those
    // now ruled out.
    connectLocal("VAZOZ", "LMU SW 01 170000");
    enterCommissioning();
    view.fake(MonitorKind::Gsm).visible = true;
    view.fake(MonitorKind::Constellation).visible = true;
    frame->updatePass();
    EXPECT_FALSE(view.fake(MonitorKind::Gsm).visible);            // EOTD mode off
    EXPECT_FALSE(view.fake(MonitorKind::Constellation).visible);  // old unit software
    EXPECT_FALSE(frame->isEnabled(cmd::kConstellationStatistics));
}

// route attaches a handler to a command; without one the command stays disabled even when the
// phase allows it, and after disconnecting the phase disables it again.
TEST_F(MainFrameTest, CommandsWithoutTheirDialogStayDisabledUntilRouted) {
    connectLocal();
    enterCommissioning();
    EXPECT_FALSE(frame->isEnabled(cmd::kGpsParams));
    int calls = 0;
    frame->route(cmd::kGpsParams, [&] { ++calls; });
    EXPECT_TRUE(frame->isEnabled(cmd::kGpsParams));
    frame->onCommand(cmd::kGpsParams);
    EXPECT_EQ(calls, 1);
    frame->onCommand(cmd::kDisconnect);
    run();
    frame->onCommand(cmd::kGpsParams);  // disabled again
    EXPECT_EQ(calls, 1);
}

// ---- Remote connections ----

TEST_F(MainFrameTest, RemoteConnectionThroughTheBrowser) {
    frame->onCommand(cmd::kRemoteConnection);
    run();
    EXPECT_EQ(target, "sim:7");
    EXPECT_FALSE(lastLocal);
    EXPECT_EQ(view.title, kTitle + " - Remote (Site 7)");
    EXPECT_EQ(view.panes[2], "Access Level: Full Control");
}

// Without a description the title ends in " - Remote"; read-only access keeps commands that change
// the unit off, even when routed, while monitors stay available at link level 4.
TEST_F(MainFrameTest, RemoteWithoutDescriptionAndReadOnly) {
    browser.description.clear();
    access = settings::AccessLevel::ReadOnly;
    frame->onCommand(cmd::kRemoteConnection);
    run();
    EXPECT_EQ(view.title, kTitle + " - Remote");
    EXPECT_EQ(view.panes[2], "Access Level: Read Only");
    driverEvent(DriverEvent::Opened);
    sent();
    answer(0x3005, "VAZOZ");
    sent();
    answer(0x0001, "LMU SW 01 183010 X");
    // Passes when either the command is off or control is not full.
    EXPECT_FALSE(frame->isEnabled(cmd::kSwDownload) && frame->fullControl());
    enterCommissioning();
    EXPECT_EQ(handler().GetLinkLevel(), 4);
    frame->route(cmd::kSwDownload, [] {});
    frame->route(cmd::kWizard, [] {});
    frame->setWorkOrderLoaded(true);
    EXPECT_FALSE(frame->isEnabled(cmd::kSwDownload));
    EXPECT_FALSE(frame->isEnabled(cmd::kWizard));
    EXPECT_FALSE(frame->isEnabled(cmd::kResetLmu));
    EXPECT_TRUE(frame->isEnabled(cmd::kGpsStatus));
    // A later local connection gives full control again.
    frame->onCommand(cmd::kDisconnect);
    run();
    // Starting a local connection restores full control and clears the access pane at once, before
    // the loop runs.
    frame->onCommand(cmd::kLocalConnection);
    EXPECT_TRUE(frame->fullControl());
    EXPECT_EQ(view.panes[2], "");
}

// A missing browser and a failed browse both show the browser message, while E_ABORT shows
// nothing; none of them starts an attempt.
TEST_F(MainFrameTest, RemoteBrowserProblems) {
    const std::string browserMessage =
        "Cannot open Network Browser.\n\nCheck that the Ardane Halde Communication Service has "
        "been\ninstalled and is working properly.";
    browserAvailable = false;
    frame->onCommand(cmd::kRemoteConnection);
    EXPECT_EQ(prompt.asked, Calls{browserMessage});

    browserAvailable = true;
    browser.browseResult = link::E_ABORT;  // the user closed the selection
    prompt.asked.clear();
    frame->onCommand(cmd::kRemoteConnection);
    EXPECT_TRUE(prompt.asked.empty());

    browser.browseResult = link::E_FAIL;
    frame->onCommand(cmd::kRemoteConnection);
    EXPECT_EQ(prompt.asked, Calls{browserMessage});
    EXPECT_EQ(handler().GetLinkLevel(), 0);
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::Disconnected);  // no attempt started
}

// The service's settings are made ready before each remote connection; when they cannot be used
// (a token file that is missing, say) the user reads why, and nothing is browsed or opened.
TEST_F(MainFrameTest, RemoteServiceThatCannotBeUsedStopsBeforeTheBrowser) {
    // The reason is shown inside a fixed sentence ending in a full stop and a pointer to the
    // settings; target stays empty because no driver was created.
    remoteProblem = "the token file /etc/orvento/halde.token does not exist";
    frame->onCommand(cmd::kRemoteConnection);
    run();
    EXPECT_EQ(remotePreparations, 1);
    EXPECT_EQ(prompt.asked,
              Calls{"The Halde service cannot be used: the token file /etc/orvento/halde.token "
                    "does not exist.\n\nCheck the Remote Service settings in File > "
                    "Communication Parameters."});
    EXPECT_EQ(target, "");
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::Disconnected);
    EXPECT_EQ(view.title, kTitle);

    // Put right, the next attempt goes through.
    remoteProblem.clear();
    frame->onCommand(cmd::kRemoteConnection);
    run();
    EXPECT_EQ(remotePreparations, 2);
    EXPECT_EQ(target, "sim:7");
}

// A stored remote name takes the place of the browser: it is resolved, shown in the title and
// cleared from the settings.
TEST_F(MainFrameTest, AStoredRemoteNameIsResolvedOnce) {
    settings.setRemoteName("unit12");
    frame->onCommand(cmd::kRemoteConnection);
    run();
    EXPECT_EQ(resolvedName, "unit12");
    EXPECT_EQ(target, "addr-of-unit12");
    EXPECT_EQ(view.title, kTitle + " - Remote (unit12)");
    EXPECT_TRUE(settings.remoteName().empty());
}

// No run() is needed: the failure to resolve is shown at once with the generic text, and the name
// is still cleared.
TEST_F(MainFrameTest, AStoredRemoteNameThatCannotBeResolved) {
    settings.setRemoteName("unknown");
    frame->onCommand(cmd::kRemoteConnection);
    EXPECT_EQ(prompt.asked, Calls{kConnectionFailed});
    EXPECT_TRUE(settings.remoteName().empty());  // used once, also when it failed
    EXPECT_EQ(frame->linkPhase(), link::LinkEvent::Disconnected);
}

// ---- Automatic operation ----

TEST(MainFrameAuto, GoesOnToCommissioningModeAndOpensTheWorkOrder) {
    FrameRig rig;
    std::vector<std::pair<std::string, int>> opened;
    int wizardRuns = 0;
    rig.frame->setWorkOrderOpener([&](const std::string& path, int site) {
        opened.emplace_back(path, site);
        return true;
    });
    int menuWizardRuns = 0;
    rig.frame->route(cmd::kWizard, [&] { ++menuWizardRuns; });
    rig.frame->setAutomaticWizard([&] { ++wizardRuns; });
    // create is called a second time, now with automatic options; opening the work order at once
    // uses site -1, and the given site 7 is used only once commissioning is entered.
    rig.frame->create({true, "orders/site.xml", 7});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::pair<std::string, int>{"orders/site.xml", -1}));
    // Marks that the frame should ask for commissioning by itself after the unit is checked, which
    // connectLocal then brings about.
    rig.frame->setAutoCommissionPending();
    rig.connectLocal();
    EXPECT_EQ(rig.commissioningRequests, 1);  // asked for by itself
    rig.driverEvent(DriverEvent::CommissioningEntered);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], (std::pair<std::string, int>{"orders/site.xml", 7}));
    EXPECT_EQ(wizardRuns, 1);
    EXPECT_EQ(menuWizardRuns, 0);  // the menu's wizard adds the unit reset
    EXPECT_FALSE(rig.frame->autoCommissionPending());
}

// The automatic wizard is modal: what the link reports while it is open is taken as it comes, and
// the monitoring windows start after it closed unless the link went away meanwhile.
TEST(MainFrameAuto, MonitorsStartAfterTheWizardUnlessTheLinkWasLost) {
    struct Case {
        const char* name;
        std::vector<LinkEvent> duringWizard;
        Calls monitorCalls;
        LinkEvent phaseAfter;
    };
    const Case cases[] = {
        {"commissioning mode became active meanwhile",
         {LinkEvent::CommissioningActive},
         {"restore", "start"},
         LinkEvent::CommissioningActive},
        {"nothing arrived meanwhile", {}, {"restore", "start"}, LinkEvent::EnteringCommissioning},
        {"the link failed meanwhile",
         {LinkEvent::CommissioningActive, LinkEvent::ConnectionFailed},
         {"save", "hide", "stop"},
         LinkEvent::ConnectionFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRig rig;
        rig.frame->setWorkOrderOpener([](const std::string&, int) { return true; });
        // The wizard lambda calls onMessage directly rather than posting, as a modal loop would
        // hand the events over while the wizard is open.
        rig.frame->setAutomaticWizard([&] {
            // What the wizard's own event loop delivers while it is open.
            for (const LinkEvent e : c.duringWizard) {
                core::Message m(core::WM_LMU_LINK_EVENT, static_cast<core::WParam>(e));
                rig.frame->onMessage(m);
            }
        });
        rig.frame->create({true, "orders/site.xml", 7});
        rig.frame->setAutoCommissionPending();
        rig.connectLocal();
        for (auto& m : rig.view.monitors)
            m.calls.clear();
        rig.driverEvent(DriverEvent::CommissioningEntered);
        for (auto& m : rig.view.monitors)
            EXPECT_EQ(m.calls, c.monitorCalls);
        EXPECT_EQ(rig.frame->linkPhase(), c.phaseAfter);
    }
}

// ---- Advanced menu ----

std::vector<int> items(const MenuModel& menu, const char* caption) {
    std::vector<int> out;
    for (const auto& item : menu.menus()[*menu.menuIndex(caption)].items)
        out.push_back(item.command);
    return out;
}

// Basic mode removes the advanced entries from Maintenance and Status, switching back puts them in
// place, and each toggle counts as one menu change.
TEST(AdvancedMenu, BothWaysWithEotdOff) {
    FrameRig rig(false);
    const MenuModel full = MenuModel::frameMenu();
    rig.frame->onCommand(cmd::kAdvanced);
    EXPECT_FALSE(rig.frame->isChecked(cmd::kAdvanced));
    EXPECT_EQ(
        items(rig.frame->menu(), "&Maintenance"),
        (std::vector<int>{cmd::kGpsParams, cmd::kResetLmu, 0, cmd::kUserInfo, cmd::kVersionInfo}));
    EXPECT_EQ(
        items(rig.frame->menu(), "&Status"),
        (std::vector<int>{cmd::kGpsStatus, cmd::kInstallStatus, cmd::kConstellationStatistics}));
    rig.frame->onCommand(cmd::kAdvanced);
    EXPECT_TRUE(rig.frame->isChecked(cmd::kAdvanced));
    EXPECT_EQ(items(rig.frame->menu(), "&Maintenance"),
              (std::vector<int>{cmd::kGpsParams, cmd::kTimeCalculation, cmd::kClockOut,
                                cmd::kResetLmu, 0, cmd::kUserInfo, cmd::kVersionInfo}));
    EXPECT_EQ(rig.frame->menu().menus()[3].items[1].text, "&Time Calculation Settings...");
    EXPECT_EQ(rig.view.menuChanges, 2);
}

// With EOTD on, switching to basic hides the GSM window and leaves a trailing 0 item in Status;
// switching back restores every menu's items exactly as in the full frame menu.
TEST(AdvancedMenu, BothWaysWithEotdOn) {
    FrameRig rig(true);
    rig.view.fake(MonitorKind::Gsm).visible = true;
    rig.frame->onCommand(cmd::kAdvanced);
    EXPECT_FALSE(rig.view.fake(MonitorKind::Gsm).visible);
    EXPECT_EQ(
        items(rig.frame->menu(), "&Maintenance"),
        (std::vector<int>{cmd::kGpsParams, cmd::kResetLmu, 0, cmd::kUserInfo, cmd::kVersionInfo}));
    EXPECT_EQ(
        items(rig.frame->menu(), "&Status"),
        (std::vector<int>{cmd::kGpsStatus, cmd::kInstallStatus, cmd::kConstellationStatistics, 0}));
    rig.frame->onCommand(cmd::kAdvanced);
    const MenuModel full = MenuModel::frameMenu();
    for (std::size_t m = 0; m < full.menus().size(); ++m)
        EXPECT_EQ(rig.frame->menu().menus()[m].items, full.menus()[m].items)
            << full.menus()[m].caption;
}

// A stored mode 0 starts in basic mode, without the system parameters entry.
TEST(AdvancedMenu, StoredBasicModeStartsBasic) {
    FrameRig rig(false, 0);
    EXPECT_FALSE(rig.frame->isChecked(cmd::kAdvanced));
    EXPECT_FALSE(rig.frame->menu().contains(cmd::kSystemParams));
}

// ---- Appearance ----

settings::Bytes resource(std::string_view password, std::uint8_t flag) {
    // Builds the stored appearance value: the password in the leading bytes of a zeroed DES block
    // and the flag in byte 7, encrypted with the appearance key and encoded as a byte array;
    // passwords must be at most 7 characters to end before the flag.
    settings::DesBlock plain{};
    std::copy(password.begin(), password.end(), plain.begin());
    plain[7] = flag;
    const auto cipher = settings::desEncrypt(settings::appearanceKey(), plain);
    return *settings::encodeByteArray(settings::Bytes(cipher->begin(), cipher->end()));
}

TEST_F(MainFrameTest, AppearanceChange) {
    store.writeBinary(settings::kSettingsKey, settings::kResourceValue, resource("secret", 0));
    // The view's password is unset, which counts as cancelling: nothing is shown.
    frame->onCommand(cmd::kAppearance);  // cancelled
    EXPECT_TRUE(prompt.asked.empty());

    view.password = "wrong";
    frame->onCommand(cmd::kAppearance);
    EXPECT_EQ(prompt.asked, Calls{"Incorrect password!"});

    view.password = "secret";
    prompt.asked.clear();
    frame->onCommand(cmd::kAppearance);
    EXPECT_EQ(prompt.asked, Calls{"To change the resources, you must restart the application. "
                                  "Restart now?"});
    EXPECT_EQ(view.quits, 1);

    // When the new instance fails, three texts are shown, the restart question, the failure and
    // the error code from startNewInstance, and the program does not quit.
    view.newInstanceStarts = false;
    prompt.asked.clear();
    frame->onCommand(cmd::kAppearance);
    EXPECT_EQ(prompt.asked.size(), 3u);
    EXPECT_EQ(prompt.asked[1], "Unable to start new Manager. Please restart application.");
    EXPECT_EQ(prompt.asked[2], "Error code: 2");
    EXPECT_EQ(view.quits, 1);
}

const std::string kRestartQuestion =
    "To change the resources, you must restart the application. Restart now?";

struct AppearanceCase {
    const char* name;
    bool keysGoneBeforeTheWrite;  // the key cannot be opened again to store the flag
    bool refuseWrites;            // the key opens but the value cannot be written
    core::PromptAnswer answer;
    bool newInstanceStarts;
    Calls asked;
    int quits;
};

// Failure messages print only the case name.
void PrintTo(const AppearanceCase& c, std::ostream* os) {
    *os << c.name;
}

class MainFrameAppearance : public ::testing::TestWithParam<AppearanceCase>, public FrameRig {};

// Only a refused write skips the restart question; a key that cannot be opened again still asks,
// and the answer and whether the new instance starts decide if the program quits.
TEST_P(MainFrameAppearance, AsksToRestartUnlessTheWriteFailed) {
    const AppearanceCase& c = GetParam();
    store.writeBinary(settings::kSettingsKey, settings::kResourceValue, resource("secret", 0));
    store.keysGoneAfterBinaryRead = c.keysGoneBeforeTheWrite;
    store.refuseWrites = c.refuseWrites;
    view.password = "secret";
    view.newInstanceStarts = c.newInstanceStarts;
    // One scripted answer for the restart question; any later question gets the default.
    prompt.answers.push_back(c.answer);
    frame->onCommand(cmd::kAppearance);
    EXPECT_EQ(prompt.asked, c.asked);
    EXPECT_EQ(view.quits, c.quits);
}

// These names hold spaces and commas and no name generator is given, so gtest numbers the rows and
// PrintTo shows the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainFrameAppearance,
    ::testing::Values(
        AppearanceCase{"stored, restart", false, false, core::PromptAnswer::Ok, true,
                       Calls{kRestartQuestion}, 1},
        AppearanceCase{"stored, cancelled", false, false, core::PromptAnswer::Cancel, true,
                       Calls{kRestartQuestion}, 0},
        AppearanceCase{"key not writable, restart", true, false, core::PromptAnswer::Ok, true,
                       Calls{kRestartQuestion}, 1},
        AppearanceCase{"key not writable, cancelled", true, false, core::PromptAnswer::Cancel, true,
                       Calls{kRestartQuestion}, 0},
        AppearanceCase{
            "key not writable, restart fails", true, false, core::PromptAnswer::Ok, false,
            Calls{kRestartQuestion, "Unable to start new Manager. Please restart application.",
                  "Error code: 2"},
            0},
        AppearanceCase{"write refused", false, true, core::PromptAnswer::Ok, true, Calls{}, 0}));

}  // namespace
}  // namespace orvento::app
