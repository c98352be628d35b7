#pragma once

// The desktop program's main window on the offscreen platform with in-memory settings, reaching
// units through the FBUS link as the program does: what the tests that run whole desktop sessions
// against lmu-sim share.

#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "gui/MainWindow.h"
#include "gui/QtPrompt.h"
#include "link/FbusDriver.h"
#include "link/FbusLink.h"
#include "platform/QtMessageLoop.h"
#include "settings/AccessLevel.h"
#include "settings/LinkSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/MemorySettingsStore.h"

namespace orvento::gui::test {

struct DesktopRig {
    DesktopRig() {
        prompt.setAnswerHook([this](std::string_view text, core::PromptButtons buttons,
                                    core::PromptIcon) -> std::optional<core::PromptAnswer> {
            asked.emplace_back(text);
            return answer(text, buttons);
        });
    }
    ~DesktopRig() { window.reset(); }
    DesktopRig(const DesktopRig&) = delete;
    DesktopRig& operator=(const DesktopRig&) = delete;

    // The window's context: full control, no remote service.
    MainWindow::Context context() {
        return MainWindow::Context{loop,
                                   prompt,
                                   strings,
                                   settings,
                                   store,
                                   links,
                                   link::localDriverFactory(fbus),
                                   {},
                                   [] { return settings::AccessLevel::FullControl; },
                                   {},
                                   {},
                                   {}};
    }
    // Makes the main window and its frame.
    void open(MainWindow::Context windowContext, app::CMainFrame::StartOptions options = {}) {
        window = std::make_unique<MainWindow>(std::move(windowContext));
        window->frame().create(options);
    }
    void open() { open(context()); }

    bool waitFor(const std::function<bool()>& condition, int ms = 15000) {
        return QTest::qWaitFor(condition, ms);
    }
    void trigger(int command) {
        window->updateCommands();
        ASSERT_TRUE(window->action(command)->isEnabled()) << command;
        window->action(command)->trigger();
    }
    bool askedAbout(std::string_view start) const {
        for (const std::string& a : asked)
            if (a.starts_with(start)) return true;
        return false;
    }

    // The answer to a question of the program: Yes to a yes/no question, else OK.
    std::function<core::PromptAnswer(std::string_view, core::PromptButtons)> answer =
        [](std::string_view, core::PromptButtons buttons) {
            return buttons == core::PromptButtons::YesNo ? core::PromptAnswer::Yes
                                                         : core::PromptAnswer::Ok;
        };

    platform::QtMessageLoop loop;
    core::StringTable strings;
    settings::MemorySettingsStore store;
    settings::CManagerSettings settings{store};
    settings::LinkSettings links{store};
    std::vector<std::string> asked;  // every question and message, in order
    QtPrompt prompt{[] { return nullptr; }};
    link::FbusLink fbus;
    std::unique_ptr<MainWindow> window;
};

}  // namespace orvento::gui::test
