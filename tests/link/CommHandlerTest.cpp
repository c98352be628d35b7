/*
 * Drives CCommHandler through its link states using a fake driver and a fake progress dialog.
 * Every posted message runs on a core::TestLoop whose clock the tests advance by hand. HandlerRig
 * owns the loop, a main EventWindow that records the event codes the handler sends it, and the
 * logs the fakes write into, so counts survive each driver's destruction. Driver news reaches the
 * handler only as WM_LMU_LINK_EVENT messages, so each step posts and then runs the loop until idle
 * before checking. Commissioning needs a fixed order: connect, Opened, EnterCommissioningMode,
 * CommissioningEntered, then 25 ms of settle time before the state becomes Commissioning.
 */
#include <gtest/gtest.h>

#include <string>

#include "LinkTestWindows.h"
#include "core/Hex.h"
#include "core/TestLoop.h"
#include "link/CommHandler.h"
#include "link/MessageRecord.h"

namespace orvento::link {
namespace {

using namespace std::chrono_literals;
using test::EventWindow;
using test::ReceiverWindow;
using test::record;

// What the handler did to its drivers, kept beyond each driver's life.
struct DriverLog {
    int created = 0;
    int destroyed = 0;
    int commissioningRequests = 0;
    int sendSignals = 0;
    int stops = 0;
    // Last target passed to InitSystem; Connect's second argument arrives here unchanged, so the
    // rig's connects leave "3".
    std::string target;
    // Set by the driver factory from its local flag: ConnectionKind::Local gives true and Remote
    // gives false.
    bool local = true;
};

// Counts every call the handler makes into its driver and stores the connect target instead of
// opening anything; it holds a reference to the rig's DriverLog, which must outlive it.
class FakeDriver final : public CCommDriver {
public:
    FakeDriver(core::MessageLoop& loop, DriverLog& log) : CCommDriver(loop), m_log(log) {
        ++m_log.created;
    }
    // Counting destructions lets tests prove the handler released a driver exactly once after a
    // teardown.
    ~FakeDriver() override { ++m_log.destroyed; }
    void InitSystem(CCommHandler&, const std::string& target) override { m_log.target = target; }
    void RequestCommissioningMode() override { ++m_log.commissioningRequests; }
    void SignalSend() override { ++m_log.sendSignals; }
    void Stop() override { ++m_log.stops; }

private:
    DriverLog& m_log;
};

struct ProgressLog {
    int shows = 0;
    int closes = 0;
    bool showing = false;
};

// Mirrors the dialog's visibility in ProgressLog, so isShowing reports whatever the last show or
// close left there.
class FakeProgress final : public ConnectProgress {
public:
    explicit FakeProgress(ProgressLog& log) : m_log(log) {}
    void show() override {
        ++m_log.shows;
        m_log.showing = true;
    }
    bool isShowing() const override { return m_log.showing; }
    void close() override {
        ++m_log.closes;
        m_log.showing = false;
    }

private:
    ProgressLog& m_log;
};

// A handler with a fake driver and dialog, its main window and loop.
struct HandlerRig {
    HandlerRig() {
        // The services are the prompt, the string table, a driver factory and a progress factory;
        // both factories here capture this, so the fakes they build write into this rig's logs.
        CCommHandler::Services services{
            prompt, strings,
            [this](core::MessageLoop& l, bool local) -> std::unique_ptr<CCommDriver> {
                log.local = local;
                return std::make_unique<FakeDriver>(l, log);
            },
            [this](CCommHandler&) { return std::make_unique<FakeProgress>(progress); }};
        handler = std::make_unique<CCommHandler>(loop, main.handle(), services);
        // Construction posts a first event to the main window; running the loop and then clearing
        // the record makes each test's expected list start with its own events.
        loop.runUntilIdle();
        main.events.clear();
    }

