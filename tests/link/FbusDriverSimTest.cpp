// The local driver and the handler against the simulated unit, hosted in-process on a
// pseudo-terminal.

#include <gtest/gtest.h>

#include <mutex>

#include "LinkTestWindows.h"
#include "PtyUnit.h"
#include "core/Hex.h"
#include "core/TestLoop.h"
#include "link/CommHandler.h"
#include "link/FbusDriver.h"
#include "link/MessageRecord.h"

namespace orvento::link {
namespace {

using namespace std::chrono_literals;
using test::EventWindow;
using test::ReceiverWindow;
using test::record;

class FbusDriverSimTest : public ::testing::Test {
protected:
    FbusDriverSimTest() : unit(sim::UnitHost::Options{}) {
        std::string error;
        started = unit.start(error);
        EXPECT_TRUE(started) << error;
        handler = std::make_unique<CCommHandler>(
            loop, main.handle(),
            CCommHandler::Services{prompt, strings, localDriverFactory(link), {}});
        handler->AddReceiver(receiver.id());
    }
    ~FbusDriverSimTest() override {
        handler.reset();
        unit.stop();
    }
    bool waitEvent(LinkEvent e) {
        return loop.runUntil([&] { return main.saw(e); }, 10s);
    }
    // Sends a record and waits for the answer; the answer as hex, or "failed" for a failure
    // notice.
    std::string exchange(std::initializer_list<std::uint8_t> bytes) {
        const std::size_t records = receiver.records.size();
        const std::size_t failures = receiver.failures.size();
        sendRecord(loop, handler->id(), record(bytes));
        loop.runUntil(
            [&] {
                return receiver.records.size() > records || receiver.failures.size() > failures;
            },
            10s);
        if (receiver.failures.size() > failures) return "failed";
        if (receiver.records.size() == records) return "nothing";
        const auto& r = receiver.records.back();
        return core::toHex(std::span(r->data(), static_cast<std::size_t>(r->length())));
    }
    std::string unitMode() { return unit.command("mode").answer; }

    sim::PtyUnit unit;
    bool started = false;
    core::TestLoop loop;
    EventWindow main{loop};
    ReceiverWindow receiver{loop};
    test::ScriptedPrompt prompt{core::PromptAnswer::Yes};
    core::StringTable strings;
    // What the link's trace told; declared before the link, which traces from its reader thread
    // until it is destroyed.
    std::mutex mutex;
    bool handshakeRepeated = false;
    FbusLink link;
    std::unique_ptr<CCommHandler> handler;
};

TEST_F(FbusDriverSimTest, ASessionFromConnectToDisconnect) {
    ASSERT_TRUE(started);
    handler->Connect(ConnectionKind::Local, unit.device());
    ASSERT_TRUE(waitEvent(LinkEvent::Connected)) << handler->lastDriverError();
    const std::string modeBefore = unitMode();

    handler->EnterCommissioningMode();
    ASSERT_TRUE(waitEvent(LinkEvent::CommissioningEntered));
    loop.advance(25ms);
    EXPECT_EQ(handler->GetLinkLevel(), 3);
    EXPECT_EQ(prompt.asked().size(), 1u);  // the simulator starts up measuring

    EXPECT_EQ(exchange({0x84, 0x07, 0x05, 0x20, 0x02, 0x01, 0x01}), "84 07 06 20 02 00");
    EXPECT_EQ(exchange({0x84, 0x07, 0x17, 0x01, 0x00, 0x20, 0x02}).substr(0, 20),
              "84 07 18 01 00 20 02");

    handler->Disconnect();
    EXPECT_EQ(unitMode(), modeBefore);  // the driver took the unit out of commissioning mode
    EXPECT_FALSE(main.saw(LinkEvent::LeaveCommissioningFailed));
}

TEST_F(FbusDriverSimTest, AUnitRestartDuringASessionKeepsTheLinkWorking) {
    ASSERT_TRUE(started);
    handler->Connect(ConnectionKind::Local, unit.device());
    ASSERT_TRUE(waitEvent(LinkEvent::Connected)) << handler->lastDriverError();
    EXPECT_EQ(exchange({0x84, 0x09, 0x17, 0x01, 0x00, 0x30, 0x05}).substr(0, 20),
              "84 09 18 01 00 30 05");
    link.setTrace([&](std::string_view line) {
        std::lock_guard lock(mutex);
        if (line.find("handshaking again") != std::string_view::npos) handshakeRepeated = true;
    });
    EXPECT_EQ(unit.command("restart").answer.substr(0, 2), "ok");
    // The restart indication reaches the driver window; its poll repeats the handshake.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            std::lock_guard lock(mutex);
            return handshakeRepeated;
        },
        10s));
    EXPECT_EQ(exchange({0x84, 0x09, 0x17, 0x01, 0x00, 0x30, 0x05}).substr(0, 20),
              "84 09 18 01 00 30 05");
    EXPECT_EQ(handler->GetLinkLevel(), 1);
}

}  // namespace
}  // namespace orvento::link
