#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Hex.h"
#include "core/MessageWindow.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "link/CommHandler.h"
#include "records/DataClass.h"

namespace orvento::records::test {

// A driver that does nothing: the rig plays the unit by hand.
class IdleDriver final : public link::CCommDriver {
public:
    using CCommDriver::CCommDriver;
};

// Counts gauge calls.
struct GaugeLog {
    int created = 0;
    int destroyed = 0;
    int maximum = -1;
    int pane = -1;
    int steps = 0;
};

class FakeGauge final : public ProgressGauge {
public:
    explicit FakeGauge(GaugeLog& log) : m_log(log) {}
    ~FakeGauge() override { ++m_log.destroyed; }
    void step() override { ++m_log.steps; }
    void setPosition(int) override {}

private:
    GaugeLog& m_log;
};

// A subscriber window: every notification it gets, as (message, wParam).
struct Subscriber : core::MessageWindow {
    using MessageWindow::MessageWindow;
    std::vector<std::pair<std::uint32_t, core::WParam>> notes;
    core::LResult onMessage(core::Message& msg) override {
        notes.emplace_back(msg.id, msg.wParam);
        return 0;
    }
};

struct Prompt final : core::Prompt {
    core::PromptAnswer ask(std::string_view, core::PromptButtons, core::PromptIcon) override {
        return core::PromptAnswer::Ok;
    }
};

// A connected handler whose send queue the test reads and whose answers the test writes: records
// run their batches on the test loop exactly as against a unit.
struct RecordRig {
    RecordRig() {
        handler = std::make_unique<link::CCommHandler>(
            loop, main.handle(),
            link::CCommHandler::Services{
                prompt,
                strings,
                [](core::MessageLoop& l, bool) { return std::make_unique<IdleDriver>(l); },
                {}});
        handler->Connect(link::ConnectionKind::Local, "1");
        handler->post(core::Message(core::WM_LMU_LINK_EVENT, 0));
        loop.runUntilIdle();
    }

    RecordContext context() {
        return {loop, main.handle(), handler.get(),
                [this](std::string_view, int, int maximum, int pane) {
                    ++gauge.created;
                    gauge.maximum = maximum;
                    gauge.pane = pane;
                    return std::make_unique<FakeGauge>(gauge);
                }};
    }

    // Requests the records sent since the last call, as hex.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        std::unique_ptr<core::LmuMessage> r;
        while (handler->DequeueSend(r))
            out.push_back(core::toHex(std::span(r->data(), static_cast<std::size_t>(r->length()))));
        return out;
    }

    // The unit's answer, given as hex.
    void answer(const std::string& hex) {
        auto bytes = *core::parseHex(hex);
        auto m = std::make_unique<core::LmuMessage>();
        m->appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        handler->EnqueueReceived(std::move(m));
        handler->post(core::Message(core::WM_LMU_RECEIVED, 1, 1));
        loop.runUntilIdle();
    }

    // A failure notice as the driver posts it for an unanswered request.
    void failureNotice(std::uint32_t identifier) {
        handler->post(
            core::Message(core::WM_LMU_RECEIVED, 0, static_cast<core::LParam>(identifier)));
        loop.runUntilIdle();
    }

    core::TestLoop loop;
    Subscriber main{loop};
    Prompt prompt;
    core::StringTable strings;
    GaugeLog gauge;
    std::unique_ptr<link::CCommHandler> handler;
};

}  // namespace orvento::records::test