    void driverEvent(DriverEvent e) {
        // Driver news arrives as a posted WM_LMU_LINK_EVENT with the DriverEvent in wParam, and
        // the loop run delivers it before the caller checks any state.
        handler->post(core::Message(core::WM_LMU_LINK_EVENT, static_cast<core::WParam>(e)));
        loop.runUntilIdle();
    }
    void connect(ConnectionKind kind = ConnectionKind::Local) {
        // The target "3" is only passed through to the driver's InitSystem.
        handler->Connect(kind, "3");
        loop.runUntilIdle();
    }
    void connected(ConnectionKind kind = ConnectionKind::Local) {
        connect(kind);
        driverEvent(DriverEvent::Opened);
    }
    void commissioning() {
        connected();
        handler->EnterCommissioningMode();
        driverEvent(DriverEvent::CommissioningEntered);
        // 25 ms is the settle time the tests rely on: at 24 ms the state is still
        // EnteringCommissioning, at 25 ms it is Commissioning.
        loop.advance(25ms);
    }
    void sendRecord(std::unique_ptr<core::LmuMessage> r) {
        // Sends through link::sendRecord addressed to the handler's id, then runs the loop so the
        // send is handled before any check.
        link::sendRecord(loop, handler->id(), std::move(r));
        loop.runUntilIdle();
    }

