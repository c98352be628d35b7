/*
 * Shows message boxes for code on any thread and returns the answer. Each ask() becomes a shared
 * Question listed in m_pending. On the GUI thread present() runs at once; otherwise it is queued
 * to m_context, and the caller waits on m_changed until the answer is set. present() asks the hook
 * first, then runs a QMessageBox, and stores its answer only if none is there yet. This lets
 * abortPending() answer a question before or while its box shows, and the first answer wins.
 * m_workersInside lets the destructor wait until no worker still uses the members.
 */
#include "gui/QtPrompt.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <algorithm>

namespace orvento::gui {

struct QtPrompt::Question {
    std::string text;
    core::PromptButtons buttons = core::PromptButtons::Ok;
    core::PromptIcon icon = core::PromptIcon::Information;
    std::optional<core::PromptAnswer> answer;  // under m_mutex
    QPointer<QMessageBox> box;                 // under m_mutex; GUI thread only
};

namespace {

QMessageBox::Icon boxIcon(core::PromptIcon icon) {
    switch (icon) {
        case core::PromptIcon::Information:
            return QMessageBox::Information;
        case core::PromptIcon::Warning:
            return QMessageBox::Warning;
        case core::PromptIcon::Error:
            return QMessageBox::Critical;
        case core::PromptIcon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

ButtonSet buttonSet(core::PromptButtons buttons) {
    switch (buttons) {
        case core::PromptButtons::Ok:
            return {QMessageBox::Ok, QMessageBox::Ok};
        case core::PromptButtons::YesNo:
            // No is the default, so Return alone declines a Yes/No question.
            return {QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
        case core::PromptButtons::OkCancel:
            return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok};
    }
    return {QMessageBox::Ok, QMessageBox::Ok};
}

// The answer of a box's result; a result that is not one of its buttons counts as the refusal.
core::PromptAnswer answerOf(int result, core::PromptButtons buttons) {
    switch (result) {
        case QMessageBox::Ok:
            // An Ok result counts only for a question that had an Ok button; for Yes/No it falls
            // through to the refusal, No.
            if (buttons != core::PromptButtons::YesNo) return core::PromptAnswer::Ok;
            break;
        case QMessageBox::Yes:
            if (buttons == core::PromptButtons::YesNo) return core::PromptAnswer::Yes;
            break;
        case QMessageBox::No:
            if (buttons == core::PromptButtons::YesNo) return core::PromptAnswer::No;
            break;
        case QMessageBox::Cancel:
            if (buttons == core::PromptButtons::OkCancel) return core::PromptAnswer::Cancel;
            break;
        default:
            break;
    }
    return QtPrompt::refusal(buttons);
}

}  // namespace

QtPrompt::QtPrompt(std::function<QWidget*()> parent)
    : m_parent(std::move(parent)), m_context(std::make_unique<QObject>()) {}

QtPrompt::~QtPrompt() {
    abortPending();
    std::unique_lock lock(m_mutex);
    // abortPending() has answered every waiting worker; this waits until each has left ask() and
    // stopped using the mutex and the condition variable.
    m_changed.wait(lock, [this] { return m_workersInside == 0; });
    // m_context goes with the members: questions still queued for it are discarded unrun.
}

core::PromptAnswer QtPrompt::refusal(core::PromptButtons buttons) {
    switch (buttons) {
        case core::PromptButtons::YesNo:
            return core::PromptAnswer::No;
        case core::PromptButtons::OkCancel:
            return core::PromptAnswer::Cancel;
        case core::PromptButtons::Ok:
            return core::PromptAnswer::Ok;
    }
    return core::PromptAnswer::No;
}

bool QtPrompt::onGuiThread() const {
    return QThread::currentThread() == m_context->thread();
}

core::PromptAnswer QtPrompt::ask(std::string_view text, core::PromptButtons buttons,
                                 core::PromptIcon icon) {
    auto question = std::make_shared<Question>();
    question->text = std::string(text);
    question->buttons = buttons;
    question->icon = icon;

    if (onGuiThread()) {
        {
            std::lock_guard lock(m_mutex);
            // The question stays listed while its box runs, so that abortPending() can answer it
            // and close the box; present() takes the mutex itself, so it is released first.
            m_pending.push_back(question);
        }
        present(question);
        std::lock_guard lock(m_mutex);
        forget(question);
        return question->answer.value_or(refusal(buttons));
    }

    std::unique_lock lock(m_mutex);
    // Between abortPending() and resume(), a worker gets the refusal without queueing anything.
    if (m_aborted) return refusal(buttons);
    m_pending.push_back(question);
    ++m_workersInside;
    // Queued, not blocking: the GUI thread may be about to join this thread, and it answers
    // through abortPending() instead of this call.
    QMetaObject::invokeMethod(
        m_context.get(), [this, question] { present(question); }, Qt::QueuedConnection);
    // The wait releases m_mutex so that present() or abortPending() can set the answer; both of
    // them notify m_changed.
    m_changed.wait(lock, [&] { return question->answer.has_value(); });
    forget(question);
    --m_workersInside;
    // Wakes the destructor, which waits for m_workersInside to reach zero.
    m_changed.notify_all();
    return *question->answer;
}

void QtPrompt::forget(const std::shared_ptr<Question>& question) {
    std::erase(m_pending, question);
}

void QtPrompt::present(const std::shared_ptr<Question>& question) {
    {
        std::lock_guard lock(m_mutex);
        if (question->answer) return;  // aborted before its turn came
    }
    std::optional<core::PromptAnswer> answer;
    if (m_hook) answer = m_hook(question->text, question->buttons, question->icon);
    if (!answer) {
        const ButtonSet set = buttonSet(question->buttons);
        // On the heap and guarded: the parent may be destroyed while the box runs, taking the box
        // with it.
        QPointer<QMessageBox> box = new QMessageBox(
            boxIcon(question->icon), QGuiApplication::applicationDisplayName(),
            QString::fromStdString(question->text), set.buttons, m_parent ? m_parent() : nullptr);
        box->setDefaultButton(set.defaultButton);
        {
            std::lock_guard lock(m_mutex);
            // abortPending() may have answered while the hook ran or the box was being built; the
            // box is then deleted unshown. Storing the box under the lock lets abortPending() find
            // and close it.
            if (question->answer) {
                delete box.data();
                return;
            }
            question->box = box;
        }
        const int result = box->exec();
        // A box deleted with its parent during exec() leaves the pointer null, and -1 then maps to
        // the refusal.
        answer = answerOf(box ? result : -1, question->buttons);
        delete box.data();
    }
    {
        std::lock_guard lock(m_mutex);
        question->box.clear();
        // An answer already set by abortPending() is kept over the user's.
        if (!question->answer) question->answer = answer;
    }
    m_changed.notify_all();
}

void QtPrompt::abortPending() {
    std::vector<QPointer<QMessageBox>> boxes;
    {
        std::lock_guard lock(m_mutex);
        m_aborted = true;
        for (const auto& question : m_pending) {
            if (question->answer) continue;
            // The boxes are copied out and closed only after unlocking, so no message-box call
            // runs under m_mutex.
            question->answer = refusal(question->buttons);
            if (question->box) boxes.push_back(question->box);
        }
    }
    m_changed.notify_all();
    // Each box's exec() returns when control is back in its loop; its result is ignored.
    for (const auto& box : boxes) {
        // The QPointer skips a box deleted after it was collected.
        if (box) box->done(QMessageBox::No);
    }
}

void QtPrompt::resume() {
    std::lock_guard lock(m_mutex);
    m_aborted = false;
}

bool QtPrompt::aborted() const {
    std::lock_guard lock(m_mutex);
    return m_aborted;
}

std::size_t QtPrompt::pendingCount() const {
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    // Answered questions stay listed until their asker removes them, so only unanswered ones are
    // counted.
    for (const auto& question : m_pending) {
        if (!question->answer) ++count;
    }
    return count;
}

}  // namespace orvento::gui
