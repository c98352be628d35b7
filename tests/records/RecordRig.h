#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Hex.h"
#include "core/MessageWindow.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "link/RecordLink.h"
#include "records/DataClass.h"

namespace orvento::records::test {

// A link the test plays: it keeps the requests records send, delivers the test's answers to the
// registered receivers on the loop as the message handler does (a copy each), and is connected
// until the test says otherwise.
class FakeRecordLink final : public link::RecordLink {
public:
    explicit FakeRecordLink(core::MessageLoop& loop) : m_loop(loop) {}

    void sendRecord(std::unique_ptr<core::LmuMessage> request) override {
        m_sent.push_back(std::move(request));
    }
    void AddReceiver(core::WindowId window) override {
        if (std::find(receivers.begin(), receivers.end(), window) == receivers.end())
            receivers.push_back(window);
    }
    void RemoveReceiver(core::WindowId window) override { std::erase(receivers, window); }
    bool isConnected() const override { return connected; }

    // The requests sent since the last call, as hex.
    std::vector<std::string> takeSent() {
        std::vector<std::string> out;
        for (const auto& r : m_sent)
            out.push_back(core::toHex(std::span(r->data(), static_cast<std::size_t>(r->length()))));
        m_sent.clear();
        return out;
    }

    // Posts a copy of the answer to each receiver.
    void deliver(std::span<const std::uint8_t> bytes) {
        for (core::WindowId window : receivers) {
            auto m = std::make_unique<core::LmuMessage>();
            m->appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
            m_loop.post(window,
                        core::Message(core::WM_LMU_RECEIVED, 1, core::Payload(std::move(m))));
        }
    }

    // Posts the failure notice of an unanswered request to each receiver.
    void deliverFailure(std::uint32_t identifier) {
        for (core::WindowId window : receivers)
            m_loop.post(window, core::Message(core::WM_LMU_RECEIVED, 0,
                                              static_cast<core::LParam>(identifier)));
    }

    bool connected = true;
    std::vector<core::WindowId> receivers;

private:
    core::MessageLoop& m_loop;
    std::vector<std::unique_ptr<core::LmuMessage>> m_sent;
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

// A connected link whose requests the test reads and whose answers the test writes: records run
// their batches on the test loop exactly as against a unit.
struct RecordRig {
    RecordContext context() {
        return {&loop, main.handle(), &link, [this](std::string_view, int, int maximum, int pane) {
                    ++gauge.created;
                    gauge.maximum = maximum;
                    gauge.pane = pane;
                    return std::make_unique<FakeGauge>(gauge);
                }};
    }

    // Requests the records sent since the last call, as hex.
    std::vector<std::string> sent() { return link.takeSent(); }

    // The unit's answer, given as hex.
    void answer(const std::string& hex) {
        link.deliver(*core::parseHex(hex));
        loop.runUntilIdle();
    }

    // A failure notice as the link posts it for an unanswered request.
    void failureNotice(std::uint32_t identifier) {
        link.deliverFailure(identifier);
        loop.runUntilIdle();
    }

    core::TestLoop loop;
    Subscriber main{loop};
    GaugeLog gauge;
    FakeRecordLink link{loop};
};

}  // namespace orvento::records::test