    // Declared first, so it is built before and destroyed after the window and handler that use
    // it.
    core::TestLoop loop;
    EventWindow main{loop};
    test::ScriptedPrompt prompt;
    core::StringTable strings;
    DriverLog log;
    ProgressLog progress;
    // Declared last, so it is destroyed first, before the logs and windows it reports to.
    std::unique_ptr<CCommHandler> handler;
};

// Each test is itself a rig; tests that need a second, fresh handler build another HandlerRig or
// CCommHandler alongside.
class CommHandlerTest : public ::testing::Test, public HandlerRig {};

TEST_F(CommHandlerTest, ConstructionTellsTheMainWindowThereIsNoLink) {
    EventWindow other(loop);
    // Empty factories are enough here, since construction alone must send event 0 to the window it
    // was given.
    CCommHandler h(loop, other.handle(), {prompt, strings, {}, {}});
    loop.runUntilIdle();
    EXPECT_EQ(other.events, std::vector<int>{0});
    EXPECT_EQ(h.GetLinkLevel(), 0);
    EXPECT_EQ(h.linkState(), LinkState::Disconnected);
}

TEST_F(CommHandlerTest, ConnectingShowsTheDialogAndStartsTheDriver) {
    connect();
    EXPECT_EQ(handler->linkState(), LinkState::Connecting);
    EXPECT_EQ(handler->GetLinkLevel(), 0);
    EXPECT_EQ(main.events, std::vector<int>{1});
    EXPECT_EQ(progress.shows, 1);
    EXPECT_EQ(log.created, 1);
    EXPECT_EQ(log.target, "3");
    EXPECT_TRUE(log.local);
    handler->Connect(ConnectionKind::Local, "4");  // a driver exists: nothing more
    EXPECT_EQ(log.created, 1);
}

// Each link state with local and remote transports, and how the main window hears of it.
TEST_F(CommHandlerTest, StatesAndLinkLevels) {
    // reach drives a fresh rig into the case's state; events is the full ordered list of codes the
    // main window must have received.
    struct Case {
        const char* name;
        int kind;
        std::function<void(HandlerRig&)> reach;
        LinkState state;
        int level;
        std::vector<int> events;
    };
    const Case cases[] = {
        {"connected, local",
         1,
         [](auto& t) { t.connected(ConnectionKind::Local); },
         LinkState::Connected,
         1,
         {1, 9}},
        {"connected, remote",
         0,
         [](auto& t) { t.connected(ConnectionKind::Remote); },
         LinkState::Connected,
         2,
         {1, 9}},
        {"commissioning requested",
         1,
         [](auto& t) {
             t.connected();
             t.handler->EnterCommissioningMode();
             // No driver event follows the request, so the state stays EnteringCommissioning.
             t.loop.runUntilIdle();
         },
         LinkState::EnteringCommissioning,
         1,
         {1, 9, 4}},
        {"commissioning entered, not yet settled",
         1,
         [](auto& t) {
             t.connected();
             t.handler->EnterCommissioningMode();
             t.driverEvent(DriverEvent::CommissioningEntered);
             // One millisecond short of the 25 ms settle time.
             t.loop.advance(24ms);
         },
         LinkState::EnteringCommissioning,
         1,
         {1, 9, 4, 8}},
        {"commissioning, local",
         1,
         [](auto& t) { t.commissioning(); },
         LinkState::Commissioning,
         3,
         {1, 9, 4, 8, 5}},
        {"commissioning, remote",
         0,
         [](auto& t) {
             t.connected(ConnectionKind::Remote);
             t.handler->EnterCommissioningMode();
             t.driverEvent(DriverEvent::CommissioningEntered);
             t.loop.advance(25ms);
         },
         LinkState::Commissioning,
         4,
         {1, 9, 4, 8, 5}},
        {"commissioning refused",
         1,
         [](auto& t) {
             t.connected();
             t.handler->EnterCommissioningMode();
             // A refusal leaves the level of a plain local connection.
             t.driverEvent(DriverEvent::CommissioningRefused);
         },
         LinkState::CommissioningRefused,
         1,
         {1, 9, 4, 6}},
        {"leaving failed is only reported",
         1,
         [](auto& t) {
             t.connected();
             t.driverEvent(DriverEvent::LeaveFailed);
         },
         LinkState::Connected,
         1,
         {1, 9, 7}},
        {"unknown driver code is ignored",
         1,
         [](auto& t) {
             t.connected();
             // 42 matches no DriverEvent, so both state and events must stay as they were.
             t.handler->post(core::Message(core::WM_LMU_LINK_EVENT, 42));
             t.loop.runUntilIdle();
         },
         LinkState::Connected,
         1,
         {1, 9}},
        {"disconnected",
         1,
         [](auto& t) {
             t.commissioning();
             t.handler->Disconnect();
             t.loop.runUntilIdle();
         },
         LinkState::Disconnected,
         0,
         {1, 9, 4, 8, 5, 0}},
        {"connection failed",
         1,
         [](auto& t) {
             t.connect();
             t.driverEvent(DriverEvent::Failed);
         },
         LinkState::Disconnected,
         0,
         {1, 3}},
    };
    for (const auto& c : cases) {
        // A fresh rig per case, so nothing carries over from one case into the next; the fixture's
        // own rig plays no part here.
        HandlerRig t;
        c.reach(t);
        EXPECT_EQ(t.handler->linkState(), c.state) << c.name;
        EXPECT_EQ(t.handler->GetLinkLevel(), c.level) << c.name;
        EXPECT_EQ(t.main.events, c.events) << c.name;
    }
}

TEST_F(CommHandlerTest, OpeningClosesTheConnectingDialog) {
    connected();
    // Opened closes the dialog that connect showed.
    EXPECT_EQ(progress.closes, 1);
    connect();  // driver exists: no second dialog
    EXPECT_EQ(progress.shows, 1);
}

TEST_F(CommHandlerTest, CommissioningRequestIsRefusedUnlessConnectedOrRefused) {
    connect();
    handler->EnterCommissioningMode();  // connecting
    EXPECT_EQ(log.commissioningRequests, 0);
    driverEvent(DriverEvent::Opened);
    handler->EnterCommissioningMode();
    EXPECT_EQ(log.commissioningRequests, 1);
    handler->EnterCommissioningMode();  // already entering
    EXPECT_EQ(log.commissioningRequests, 1);
    driverEvent(DriverEvent::CommissioningRefused);
    handler->EnterCommissioningMode();  // may try again after a refusal
    EXPECT_EQ(log.commissioningRequests, 2);
    driverEvent(DriverEvent::CommissioningEntered);
    loop.advance(25ms);
    handler->EnterCommissioningMode();  // commissioning
    EXPECT_EQ(log.commissioningRequests, 2);
}

TEST_F(CommHandlerTest, CancelAndALaterDriverFailureTearDownOnce) {
    connect();
    // The dialog's Cancel: event 11 to the main window, event 1 to the handler; then the driver's
    // own failure report arrives too.
    main.post(core::Message(core::WM_LMU_LINK_EVENT, 11));
    // Two failure reports follow the cancel, yet the teardown must happen once: one Stop and one
    // destruction.
    driverEvent(DriverEvent::Failed);
    driverEvent(DriverEvent::Failed);
    EXPECT_EQ(log.stops, 1);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(main.events, (std::vector<int>{1, 11, 3}));
    EXPECT_EQ(handler->driver(), nullptr);
    // A new connection may fail again, and is torn down again.
    connect();
    driverEvent(DriverEvent::Failed);
    EXPECT_EQ(log.destroyed, 2);
}

TEST_F(CommHandlerTest, NewsFromAWorkerThatWasStoppedIsIgnored) {
    connect();
    handler->Disconnect();
    loop.runUntilIdle();
    // Clearing drops the disconnect's own event, so only a reaction to the late news could show
    // up.
    main.events.clear();
    for (auto e : {DriverEvent::Opened, DriverEvent::CommissioningEntered,
                   DriverEvent::CommissioningRefused, DriverEvent::Failed})
        driverEvent(e);
    // Runs well past the settle time, so any timer the ignored CommissioningEntered could have
    // started would have expired.
    loop.advance(100ms);
    EXPECT_EQ(handler->linkState(), LinkState::Disconnected);
    EXPECT_EQ(handler->GetLinkLevel(), 0);
    EXPECT_TRUE(main.events.empty());
    driverEvent(DriverEvent::LeaveFailed);  // the one piece of news that still matters
    EXPECT_EQ(main.events, std::vector<int>{7});
}

TEST_F(CommHandlerTest, DisconnectWithinTheSettleTimeStaysDisconnected) {
    connected();
    handler->EnterCommissioningMode();
    driverEvent(DriverEvent::CommissioningEntered);
    // 10 ms into the 25 ms settle time, so the timer is still pending when the link goes.
    loop.advance(10ms);
    handler->Disconnect();
    // Well past the settle time: a leftover timer must not bring the state to Commissioning.
    loop.advance(100ms);
    EXPECT_EQ(handler->linkState(), LinkState::Disconnected);
    EXPECT_EQ(main.events.back(), 0);
}

TEST_F(CommHandlerTest, SendingWithoutALinkFailsAtOnce) {
    ReceiverWindow receiver(loop);
    handler->AddReceiver(receiver.id());
    // The failure code is built from the first three bytes: 84 09 17 gives 0x840917, and the
    // fourth byte plays no part.
    sendRecord(record({0x84, 0x09, 0x17, 0x01}));
    sendRecord(record({0x83}));  // missing bytes of the identifier count as 0
    EXPECT_EQ(receiver.failures, (std::vector<core::LParam>{0x840917, 0x830000}));
    EXPECT_TRUE(receiver.records.empty());
    // The prompt is asked once per refused record; only the first text is checked.
    const auto asked = prompt.asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "The device is not connected.");
}

TEST_F(CommHandlerTest, RecordsAreQueuedWhileConnectingAndHandedOutInOrder) {
    connect();
    sendRecord(record({0x84, 0x01, 0x17}));
    sendRecord(record({0x84, 0x02, 0x17}));
    // Each queued record signals the driver, even while the link is still connecting.
    EXPECT_EQ(log.sendSignals, 2);
    std::unique_ptr<core::LmuMessage> taken;
    std::string order;
    // DequeueSend returns false once the queue is empty, which ends the loop; the second data byte
    // shows the order.
    while (handler->DequeueSend(taken))
        order += std::to_string(taken->data()[1]);
    EXPECT_EQ(order, "12");
}

TEST_F(CommHandlerTest, EveryReceiverGetsItsOwnCopy) {
    connected();
    ReceiverWindow a(loop), b(loop);
    auto gone = std::make_unique<ReceiverWindow>(loop);
    handler->AddReceiver(a.id());
    handler->AddReceiver(b.id());
    handler->AddReceiver(b.id());  // twice: still one copy
    handler->AddReceiver(gone->id());
    gone.reset();  // destroyed without RemoveReceiver

    handler->EnqueueReceived(record({0x84, 0x09, 0x18, 0x00}));
    handler->EnqueueReceived(record({0x84, 0x09, 0x18, 0x01}));
    // wParam 1 takes the next received record from the queue and gives each registered receiver a
    // copy.
    handler->post(core::Message(core::WM_LMU_RECEIVED, 1, 1));
    handler->post(core::Message(core::WM_LMU_RECEIVED, 1, 1));
    handler->post(core::Message(core::WM_LMU_RECEIVED, 1, 1));  // nothing left: no record
    // wParam 0 carries a failure code in lParam, which each receiver gets unchanged.
    handler->post(core::Message(core::WM_LMU_RECEIVED, 0, 0x840917));
    loop.runUntilIdle();

    for (ReceiverWindow* r : {&a, &b}) {
        ASSERT_EQ(r->records.size(), 2u);
        EXPECT_EQ(core::toHex(std::span(r->records[1]->data(), 4)), "84 09 18 01");
        EXPECT_EQ(r->failures, std::vector<core::LParam>{0x840917});
    }
    // Distinct pointers show each receiver owns its own copy rather than sharing one.
    EXPECT_NE(a.records[0].get(), b.records[0].get());

    handler->RemoveReceiver(b.id());
    handler->EnqueueReceived(record({0x84, 0x09, 0x18, 0x02}));
    handler->post(core::Message(core::WM_LMU_RECEIVED, 1, 1));
    loop.runUntilIdle();
    // After the removal only a receives the new record.
    EXPECT_EQ(a.records.size(), 3u);
    EXPECT_EQ(b.records.size(), 2u);
}

TEST_F(CommHandlerTest, TheTapSeesRequestsQueuedAndAnswersDeliveredButNotRefusedSends) {
    std::vector<std::string> seen;
    handler->setMessageTap([&seen](Direction direction, std::span<const std::uint8_t> bytes) {
        seen.push_back((direction == Direction::ToUnit ? "> " : "< ") + core::toHex(bytes));
    });
    sendRecord(record({0x84, 0x09, 0x17}));  // no link: refused, never reaches the unit
    connected();
    // Now connected, so this send is queued and the tap reports it as going to the unit.
    sendRecord(record({0x84, 0x09, 0x17, 0x01}));
    handler->EnqueueReceived(record({0x84, 0x09, 0x18, 0x00}));
    handler->post(core::Message(core::WM_LMU_RECEIVED, 1, 1));
    handler->post(core::Message(core::WM_LMU_RECEIVED, 0, 0x840917));  // a failure is no message
    loop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"> 84 09 17 01", "< 84 09 18 00"}));
}

