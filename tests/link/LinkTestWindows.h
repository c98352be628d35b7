#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/LmuMessage.h"
#include "core/MessageWindow.h"
#include "core/Prompt.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "link/CommHandler.h"
#include "link/LinkEvents.h"

namespace orvento::link::test {

// Stands for the main window: records the link events it receives.
struct EventWindow : core::MessageWindow {
    using MessageWindow::MessageWindow;
    std::vector<int> events;
    core::LResult onMessage(core::Message& msg) override {
        if (msg.id == core::WM_LMU_LINK_EVENT) events.push_back(static_cast<int>(msg.wParam));
        return 0;
    }
    bool saw(LinkEvent e) const {
        for (int v : events)
            if (v == static_cast<int>(e)) return true;
        return false;
    }
};

// A receiver: keeps its copies of received records and the failure notices.
struct ReceiverWindow : core::MessageWindow {
    using MessageWindow::MessageWindow;
    std::vector<std::unique_ptr<core::LmuMessage>> records;
    std::vector<core::LParam> failures;
    core::LResult onMessage(core::Message& msg) override {
        if (msg.id != core::WM_LMU_RECEIVED) return 0;
        if (msg.wParam == 0)
            failures.push_back(msg.lParam);
        else
            records.push_back(msg.payload.take<core::LmuMessage>());
        return 0;
    }
};

// A prompt that answers from a script and remembers what it was asked. Thread-safe: drivers ask
// from their worker.
class ScriptedPrompt final : public core::Prompt {
public:
    explicit ScriptedPrompt(core::PromptAnswer yesNo = core::PromptAnswer::Yes) : m_yesNo(yesNo) {}
    core::PromptAnswer ask(std::string_view text, core::PromptButtons buttons,
                           core::PromptIcon) override {
        std::lock_guard lock(m_mutex);
        m_asked.emplace_back(text);
        return buttons == core::PromptButtons::Ok ? core::PromptAnswer::Ok : m_yesNo;
    }
    std::vector<std::string> asked() const {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    mutable std::mutex m_mutex;
    core::PromptAnswer m_yesNo;
    std::vector<std::string> m_asked;
};

inline std::unique_ptr<core::LmuMessage> record(std::initializer_list<std::uint8_t> bytes) {
    auto r = std::make_unique<core::LmuMessage>();
    for (auto b : bytes)
        r->appendU8(b);
    return r;
}

// Asks the handler for commissioning mode, waits (real time) until the driver says how it went
// and lets the 25 ms settle time pass. False when the driver said nothing.
inline bool enterCommissioning(core::TestLoop& loop, const EventWindow& main,
                               CCommHandler& handler) {
    using namespace std::chrono_literals;
    handler.EnterCommissioningMode();
    const bool answered = loop.runUntil(
        [&] {
            return main.saw(LinkEvent::CommissioningEntered) ||
                   main.saw(LinkEvent::CommissioningRefused);
        },
        10s);
    loop.advance(25ms);
    return answered;
}

}  // namespace orvento::link::test
