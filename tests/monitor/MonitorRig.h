/*
 * Gives monitor tests a communication handler that is connected locally and already in
 * commissioning mode, with a driver that does nothing. The test plays the unit: sent drains the
 * handler's send queue as hex, answer queues a received message and posts its notice, and
 * failureNotice posts a notice with no message. Each of these runs the loop until it is idle, so
 * the models have reacted before the test checks them.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Hex.h"
#include "core/MessageWindow.h"
#include "core/Prompt.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "link/CommHandler.h"
#include "link/LinkEvents.h"
#include "monitor/MonitorModel.h"

namespace orvento::monitor::test {

// A driver that does nothing: the rig plays the unit by hand.
class IdleDriver final : public link::CCommDriver {
public:
    using CCommDriver::CCommDriver;
};

// Records the id and wParam of each message it receives and answers 0.
struct MainWindow : core::MessageWindow {
    using MessageWindow::MessageWindow;
    std::vector<std::pair<std::uint32_t, core::WParam>> notes;
    core::LResult onMessage(core::Message& msg) override {
        notes.emplace_back(msg.id, msg.wParam);
        return 0;
    }
};

// Answers Ok to every question, so no step waits on a user.
struct Prompt final : core::Prompt {
    core::PromptAnswer ask(std::string_view, core::PromptButtons, core::PromptIcon) override {
        return core::PromptAnswer::Ok;
    }
};

// A handler on a local link in commissioning mode whose send queue the test reads and whose
// answers the test writes.
struct MonitorRig {
    // Follows the link's order: connect, report that the driver opened, enter commissioning mode,
    // report that it was entered, then let the settle time pass.
    MonitorRig() {
        handler = std::make_unique<link::CCommHandler>(
            loop, main.handle(),
            link::CCommHandler::Services{
                prompt,
                strings,
                [](core::MessageLoop& l, bool) { return std::make_unique<IdleDriver>(l); },
                {}});
        handler->Connect(link::ConnectionKind::Local, "1");
        driverEvent(link::DriverEvent::Opened);
        handler->EnterCommissioningMode();
        driverEvent(link::DriverEvent::CommissioningEntered);
        loop.advance(link::CCommHandler::kSettleTime);
    }

    // The event is posted as a link event and the loop is run, so the handler has acted on it by
    // the time this returns.
    void driverEvent(link::DriverEvent event) {
        handler->post(core::Message(core::WM_LMU_LINK_EVENT, static_cast<core::WParam>(event)));
        loop.runUntilIdle();
    }
    // The link fails, as when the cable is pulled.
    void linkLost() { driverEvent(link::DriverEvent::Failed); }

    MonitorContext context() { return monitorContext(loop, handler.get()); }

    // Requests sent since the last call, as hex.
    std::vector<std::string> sent() {
        // Running the loop first lets posted work queue its requests before the queue is drained.
        loop.runUntilIdle();
        std::vector<std::string> out;
        std::unique_ptr<core::LmuMessage> r;
        while (handler->DequeueSend(r))
            out.push_back(core::toHex(std::span(r->data(), static_cast<std::size_t>(r->length()))));
        return out;
    }

    void answer(const std::vector<std::uint8_t>& bytes) {
        auto m = std::make_unique<core::LmuMessage>();
        m->appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        handler->EnqueueReceived(std::move(m));
        // wParam 1 tells the handler that a message waits in the received queue; failureNotice
        // posts 0 instead, with the request identifier in lParam.
        handler->post(core::Message(core::WM_LMU_RECEIVED, 1, 1));
        loop.runUntilIdle();
    }
    void answer(const std::string& hex) { answer(*core::parseHex(hex)); }

    void failureNotice(std::uint32_t identifier) {
        handler->post(
            core::Message(core::WM_LMU_RECEIVED, 0, static_cast<core::LParam>(identifier)));
        loop.runUntilIdle();
    }

    core::TestLoop loop;
    MainWindow main{loop};
    Prompt prompt;
    core::StringTable strings;
    std::unique_ptr<link::CCommHandler> handler;
};

// Big-endian helpers for building answers.
inline void putU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    // Writes the high byte first, so 0x1234 at position 5 puts 0x12 at 5 and 0x34 at 6; at()
    // throws if the vector is too short.
    b.at(at) = static_cast<std::uint8_t>(v >> 8);
    b.at(at + 1) = static_cast<std::uint8_t>(v);
}
inline void putU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    // Same order for four bytes: 3600 at 13 gives 00 00 0E 10 in bytes 13 to 16.
    for (int i = 0; i < 4; ++i)
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace orvento::monitor::test