TEST_F(CommHandlerTest, DisconnectStopsTheDriverAndClearsTheQueues) {
    connected();
    sendRecord(record({0x84, 0x01, 0x17}));
    handler->EnqueueReceived(record({0x84, 0x09, 0x18}));
    // Teardown is synchronous: the stop and the destruction are visible without running the loop.
    handler->Disconnect();
    EXPECT_EQ(log.stops, 1);
    EXPECT_EQ(log.destroyed, 1);
    std::unique_ptr<core::LmuMessage> taken;
    EXPECT_FALSE(handler->DequeueSend(taken));
    ReceiverWindow r(loop);
    handler->AddReceiver(r.id());
    // The answer queued before Disconnect was cleared, so this post finds nothing to deliver.
    handler->post(core::Message(core::WM_LMU_RECEIVED, 1, 1));
    loop.runUntilIdle();
    EXPECT_TRUE(r.records.empty());
    handler->Disconnect();  // no driver: nothing happens
    loop.runUntilIdle();
    // Counting zeros confirms the second Disconnect sent no event of its own.
    EXPECT_EQ(std::count(main.events.begin(), main.events.end(), 0), 1);
}

// A request dropped unsent or an answer dropped unread would leave its sender waiting for ever:
// every receiver hears one failure notice per dropped record, whichever way the link ended.
TEST_F(CommHandlerTest, RecordsDroppedWithTheLinkAreAnnouncedAsFailed) {
    // The two sends come first, then the queued answer: 84 01 17 gives 0x840117, 84 02 18 gives
    // 0x840218 and 84 09 18 gives 0x840918.
    const std::vector<core::LParam> expected{0x840117, 0x840218, 0x840918};
    for (const auto end : {"disconnect", "driver failure"}) {
        SCOPED_TRACE(end);
        ReceiverWindow r(loop);
        // The round before tore its driver down, so this Connect starts a new one.
        connect();
        handler->AddReceiver(r.id());
        sendRecord(record({0x84, 0x01, 0x17}));
        sendRecord(record({0x84, 0x02, 0x18}));
        handler->EnqueueReceived(record({0x84, 0x09, 0x18}));
        if (std::string(end) == "disconnect")
            handler->Disconnect();
        else
            driverEvent(DriverEvent::Failed);
        loop.runUntilIdle();
        EXPECT_EQ(r.failures, expected);
        EXPECT_TRUE(r.records.empty());
        // Unregister before r goes out of scope, so the next round's handler knows only the new
        // receiver.
        handler->RemoveReceiver(r.id());
    }
}

