#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Prompt.h"

class QObject;
class QWidget;

namespace orvento::gui {

// Message boxes for the code below the user interface. A question asked on the GUI thread shows
// its box at once; one asked on another thread (a driver's worker) is handed to the GUI thread
// and the worker waits for the answer. The GUI thread never blocks on a worker here, so it may
// join a worker that is waiting: abortPending() first answers the worker's question.
class QtPrompt final : public core::Prompt {
public:
    // Answers a question without a box, or leaves it to the box (nullopt). For tests that script
    // the user; runs on the GUI thread where the box would have been shown.
    using AnswerHook = std::function<std::optional<core::PromptAnswer>(
        std::string_view text, core::PromptButtons buttons, core::PromptIcon icon)>;

    // Create on the GUI thread. parent() gives the window the boxes belong to (may be nullptr).
    explicit QtPrompt(std::function<QWidget*()> parent);
    // Answers what is still waiting as abortPending() does; waits until no worker is inside ask().
    ~QtPrompt() override;
    QtPrompt(const QtPrompt&) = delete;
    QtPrompt& operator=(const QtPrompt&) = delete;

    // Any thread; blocks until answered. The title is the application's display name.
    core::PromptAnswer ask(std::string_view text, core::PromptButtons buttons,
                           core::PromptIcon icon) override;

    // GUI thread. Answers every question not yet answered with its refusal (No; Cancel for an
    // OK/Cancel question; OK for a message) and closes a box already shown for it. Questions asked
    // from other threads afterwards get the refusal at once, until resume().
    void abortPending();
    void resume();
    bool aborted() const;
    // Questions asked and not yet answered (any thread).
    std::size_t pendingCount() const;

    void setAnswerHook(AnswerHook hook) { m_hook = std::move(hook); }

    // The answer a question gets when it is not put to the user.
    static core::PromptAnswer refusal(core::PromptButtons buttons);

private:
    struct Question;
    // GUI thread: puts the question to the user unless it was answered meanwhile.
    void present(const std::shared_ptr<Question>& question);
    bool onGuiThread() const;
    void forget(const std::shared_ptr<Question>& question);  // under m_mutex

    std::function<QWidget*()> m_parent;
    AnswerHook m_hook;
    std::unique_ptr<QObject> m_context;  // lives on the GUI thread; queued questions run on it

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<Question>> m_pending;  // under m_mutex
    bool m_aborted = false;                            // under m_mutex
    int m_workersInside = 0;                           // under m_mutex
};

}  // namespace orvento::gui
