/*
 * Tests CCommissionWiz through a WizardRig, which supplies the link, event loop, prompt and
 * strings and records every request and every end of a run. Navigation tests walk the pages with
 * next() and back() and check which pages appear and which buttons show, by form, link level and
 * clock output. Prefill tests map a CWorkOrderData into page values, including how out-of-range
 * values are replaced, and check that Reset() brings back the defaults. Run tests call
 * Commission(), answer the queued record writes through rig.serve() or answerOne(), and check the
 * write order, progress, result and runEnded callback.
 */
#include "commissioning/CommissionWiz.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WizardRig.h"
#include "WorkOrderText.h"

namespace orvento::commissioning::test {
namespace {

using link::LinkLevel;
using Buttons = CCommissionWiz::Buttons;

// Expected button sets for comparing with buttons(); any field not named keeps its default, so
// kNextOnly means no Back and no Finish.
constexpr Buttons kNextOnly{.next = true};
constexpr Buttons kBackNext{.back = true, .next = true};
constexpr Buttons kBackFinish{.back = true, .finish = true};

// Object numbers as rig.objectsWritten() and Request report them; the run tests use them to fix
// the order in which records are written.
constexpr std::uint8_t kGps = 4, kGsm = 5, kRf = 6, kSystem = 7, kQ1 = 10, kRtd = 15;

// Walks with Next to page, checking the page can be left each time.
void walkTo(CCommissionWiz& wizard, WizardPage page) {
    // start() always puts the wizard on Welcome, so the walk begins from the same page whatever
    // was done before.
    wizard.start();
    // ASSERT_TRUE returns from this helper when next() refuses, so a page that cannot be left ends
    // the walk instead of looping forever.
    while (wizard.page() != page)
        ASSERT_TRUE(wizard.next()) << "stuck before the wanted page";
}

// --- Navigation
// -----------------------------------------------------------------------------------

TEST(WizardNavigation, ShortFormOnRemoteLinkFinishesOnTheRfPage) {
    // On a remote link the short form is Welcome, Gps, RfDelays, and RfDelays is last: Finish
    // replaces Next there.
    WizardRig rig(WizardForm::Short, LinkLevel::RemoteCommissioning);
    auto& w = *rig.wizard;
    w.start();
    EXPECT_EQ(w.buttons(), kNextOnly);
    ASSERT_TRUE(w.next());
    EXPECT_EQ(w.page(), WizardPage::Gps);
    ASSERT_TRUE(w.next());
    EXPECT_EQ(w.page(), WizardPage::RfDelays);
    EXPECT_EQ(w.buttons(), kBackFinish);
    // next() on the last page returns false and leaves the page unchanged.
    EXPECT_FALSE(w.next());
    EXPECT_EQ(w.page(), WizardPage::RfDelays);
}

// On a local link Q1 follows RfDelays, so RfDelays shows Next and Q1 becomes the page with Finish.
TEST(WizardNavigation, ShortFormOnLocalLinkGoesOnToQ1AndBackToRf) {
    WizardRig rig(WizardForm::Short, LinkLevel::LocalCommissioning);
    auto& w = *rig.wizard;
    walkTo(w, WizardPage::RfDelays);
    EXPECT_EQ(w.buttons(), kBackNext);
    ASSERT_TRUE(w.next());
    EXPECT_EQ(w.page(), WizardPage::Q1);
    EXPECT_EQ(w.buttons(), kBackFinish);
    ASSERT_TRUE(w.back());
    EXPECT_EQ(w.page(), WizardPage::RfDelays);
}

// With the clock output off, ClockWarning is skipped, so System leads straight to Q1 and back()
// from Q1 returns to System.
TEST(WizardNavigation, FullFormWithClockOffGoesFromSystemToQ1AndBack) {
    WizardRig rig(WizardForm::Full);
    auto& w = *rig.wizard;
    const std::vector<WizardPage> expected = {
        WizardPage::Gps,      WizardPage::Bts, WizardPage::BtsNeighbours, WizardPage::GsmBand,
        WizardPage::RfDelays, WizardPage::Rtd, WizardPage::System,        WizardPage::Q1};
    w.start();
    for (WizardPage page : expected) {
        ASSERT_TRUE(w.next());
        EXPECT_EQ(w.page(), page);
    }
    ASSERT_TRUE(w.back());
    EXPECT_EQ(w.page(), WizardPage::System);
}

TEST(WizardNavigation, FullFormWithClockOnShowsTheClockWarningButBackFromQ1SkipsIt) {
    WizardRig rig(WizardForm::Full);
    auto& w = *rig.wizard;
    // clockOutput is set before walking because it decides whether ClockWarning is in the page
    // sequence.
    w.system().clockOutput = true;
    walkTo(w, WizardPage::System);
    ASSERT_TRUE(w.next());
    EXPECT_EQ(w.page(), WizardPage::ClockWarning);
    ASSERT_TRUE(w.next());
    EXPECT_EQ(w.page(), WizardPage::Q1);
    // back() from Q1 skips ClockWarning even though next() showed it on the way forward.
    ASSERT_TRUE(w.back());
    EXPECT_EQ(w.page(), WizardPage::System);
}

// Whether Finish shows depends on which page is last. On a remote link Q1 is never reached, so the
// last page is System with the clock off or ClockWarning with it on. On a local link Q1 comes
// last, so both show Next.
TEST(WizardNavigation, ButtonsOfTheFullFormByLinkAndClockOutput) {
    struct Case {
        const char* name;
        LinkLevel level;
        bool clockOutput;
        WizardPage page;
        Buttons buttons;
    };
    const Case cases[] = {
        {"local RF", LinkLevel::LocalCommissioning, false, WizardPage::RfDelays, kBackNext},
        {"remote RF (more pages follow)", LinkLevel::RemoteCommissioning, false,
         WizardPage::RfDelays, kBackNext},
        {"remote system, clock off", LinkLevel::RemoteCommissioning, false, WizardPage::System,
         kBackFinish},
        {"remote system, clock on", LinkLevel::RemoteCommissioning, true, WizardPage::System,
         kBackNext},
        {"remote clock warning", LinkLevel::RemoteCommissioning, true, WizardPage::ClockWarning,
         kBackFinish},
        {"local system, clock off", LinkLevel::LocalCommissioning, false, WizardPage::System,
         kBackNext},
        {"local clock warning", LinkLevel::LocalCommissioning, true, WizardPage::ClockWarning,
         kBackNext},
        {"GPS", LinkLevel::LocalCommissioning, false, WizardPage::Gps, kBackNext},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh rig, so the page history and clock setting of one case do not
        // carry over to the next.
        WizardRig rig(WizardForm::Full, c.level);
        rig.wizard->system().clockOutput = c.clockOutput;
        walkTo(*rig.wizard, c.page);
        EXPECT_EQ(rig.wizard->buttons(), c.buttons);
    }
}

// The first page has no predecessor: back() fails and the wizard stays on Welcome.
TEST(WizardNavigation, WelcomeHasNoBack) {
    WizardRig rig(WizardForm::Full);
    rig.wizard->start();
    EXPECT_FALSE(rig.wizard->back());
    EXPECT_EQ(rig.wizard->page(), WizardPage::Welcome);
}

// --- Reset and prefill
// ----------------------------------------------------------------------------

CWorkOrderData plannedLmu() {
    // Builds a planned LMU with in-range values; the prefill tests change one copy of it per case.
    CWorkOrderData d;
    d.q1Address = 12;
    d.q1Speed = 5;
    d.q1AlarmOutput = 2;
    d.clockConf = 1;
    d.btsLatitude = 60.1701234;
    d.btsLongitude = 24.9401234;
    d.btsAltitude = 42;
    d.gpsLatitude = 60.1701354;
    d.gpsLongitude = 24.9401154;
    d.gpsAltitude = 4650;
    d.gpsStartSelfSurvey = 0;
    d.gpsUseAsSurveyed = 1;
    d.gsmLatitude = 60.17;
    d.gsmLongitude = 24.94;
    d.gsmAltitude = 47;
    d.band = 1;
    d.btsType = 4;
    d.frameOffset = 12;
    d.timeSlotOffset = 3;
    d.gpsAntennaDelay = 310;
    d.gsmAntennaDelay = -145;
    d.frameClockDelay = 80;
    d.extFrameClockDelay = 25;
    // The checks below expect 62 and 75 in the first two channel slots and 0 in the third, so 29
    // and 26 are not carried into the system channels.
    d.neighbourChannels = {62, 29, 75, 26};
    // Five values per cell, as the assertions read them: CI, latitude and longitude in units of
    // 1e-7 degrees, altitude, and delay. The first group gives the reference CI, and the second
    // gives neighbour 0 and RTD row 0, for example 601703345 becomes 60.1703345.
    d.neighbourPositions = {10021, 601702345, 249412345, 35, 20,
                            10022, 601703345, 249413345, 36, 30};
    return d;
}

TEST(WizardPrefill, TakesThePlannedValues) {
    WizardRig rig(WizardForm::Full);
    auto& w = *rig.wizard;
    w.Prefill(plannedLmu());
    EXPECT_DOUBLE_EQ(w.gps().latitude, 60.1701354);
    EXPECT_EQ(w.gps().altitude, 4650);
    EXPECT_TRUE(w.gps().useAsSurveyed);
    // Use-as-surveyed without a self survey gives mode code 6; the next test shows a self survey
    // giving 2.
    EXPECT_EQ(w.gps().modeCode(), 6);
    EXPECT_EQ(w.bts().altitude, 42);
    EXPECT_EQ(w.bts().height, "0");
    EXPECT_EQ(w.band(), 1);
    EXPECT_EQ(w.rf().gsmAntennaDelay, -145);
    // BTS type 4 maps to list index 2; in the next test BTS type 8 gives index 1.
    EXPECT_EQ(w.system().btsTypeIndex, 2);
    EXPECT_TRUE(w.system().alarms);  // output 2 with a type other than the first
    EXPECT_EQ(w.system().channels[0], 62);
    EXPECT_EQ(w.system().channels[1], 75);
    EXPECT_EQ(w.system().channels[2], 0);
    EXPECT_EQ(w.referenceCi(), 10021);
    EXPECT_EQ(w.neighbours()[0].ci, 10022);
    EXPECT_DOUBLE_EQ(w.neighbours()[0].latitude, 60.1703345);
    EXPECT_EQ(w.neighbours()[0].altitude, 36);
    EXPECT_EQ(w.neighbours()[1].ci, 0);
    // Only the second cell group fills an RTD row, so one channel; the reference cell has no row.
    EXPECT_EQ(w.rtd().channels, 1);
    EXPECT_EQ(w.rtd().rows[0].ci, 10022);
    EXPECT_EQ(w.rtd().rows[0].delay, 30);
    EXPECT_EQ(w.q1().address, 12);
    // Planned speed 5 gives list index 2.
    EXPECT_EQ(w.q1().speedIndex, 2);
}

// Each case edits a fresh copy of plannedLmu and checks only the fields it changed. Out-of-range
// values are mostly replaced by 0 or by the page default, not clamped.
TEST(WizardPrefill, LimitsAndReplacements) {
    struct Case {
        const char* name;
        std::function<void(CWorkOrderData&)> plan;
        std::function<void(CCommissionWiz&)> check;
    };
    const Case cases[] = {
        {"frame offset 12 still starts with the clock off and offset 0",
         [](CWorkOrderData& d) {
             d.frameOffset = 12;
             d.clockConf = 1;
         },
         [](CCommissionWiz& w) {
             EXPECT_FALSE(w.system().clockOutput);
             EXPECT_EQ(w.system().frameNumberOffset, 0);
             EXPECT_EQ(w.system().timeSlotOffset, 0);
         }},
        {"start self survey clears use as surveyed",
         [](CWorkOrderData& d) {
             // Starting a self survey and using the position as surveyed exclude each other; the
             // start wins and the mode code becomes 2.
             d.gpsStartSelfSurvey = 1;
             d.gpsUseAsSurveyed = 1;
         },
         [](CCommissionWiz& w) {
             EXPECT_TRUE(w.gps().startSelfSurvey);
             EXPECT_FALSE(w.gps().useAsSurveyed);
             EXPECT_EQ(w.gps().modeCode(), 2);
         }},
        {"Q1 speed 20 gives list index 4", [](CWorkOrderData& d) { d.q1Speed = 20; },
         [](CCommissionWiz& w) { EXPECT_EQ(w.q1().speedIndex, 4); }},
        {"Q1 address 4000 gives 131", [](CWorkOrderData& d) { d.q1Address = 4000; },
         [](CCommissionWiz& w) { EXPECT_EQ(w.q1().address, 131); }},
        {"latitude 90 and longitude -180 give 0",
         [](CWorkOrderData& d) {
             // The test treats 90 and -180 as outside the accepted ranges, so both become 0.
             d.gpsLatitude = 90;
             d.btsLongitude = -180;
         },
         [](CCommissionWiz& w) {
             EXPECT_EQ(w.gps().latitude, 0);
             EXPECT_EQ(w.bts().longitude, 0);
         }},
        {"altitudes beyond 0..65535 give 0",
         [](CWorkOrderData& d) {
             d.gpsAltitude = 65536;
             d.gsmAltitude = -1;
             d.btsAltitude = 70000;
         },
         [](CCommissionWiz& w) {
             EXPECT_EQ(w.gps().altitude, 0);
             EXPECT_EQ(w.gps().gsmAltitude, 0);
             EXPECT_EQ(w.bts().altitude, 0);
         }},
        {"band 2 gives 0", [](CWorkOrderData& d) { d.band = 2; },
         [](CCommissionWiz& w) { EXPECT_EQ(w.band(), 0); }},
        {"delays outside their ranges",
         [](CWorkOrderData& d) {
             d.gpsAntennaDelay = -1;
             d.gsmAntennaDelay = -65536;
             // Unlike the other delays, the frame clock delay is clamped to its limit: 2001 gives
             // 2000, not 0.
             d.frameClockDelay = 2001;
             d.extFrameClockDelay = -5;
         },
         [](CCommissionWiz& w) {
             EXPECT_EQ(w.rf().gpsAntennaDelay, 0);
             EXPECT_EQ(w.rf().gsmAntennaDelay, 0);
             EXPECT_EQ(w.rf().frameClockDelay, 2000);
             EXPECT_EQ(w.rf().extFrameClockDelay, 0);
         }},
        {"BTS type 8 gives index 1, alarms with output 1 and index 1 off",
         [](CWorkOrderData& d) {
             d.btsType = 8;
             d.q1AlarmOutput = 1;
         },
         [](CCommissionWiz& w) {
             EXPECT_EQ(w.system().btsTypeIndex, 1);
             EXPECT_FALSE(w.system().alarms);
         }},
        {"alarm output 1 with the first BTS type is on",
         [](CWorkOrderData& d) {
             d.btsType = 2;
             d.q1AlarmOutput = 1;
         },
         [](CCommissionWiz& w) { EXPECT_TRUE(w.system().alarms); }},
        {"an empty neighbour list leaves the reference CI and the RTD page at 0",
         [](CWorkOrderData& d) {
             d.neighbourPositions.clear();
             d.neighbourChannels.clear();
         },
         [](CCommissionWiz& w) {
             EXPECT_EQ(w.referenceCi(), 0);
             EXPECT_EQ(w.rtd().channels, 0);
             EXPECT_EQ(w.system().channels[0], 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardRig rig(WizardForm::Full);
        CWorkOrderData d = plannedLmu();
        c.plan(d);
        rig.wizard->Prefill(d);
        c.check(*rig.wizard);
    }
}

// Reset() after Prefill() restores the page defaults: a survey time of 24, BTS type index 1,
// alarms on, address 131, speed index 4, and cleared cell data.
TEST(WizardPrefill, ResetPutsBackThePageDefaults) {
    WizardRig rig(WizardForm::Full);
    auto& w = *rig.wizard;
    w.Prefill(plannedLmu());
    w.Reset();
    EXPECT_EQ(w.gps().selfSurveyTime, 24);
    EXPECT_EQ(w.gps().altitude, 0);
    EXPECT_EQ(w.system().btsTypeIndex, 1);
    EXPECT_TRUE(w.system().alarms);
    EXPECT_EQ(w.q1().address, 131);
    EXPECT_EQ(w.q1().speedIndex, 4);
    EXPECT_EQ(w.referenceCi(), 0);
    EXPECT_EQ(w.rtd().channels, 0);
    EXPECT_EQ(w.neighbours()[0].ci, 0);
}

// --- The run
// --------------------------------------------------------------------------------------

TEST(WizardRun, ShortFormOnARemoteLinkWritesFiveRecordsAndEndsAfterTheSystemRecord) {
    // A short form on a remote link writes GPS, GSM, RF, RTD and System. The first request is a
    // transaction with item 1, the begin update, and the last is a transaction with item 0 on
    // System, the end update.
    WizardRig rig(WizardForm::Short, LinkLevel::RemoteCommissioning);
    rig.wizard->Prefill(plannedLmu());
    ASSERT_TRUE(rig.wizard->Commission());
    std::vector<int> seen;
    // serve() calls the lambda between answers and stops when it returns true; returning false
    // serves the run to its end. Each distinct percentage is recorded once.
    rig.serve([&] {
        const int p = rig.wizard->progress().percent();
        if (seen.empty() || seen.back() != p) seen.push_back(p);
        return false;
    });
    EXPECT_EQ(rig.objectsWritten(), (std::vector<std::uint8_t>{kGps, kGsm, kRf, kRtd, kSystem}));
    ASSERT_FALSE(rig.requests.empty());
    EXPECT_EQ(rig.requests.front(), (Request{kGps, kTransaction, 1}));
    EXPECT_EQ(rig.requests.back(), (Request{kSystem, kTransaction, 0}));
    // Progress counts in sixths, rounded (1/6 is 17), in both the short and the full run; with
    // only five records the short run jumps from 67 to 100.
    EXPECT_EQ(seen, (std::vector<int>{0, 17, 33, 50, 67, 100}));
    EXPECT_EQ(rig.wizard->progress().percentText(), "100 %");
    EXPECT_EQ(rig.wizard->progress().result(), CCommissionDlg::Result::Written);
    EXPECT_EQ(rig.ended, std::vector<bool>{true});
}

// On a local link Q1 is written after System and carries the end update, so the whole run stays
// one begin/end pair.
TEST(WizardRun, LocalLinkWritesQ1LastAndEndsTheTransactionThere) {
    WizardRig rig(WizardForm::Full, LinkLevel::LocalCommissioning);
    rig.wizard->Prefill(plannedLmu());
    ASSERT_TRUE(rig.wizard->Commission());
    std::vector<int> seen;
    rig.serve([&] {
        const int p = rig.wizard->progress().percent();
        if (seen.empty() || seen.back() != p) seen.push_back(p);
        return false;
    });
    EXPECT_EQ(rig.objectsWritten(),
              (std::vector<std::uint8_t>{kGps, kGsm, kRf, kRtd, kSystem, kQ1}));
    EXPECT_EQ(rig.requests.back(), (Request{kQ1, kTransaction, 0}));
    EXPECT_EQ(seen, (std::vector<int>{0, 17, 33, 50, 67, 83, 100}));
    const int transactions = static_cast<int>(
        std::count_if(rig.requests.begin(), rig.requests.end(),
                      [](const Request& r) { return r.operation == kTransaction; }));
    EXPECT_EQ(transactions, 2);  // one begin, one end: the run is one update
}

// Commission() fills the records before any request is answered, so records() can be checked
// straight after it.
TEST(WizardRun, FinishCopiesThePageValuesIntoTheRecords) {
    WizardRig rig(WizardForm::Full);
    auto& w = *rig.wizard;
    CWorkOrderData d = plannedLmu();
    d.q1Speed = 20;
    w.Prefill(d);
    w.system().frameNumberOffset = kNoFrameNumberOffset;
    ASSERT_TRUE(w.Commission());
    const WizardRecords& r = *w.records();
    // A planned speed of 20, list index 4, goes out in the Q1 record as 7.
    EXPECT_EQ(r.q1.q1Speed(), 7);
    EXPECT_EQ(r.q1.q1Address(), 12);
    EXPECT_EQ(r.gps.receiverMode(), 6);
    EXPECT_TRUE(r.gps.useAsSurveyed());
    EXPECT_EQ(r.gps.altitude(), 4650);
    EXPECT_EQ(r.gps.selfSurveyTime(), 24);
    EXPECT_EQ(r.gsm.band(), 1);
    EXPECT_EQ(r.rf.gsmAntennaDelay(), -145);
    EXPECT_EQ(r.rtd.channelCount(), 1);
    EXPECT_EQ(r.rtd.ci()[0], 10022);
    EXPECT_EQ(r.rtd.delay()[0], 30);
    EXPECT_EQ(r.system.btsType(), 4);
    EXPECT_EQ(r.system.frameNumberOffset(), 0);  // 255 (none) goes out as 0
    EXPECT_EQ(r.system.alarms(), 2);
    EXPECT_EQ(r.system.neighbourList()[1], 75);
    // The GPS record writes the position, the mode with its block and the survey time, in the
    // record's writing order.
    EXPECT_EQ(r.gps.writeQueue(),
              (std::vector<std::uint16_t>{
                  records::CDataClass::kBeginUpdate, records::CGPSData::kPosition,
                  records::CGPSData::kReceiverMode, records::CGPSData::kReceiverConfig,
                  records::CGPSData::kSelfSurveyTime}));
}

// A document is attached so that the failure status can be checked. Serving stops at 50 percent,
// after GPS, GSM and RF, with the RTD write in flight, and then the run is aborted.
TEST(WizardRun, AbortAtFiftyPercentSendsNoEndAndReportsTheFailure) {
    WizardRig rig(WizardForm::Full);
    CWorkOrderDoc doc;
    ASSERT_TRUE(doc.loadBuffer(plan(fullLmu("LMU-1")), "plan.xml", {}));
    rig.doc = &doc;
    auto& w = *rig.wizard;
    w.Prefill(plannedLmu());
    ASSERT_TRUE(w.Commission());
    rig.serve([&] { return w.progress().percent() == 50; });
    ASSERT_EQ(w.progress().percent(), 50);
    w.abort();
    rig.serve();  // the RTD record's write in flight is answered; nothing follows it
    // An aborted run reports Failed, sends no end update, shows one commissioning-problems prompt,
    // calls runEnded(false) and writes the failed install status into the document.
    EXPECT_EQ(w.progress().result(), CCommissionDlg::Result::Failed);
    EXPECT_EQ(rig.objectsWritten(), (std::vector<std::uint8_t>{kGps, kGsm, kRf, kRtd}));
    for (const Request& r : rig.requests)
        EXPECT_FALSE(r.operation == kTransaction && r.item == 0) << "an end update was sent";
    ASSERT_EQ(rig.prompt.shown.size(), 1u);
    EXPECT_EQ(rig.prompt.shown[0], rig.strings.text(core::strings::kCommissioningProblems));
    EXPECT_EQ(rig.ended, std::vector<bool>{false});
    std::string status;
    ASSERT_TRUE(doc.getText("installStatus", status));
    EXPECT_EQ(status, "Commissioning failed");
}

// A second Commission() while a run is active returns false and does not disturb the first run,
// which still completes as Written.
TEST(WizardRun, FinishDuringARunIsRefused) {
    WizardRig rig(WizardForm::Full);
    ASSERT_TRUE(rig.wizard->Commission());
    ASSERT_TRUE(rig.answerOne());
    EXPECT_FALSE(rig.wizard->Commission());
    rig.serve();
    EXPECT_EQ(rig.wizard->progress().result(), CCommissionDlg::Result::Written);
    EXPECT_EQ(rig.ended, std::vector<bool>{true});
}

// Answering the begin update and then refusing the first GPS item (a nonzero answer) fails the
// run, so only GPS is reported written and no end update follows.
TEST(WizardRun, ARefusedWriteFailsTheRun) {
    WizardRig rig(WizardForm::Full);
    ASSERT_TRUE(rig.wizard->Commission());
    ASSERT_TRUE(rig.answerOne());   // begin update
    ASSERT_TRUE(rig.answerOne(1));  // the first item refused
    rig.serve();
    EXPECT_EQ(rig.wizard->progress().result(), CCommissionDlg::Result::Failed);
    EXPECT_EQ(rig.objectsWritten(), std::vector<std::uint8_t>{kGps});
    EXPECT_EQ(rig.ended, std::vector<bool>{false});
}

// Without a link Commission() still starts the run, which fails as soon as the loop runs, with no
// request served.
TEST(WizardRun, NoLinkFailsAtOnce) {
    WizardRig rig(WizardForm::Full);
    rig.link.connected = false;
    ASSERT_TRUE(rig.wizard->Commission());
    rig.loop.runUntilIdle();
    EXPECT_EQ(rig.wizard->progress().result(), CCommissionDlg::Result::Failed);
    EXPECT_EQ(rig.ended, std::vector<bool>{false});
}

// A page value the record cannot hold stops Commission() before anything is queued, and the prompt
// names the field and its value.
TEST(WizardRun, AValueTheUnitCannotTakeStopsFinishWithoutWriting) {
    WizardRig rig(WizardForm::Full);
    rig.wizard->q1().address = 70000;
    EXPECT_FALSE(rig.wizard->Commission());
    rig.loop.runUntilIdle();
    EXPECT_TRUE(rig.link.pending.empty());
    ASSERT_EQ(rig.prompt.shown.size(), 1u);
    EXPECT_NE(rig.prompt.shown[0].find("q1Address = 70000"), std::string::npos);
}

// Requests are cleared between runs, so objectsWritten() covers only the second run, which writes
// the same five records; each run ends once.
TEST(WizardRun, ASecondRunWritesAgain) {
    WizardRig rig(WizardForm::Short, LinkLevel::RemoteCommissioning);
    ASSERT_TRUE(rig.wizard->Commission());
    rig.serve();
    rig.requests.clear();
    ASSERT_TRUE(rig.wizard->Commission());
    rig.serve();
    EXPECT_EQ(rig.objectsWritten(), (std::vector<std::uint8_t>{kGps, kGsm, kRf, kRtd, kSystem}));
    EXPECT_EQ(rig.ended, (std::vector<bool>{true, true}));
}

TEST(WizardRun, SuccessAsksForTheUserInformationBeforeTheRunEnds) {
    WizardRig rig(WizardForm::Short, LinkLevel::RemoteCommissioning);
    int asked = 0;
    {
        WizardServices services;
        services.records = {&rig.loop, rig.main.handle(), &rig.link, {}};
        services.prompt = &rig.prompt;
        services.strings = &rig.strings;
        services.linkLevel = [] { return LinkLevel::RemoteCommissioning; };
        services.askUserInformation = [&] { ++asked; };
        services.runEnded = [&](bool ok) { rig.ended.push_back(ok); };
        rig.wizard = std::make_unique<CCommissionWiz>(WizardForm::Short, std::move(services));
    }
    ASSERT_TRUE(rig.wizard->Commission());
    rig.serve();
    // After a successful run the wizard asks for user information once and holds back runEnded
    // until userInformationDone().
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(rig.ended.empty());
    rig.wizard->userInformationDone(UserInformation{"Ann", "fine", "mounted"});
    EXPECT_EQ(rig.wizard->userInformation().name, "Ann");
    EXPECT_EQ(rig.ended, std::vector<bool>{true});
    // Cancel keeps the texts of the run before.
    rig.wizard->userInformationDone(std::nullopt);
    EXPECT_EQ(rig.wizard->userInformation().actions, "mounted");
}

}  // namespace
}  // namespace orvento::commissioning::test
