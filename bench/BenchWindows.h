#pragma once

// Windows and a prompt that the road benchmarks share.

#include "core/MessageWindow.h"
#include "core/Prompt.h"
#include "core/WindowMessages.h"

namespace orvento::bench {

// Counts the records (and failure notices) it receives.
struct Receiver : core::MessageWindow {
    using MessageWindow::MessageWindow;
    int received = 0;
    core::LResult onMessage(core::Message& msg) override {
        if (msg.id == core::WM_LMU_RECEIVED) ++received;
        return 0;
    }
};

// Says yes to every question.
struct YesPrompt : core::Prompt {
    core::PromptAnswer ask(std::string_view, core::PromptButtons, core::PromptIcon) override {
        return core::PromptAnswer::Yes;
    }
};

}  // namespace orvento::bench
