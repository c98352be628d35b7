/*
 * Tests for the local FBus driver as it is driven through CCommHandler, against a scripted unit on
 * a pseudo-terminal. ModalUnit scripts the unit: it keeps a mode, answers mode messages (type 83)
 * and echoes parameter reads (type 84), and its atomic knobs let a test silence or delay a read or
 * refuse a mode change. DriverRig owns the loop, windows, prompt, link and handler. A test
 * connects, posts records with sendRecord, and runs the TestLoop until receivers hold answers or
 * failures. It then checks what the unit received (modeRequests, objectsRead) and the handler's
 * level, state, events and error text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LinkTestWindows.h"
#include "ScriptedUnit.h"
#include "core/Hex.h"
#include "core/TestLoop.h"
#include "link/CommHandler.h"
#include "link/FbusDriver.h"
#include "link/MessageRecord.h"

namespace orvento::link {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::EventWindow;
using test::ReceiverWindow;
using test::record;

// Builds a message of the given type over the payload through assign; the scripts use it for their
// replies.
FbusMessage message(std::uint8_t type, const Bytes& payload) {
    FbusMessage m;
    m.assign(type, payload);
    return m;
}

// A unit that keeps a mode and answers the unit-mode messages; parameter reads (84 ..) are
// answered with the request's bytes and an extra 00, unless the test says otherwise.
struct ModalUnit {
    // The script captures this, so a ModalUnit must stay where it was built while the unit can
    // still call it. The fields it reads are atomics so that tests may change them while the unit
    // runs.
    explicit ModalUnit(std::uint8_t startMode) : mode(startMode) {
        unit.setScript([this](const FbusMessage& m) -> std::vector<FbusMessage> {
            const auto p = m.bytes();
            // A mode message has 21 as its second payload byte and the operation in the third. A
            // refused enter or leave returns no reply at all, so the driver sees silence. A query
            // (00) falls through both checks and gets the current mode.
            if (m.type == 0x83 && p.size() >= 3 && p[1] == 0x21) {
                if (p[2] == 0x03 && answerEnter)
                    mode = 0x01;
                else if (p[2] == 0x03)
                    return {};
                if (p[2] == 0x01 && answerLeave)
                    mode = leaveTo.load();
                else if (p[2] == 0x01)
                    return {};
                // The reply echoes the first byte and carries the mode after the change: entering
                // from 14 sets mode 01, so the reply ends in 01.
                return {message(0x83, {p[0], 0x22, 0x00, mode})};
            }
            if (m.type == 0x84 && p.size() >= 2) {
                // The default FF matches no object these tests read, so by default every read is
                // answered.
                if (p[0] == silentOn) return {};
                // The sleep happens inside the script, so the answer leaves 300 ms late;
                // StopEndsTheDrainBeforeTheNextRecord relies on this to have Disconnect arrive
                // while the first read is outstanding.
                if (p[0] == slowOn) std::this_thread::sleep_for(300ms);
                // Echo plus a trailing 00: reading 04 17 01 answers 04 17 01 00, seen by the
                // receiver as "84 04 17 01 00" with the type in front.
                Bytes answer(p.begin(), p.end());
                answer.push_back(0x00);
                return {message(0x84, answer)};
            }
            return {};
        });
    }
    test::ScriptedUnit unit;
    std::atomic<std::uint8_t> mode;
    std::atomic<bool> answerEnter{true};
    std::atomic<bool> answerLeave{true};
    // The mode a leave request puts the unit in; DisconnectLeavesCommissioningMode checks for 05.
    std::atomic<std::uint8_t> leaveTo{0x05};
    std::atomic<std::uint8_t> silentOn{0xFF};  // object whose reads get no answer
    std::atomic<std::uint8_t> slowOn{0xFF};    // object whose reads are answered late

    // Unit-mode operations (00 query, 03 enter, 01 leave) the unit received, in order.
    std::string modeRequests() const {
        // Collects the operation byte of each mode message with at least three bytes, as hex with
        // a trailing space, e.g. "00 03 01 " for query, enter, leave.
        std::string out;
        for (const auto& m : unit.messages())
            if (m.type == 0x83 && m.length >= 3) out += core::toHex(std::array{m.payload[2]}) + " ";
        return out;
    }
    std::vector<std::uint8_t> objectsRead() const {
        // The first payload byte of each read, in arrival order, which is the object the read
        // named.
        std::vector<std::uint8_t> out;
        for (const auto& m : unit.messages())
            if (m.type == 0x84) out.push_back(m.payload[0]);
        return out;
    }
};

// A handler whose local driver talks to the modal unit over a pseudo-terminal.
struct DriverRig {
    // Start mode 14 is one of the modes entered without a question (see the commissioning cases).
    explicit DriverRig(std::uint8_t startMode = 0x14) : sim(startMode) {}

    // Call it before connect to choose the prompt's answer or install a trace sink; connect
    // otherwise builds one answering Yes. The handler holds references to the prompt, strings,
    // link and windows; handler is the last member, so it is destroyed before all of them.
    void makeHandler(core::PromptAnswer answer = core::PromptAnswer::Yes) {
        prompt = std::make_unique<test::ScriptedPrompt>(answer);
        handler = std::make_unique<CCommHandler>(
            loop, main.handle(),
            CCommHandler::Services{*prompt, strings, localDriverFactory(link, 1), {}});
        handler->AddReceiver(receiver.id());
    }
    // Runs the loop until the main window saw the event, for at most 10 s; false on timeout.
    bool waitEvent(LinkEvent e) {
        return loop.runUntil([&] { return main.saw(e); }, 10s);
    }
    void connect() {
        if (!handler) makeHandler();
        handler->Connect(ConnectionKind::Local, sim.unit.device());
        // ASSERT_TRUE in a void helper only returns from connect, so the calling test goes on
        // after a failed connect.
        ASSERT_TRUE(waitEvent(LinkEvent::Connected));
    }
    // Same as connect: a failed entry ends only this helper.
    void enterCommissioning() { ASSERT_TRUE(test::enterCommissioning(loop, main, *handler)); }
    void send(std::initializer_list<std::uint8_t> bytes) {
        sendRecord(loop, handler->id(), record(bytes));
    }

    // Declared first, so the scripted unit is destroyed last, after the handler and link that talk
    // to it.
    ModalUnit sim;
    core::TestLoop loop;
    EventWindow main{loop};
    ReceiverWindow receiver{loop};
    core::StringTable strings;
    std::unique_ptr<test::ScriptedPrompt> prompt;
    FbusLink link;
    std::unique_ptr<CCommHandler> handler;
};

// The fixture is the rig with its default start mode 14.
class FbusDriverTest : public ::testing::Test, public DriverRig {};

// Numbers 1 to 32 are taken as they are. Zero, 33, negatives, empty, non-numeric and overflowing
// text all give port 1 with no device. Leading digits before junk count ("7x" gives 7), and a
// leading space is accepted. A path gives number 0 and names the device.
TEST(FbusDriverPortTest, TargetTextNamesThePort) {
    struct Case {
        const char* text;
        int number;
        const char* device;
    };
    const Case cases[] = {
        {"1", 1, ""},  {"12", 12, ""}, {"32", 32, ""},         {"0", 1, ""},
        {"33", 1, ""}, {"abc", 1, ""}, {"-3", 1, ""},          {"", 1, ""},
        {"7x", 7, ""}, {" 5", 5, ""},  {"99999999999", 1, ""}, {"/dev/ttyUSB0", 0, "/dev/ttyUSB0"}};
    for (const auto& c : cases) {
        const PortSpec p = CFbusDriver::portOf(c.text);
        EXPECT_EQ(p.number, c.number) << c.text;
        EXPECT_EQ(p.device, c.device) << c.text;
    }
}

TEST_F(FbusDriverTest, ConnectsAndIdentifies) {
    std::vector<std::string> traces;
    makeHandler();
    // The sink is installed before connect so that the first trace, written during connection, is
    // caught.
    handler->setTraceSink([&](std::string_view t) { traces.emplace_back(t); });
    connect();
    EXPECT_EQ(handler->GetLinkLevel(), 1);
    EXPECT_EQ(handler->driver()->identification(), "LMU test unit 1.0");
    // Lets queued trace deliveries run before the first trace is checked.
    loop.runUntilIdle();
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces[0], "CFBusDriver::InitSystem() : Connection Ok.");
}

// An unopenable device ends the attempt: the driver is dropped, the state is Disconnected, and
// both the error and the first trace name the path.
TEST_F(FbusDriverTest, FailingToConnectTearsDownAndSaysWhy) {
    makeHandler();
    std::vector<std::string> traces;
    handler->setTraceSink([&](std::string_view t) { traces.emplace_back(t); });
    handler->Connect(ConnectionKind::Local, "/nonexistent/tty");
    ASSERT_TRUE(waitEvent(LinkEvent::ConnectionFailed));
    EXPECT_EQ(handler->driver(), nullptr);
    EXPECT_EQ(handler->linkState(), LinkState::Disconnected);
    EXPECT_NE(handler->lastDriverError().find("/nonexistent/tty does not exist"),
              std::string::npos);
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(
        traces[0],
        "CFBusDriver::InitSystem() : Initialization error: Can not open port /nonexistent/tty "
        "- may be already in use!");
}

// The record of two bytes is neither sent nor failed: the unit never reads 05 and the failure list
// stays empty. Trace lines for the sent and received frames are matched verbatim.
TEST_F(FbusDriverTest, QueuedRecordsAreDrainedInOrderAndShortOnesDropped) {
    std::vector<std::string> traces;
    makeHandler();
    handler->setTraceSink([&](std::string_view t) { traces.emplace_back(t); });
    connect();
    send({0x84, 0x04, 0x17, 0x01});
    send({0x84, 0x05});  // two bytes: dropped without a notice
    send({0x84, 0x06, 0x17, 0x01});
    send({0x84, 0x07, 0x17, 0x01});
    ASSERT_TRUE(loop.runUntil([&] { return receiver.records.size() == 3; }, 10s));
    EXPECT_EQ(sim.objectsRead(), (std::vector<std::uint8_t>{0x04, 0x06, 0x07}));
    EXPECT_EQ(core::toHex(std::span(receiver.records[2]->data(), 5)), "84 07 17 01 00");
    EXPECT_TRUE(receiver.failures.empty());
    const auto sent =
        std::find(traces.begin(), traces.end(), "Sent     : 0x84 0x00 0x03 0x04 0x17 0x01 ");
    EXPECT_NE(sent, traces.end());
    EXPECT_NE(
        std::find(traces.begin(), traces.end(), "Received : 0x84 0x00 0x04 0x04 0x17 0x01 0x00 "),
        traces.end());
}

// Object 09 gets no answer, so its read times out. The failure notice, carrying the record's first
// three bytes 84 09 17 as its LParam, reaches both receivers. The next record is still answered
// and the level stays 1.
TEST_F(FbusDriverTest, AFailedSendReachesEveryReceiverAndTheLinkStaysUp) {
    ReceiverWindow other(loop);
    makeHandler();
    handler->AddReceiver(other.id());
    sim.silentOn = 0x09;
    connect();
    send({0x84, 0x09, 0x17, 0x01});
    send({0x84, 0x04, 0x17, 0x01});
    ASSERT_TRUE(loop.runUntil([&] { return receiver.records.size() == 1; }, 10s));
    EXPECT_EQ(receiver.failures, std::vector<core::LParam>{0x840917});
    EXPECT_EQ(other.failures, std::vector<core::LParam>{0x840917});
    EXPECT_EQ(handler->GetLinkLevel(), 1);
    EXPECT_EQ(handler->lastDriverError(), "Communication error: No response from phone");
}

// A record whose payload the link cannot carry (2048 bytes and more) is not sent, but its sender
// hears of it like any failed send; the link goes on with the next record.
TEST_F(FbusDriverTest, ARecordTooLongForTheLinkFailsWithANotice) {
    std::vector<std::string> traces;
    makeHandler();
    handler->setTraceSink([&](std::string_view t) { traces.emplace_back(t); });
    connect();
    // Three bytes plus the loop's 2046 zeros make 2049 bytes: type 84 and a payload of 2048 bytes,
    // one past the link's limit. The failure LParam 84 0A 05 is the record's first three bytes.
    auto big = std::make_unique<core::LmuMessage>();
    big->appendU8(0x84);
    big->appendU8(0x0A);
    big->appendU8(0x05);
    for (int i = 3; i < 2049; ++i)
        big->appendU8(0x00);
    sendRecord(loop, handler->id(), std::move(big));
    send({0x84, 0x04, 0x17, 0x01});
    ASSERT_TRUE(loop.runUntil([&] { return receiver.records.size() == 1; }, 10s));
    EXPECT_EQ(receiver.failures, std::vector<core::LParam>{0x840A05});
    // The oversized record never reached the unit; only the next read did.
    EXPECT_EQ(sim.objectsRead(), std::vector<std::uint8_t>{0x04});
    const std::string error = "Parameter error: Message too long - must be < 2048 bytes";
    EXPECT_NE(std::find(traces.begin(), traces.end(), "CFbusDriver error: " + error), traces.end());
    EXPECT_EQ(handler->lastDriverError(), error);
}

// The read of 04 is answered 300 ms late. The test waits until the unit has it, then disconnects.
// Only 04 was read. All three records end as failures: 04 because its answer was never handed out,
// 05 and 06 because they were never sent. Sorting removes any dependence on notice order.
TEST_F(FbusDriverTest, StopEndsTheDrainBeforeTheNextRecord) {
    sim.slowOn = 0x04;
    connect();
    send({0x84, 0x04, 0x17, 0x01});
    send({0x84, 0x05, 0x17, 0x01});
    send({0x84, 0x06, 0x17, 0x01});
    ASSERT_TRUE(sim.unit.waitFor([&] { return !sim.objectsRead().empty(); }));
    handler->Disconnect();  // waits for the worker
    EXPECT_EQ(sim.objectsRead(), std::vector<std::uint8_t>{0x04});
    EXPECT_EQ(handler->linkState(), LinkState::Disconnected);
    // Nobody is left waiting: the records never sent and the answer never handed out end as
    // failures.
    loop.runUntilIdle();
    auto failures = receiver.failures;
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(failures, (std::vector<core::LParam>{0x840417, 0x840517, 0x840617}));
}

// Entering commissioning mode from each starting mode, with the user's answer.
TEST(FbusDriverCommissioningTest, EnteringAsksOnlyWhenTheUnitMeasures) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        core::PromptAnswer answer;
        bool asked;
        bool entered;
        const char* requests;
    };
    const Case cases[] = {
        {"measuring cells: no question", 0x14, core::PromptAnswer::No, false, true, "00 03 "},
        {"channel search: no question", 0x10, core::PromptAnswer::No, false, true, "00 03 "},
        {"already commissioning", 0x01, core::PromptAnswer::No, false, true, "00 03 "},
        {"high bit ignored", 0x81, core::PromptAnswer::No, false, true, "00 03 "},
        {"measurement mode, user agrees", 0x05, core::PromptAnswer::Yes, true, true, "00 03 "},
        {"measurement mode, user declines", 0x05, core::PromptAnswer::No, true, false, "00 "},
    };
    for (const auto& c : cases) {
        // A fresh rig per case, so each case has its own unit, loop, prompt and handler.
        DriverRig t(c.mode);
        t.makeHandler(c.answer);
        t.connect();
        t.enterCommissioning();
        EXPECT_EQ(!t.prompt->asked().empty(), c.asked) << c.name;
        if (c.asked) {
            EXPECT_EQ(t.prompt->asked()[0], t.strings.text(61269)) << c.name;
        }
        EXPECT_EQ(t.handler->GetLinkLevel(), c.entered ? 3 : 1) << c.name;
        EXPECT_EQ(t.main.saw(LinkEvent::CommissioningRefused), !c.entered) << c.name;
        EXPECT_EQ(t.sim.modeRequests(), c.requests) << c.name;
    }
}

// With enter never answered, the unit logs the query and then four enter requests before the
// refusal.
TEST_F(FbusDriverTest, EnterIsTriedFourTimesThenRefused) {
    sim.answerEnter = false;
    connect();
    enterCommissioning();
    EXPECT_TRUE(main.saw(LinkEvent::CommissioningRefused));
    EXPECT_EQ(sim.modeRequests(), "00 03 03 03 03 ");
}

// Disconnecting from commissioning sends one leave (01), and the unit ends in leaveTo's mode 05.
TEST_F(FbusDriverTest, DisconnectLeavesCommissioningMode) {
    connect();
    enterCommissioning();
    ASSERT_EQ(handler->GetLinkLevel(), 3);
    handler->Disconnect();
    loop.runUntilIdle();
    EXPECT_EQ(sim.modeRequests(), "00 03 01 ");
    EXPECT_EQ(sim.mode, 0x05);
    EXPECT_FALSE(main.saw(LinkEvent::LeaveCommissioningFailed));
}

// With leave never answered, two leave requests are sent before LeaveCommissioningFailed is
// raised.
TEST_F(FbusDriverTest, AFailedLeaveIsReported) {
    sim.answerLeave = false;
    connect();
    enterCommissioning();
    handler->Disconnect();
    ASSERT_TRUE(waitEvent(LinkEvent::LeaveCommissioningFailed));
    EXPECT_EQ(sim.modeRequests(), "00 03 01 01 ");
}

// Staying in commissioning skips the leave: the unit logs no 01 and keeps mode 01.
TEST_F(FbusDriverTest, StayingInCommissioningModeSkipsTheLeave) {
    connect();
    enterCommissioning();
    handler->driver()->setStayInCommissioningOnStop(true);
    handler->Disconnect();
    EXPECT_EQ(sim.modeRequests(), "00 03 ");
    EXPECT_EQ(sim.mode, 0x01);
}

TEST_F(FbusDriverTest, AUnitRestartRepeatsTheHandshakeAndTheLinkKeepsWorking) {
    connect();
    // Counts data frames whose type byte (byte 3) is the handshake type; connecting made one.
    const auto handshakes = [&] {
        std::size_t n = 0;
        for (const auto& f : sim.unit.dataFrames())
            n += f[3] == kTypeHandshake ? 1u : 0u;
        return n;
    };
    ASSERT_EQ(handshakes(), 1u);
    sim.unit.send(kTypeHandshake, {});  // the restart indication: first data byte 01
    // The unit's unsolicited handshake-type message makes the driver handshake again, giving a
    // second frame; a following read is still answered at level 1.
    ASSERT_TRUE(loop.runUntil([&] { return handshakes() == 2; }, 10s));
    send({0x84, 0x04, 0x17, 0x01});
    ASSERT_TRUE(loop.runUntil([&] { return !receiver.records.empty(); }, 10s));
    EXPECT_EQ(handler->GetLinkLevel(), 1);
}

// A restarted unit measures again: the commissioning session ended with the restart, so the link
// is an ordinary connected one and nothing is left to leave on disconnect.
TEST_F(FbusDriverTest, AUnitRestartInCommissioningModeReturnsTheLinkToConnected) {
    // The restart indication ends commissioning in the handler: UnitRestarted is raised, the level
    // drops to 1 and the state stays Connected, so Disconnect sends no leave.
    connect();
    enterCommissioning();
    ASSERT_EQ(handler->GetLinkLevel(), 3);
    sim.unit.send(kTypeHandshake, {});  // the restart indication
    ASSERT_TRUE(waitEvent(LinkEvent::UnitRestarted));
    EXPECT_EQ(handler->GetLinkLevel(), 1);
    EXPECT_EQ(handler->linkState(), LinkState::Connected);
    handler->Disconnect();
    EXPECT_EQ(sim.modeRequests(), "00 03 ");  // no leave request
    EXPECT_FALSE(main.saw(LinkEvent::LeaveCommissioningFailed));
}

// A unit that goes away (cable pulled, simulator ended) ends the link as a failed connection,
// whether or not it was in commissioning mode; the user learns why.
TEST(FbusDriverLostTest, ALostDeviceEndsTheLinkAsAFailedConnection) {
    // Both starting points use a fresh rig. After the unit hangs up, the link fails with level 0.
    // The error says the unit was lost, and it warns that commissioning may still be active only
    // when it was entered. No leave failure follows, and a later Disconnect leaves the state
    // Disconnected.
    for (const bool commissioning : {false, true}) {
        SCOPED_TRACE(commissioning ? "in commissioning mode" : "connected");
        DriverRig t;
        t.connect();
        if (commissioning) t.enterCommissioning();
        t.sim.unit.hangUp();
        ASSERT_TRUE(t.waitEvent(LinkEvent::ConnectionFailed));
        EXPECT_EQ(t.handler->GetLinkLevel(), 0);
        EXPECT_EQ(t.handler->linkState(), LinkState::Disconnected);
        const std::string why = t.handler->lastDriverError();
        EXPECT_NE(why.find("was lost"), std::string::npos) << why;
        EXPECT_EQ(why.find("may still be in commissioning mode") != std::string::npos,
                  commissioning)
            << why;
        t.loop.runUntilIdle();
        EXPECT_FALSE(t.main.saw(LinkEvent::LeaveCommissioningFailed));
        t.handler->Disconnect();  // nothing left to disconnect
        EXPECT_EQ(t.handler->linkState(), LinkState::Disconnected);
    }
}

TEST_F(FbusDriverTest, UnsolicitedMessagesReachTheReceivers) {
    connect();
    FbusStatus status;
    // The filter is set on the link the driver uses, so the unit's unsolicited 83 message is
    // accepted, queued and handed to the receivers as a record with its type byte first.
    ASSERT_TRUE(link.setFilter(FilterOperation::AcceptAll, nullptr, status));
    sim.unit.send(0x83, {0x00, 0x31, 0x07});
    ASSERT_TRUE(loop.runUntil([&] { return !receiver.records.empty(); }, 10s));
    EXPECT_EQ(core::toHex(std::span(receiver.records[0]->data(), 4)), "83 00 31 07");
}

}  // namespace
}  // namespace orvento::link