TEST_F(CommHandlerTest, AUnitRestartEndsCommissioningModeButNotTheLink) {
    struct Case {
        const char* name;
        bool commissioning;
        bool withinSettleTime;
        int levelAfter;
    };
    const Case cases[] = {
        {"connected", false, false, 1},
        {"commissioning", true, false, 1},
        {"within the settle time", true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerRig rig;
        rig.connected();
        if (c.commissioning) {
            rig.handler->EnterCommissioningMode();
            rig.driverEvent(DriverEvent::CommissioningEntered);
            // Skipping the advance leaves the settle timer pending when the restart arrives.
            if (!c.withinSettleTime) rig.loop.advance(25ms);
        }
        // Clearing leaves only the restart's own notice to compare.
        rig.main.events.clear();
        rig.driverEvent(DriverEvent::UnitRestarted);
        rig.loop.advance(100ms);  // a settle timer still running must not declare the mode
        // Level 1 in every case, a plain local connection, whatever mode came before.
        EXPECT_EQ(rig.handler->GetLinkLevel(), c.levelAfter);
        EXPECT_EQ(rig.handler->linkState(), LinkState::Connected);
        EXPECT_EQ(rig.main.events, std::vector<int>{static_cast<int>(LinkEvent::UnitRestarted)});
    }
}

TEST_F(CommHandlerTest, TraceTextsAreReleasedAndShownOnlyToASink) {
    std::vector<std::string> seen;
    for (int i = 0; i < 100; ++i)
        postTrace(handler->handle(), "trace " + std::to_string(i));
    loop.runUntilIdle();  // nobody looks: released (the sanitizer checks for leaks)
    handler->setTraceSink([&](std::string_view t) { seen.emplace_back(t); });
    postTrace(handler->handle(), "Sent     : 0x84 ");
    loop.runUntilIdle();
    // Only the text posted after the sink was set is delivered, unchanged.
    EXPECT_EQ(seen, std::vector<std::string>{"Sent     : 0x84 "});
}

// A driver that fails to open with a cause of its own.
class FailingDriver final : public CCommDriver {
public:
    using CCommDriver::CCommDriver;
    // Records a cause and opens nothing; the handler must then report it through lastDriverError.
    void InitSystem(CCommHandler&, const std::string&) override { setLastErrorText("port busy"); }
};

TEST_F(CommHandlerTest, AConnectionWithoutATransportShowsNoEarlierCause) {
    CCommHandler h(loop, main.handle(),
                   {prompt,
                    strings,
                    [](core::MessageLoop& l, bool local) -> std::unique_ptr<CCommDriver> {
                        // No remote transport can be made, so Connect gets no driver.
                        if (!local) return nullptr;
                        return std::make_unique<FailingDriver>(l);
                    },
                    {}});
    h.Connect(ConnectionKind::Local, "3");
    // The failure report tears the driver down, which lets the later Connect start again.
    h.post(core::Message(core::WM_LMU_LINK_EVENT, static_cast<core::WParam>(DriverEvent::Failed)));
    loop.runUntilIdle();
    EXPECT_EQ(h.lastDriverError(), "port busy");
    h.Connect(ConnectionKind::Remote, "remote");
    loop.runUntilIdle();
    // The earlier cause must not linger for a connection that never had a driver.
    EXPECT_EQ(h.lastDriverError(), "");
}

TEST_F(CommHandlerTest, ATransportThatCannotBeMadeFailsTheConnection) {
    // With no driver factory at all, no Connect gets a transport.
    CCommHandler h(loop, main.handle(), {prompt, strings, {}, {}});
    loop.runUntilIdle();
    main.events.clear();
    h.Connect(ConnectionKind::Remote, "remote");
    loop.runUntilIdle();
    // The same events as a driver failure while connecting: 1, then 3.
    EXPECT_EQ(main.events, (std::vector<int>{1, 3}));
    EXPECT_EQ(h.linkState(), LinkState::Disconnected);
}

}  // namespace
}  // namespace orvento::link
