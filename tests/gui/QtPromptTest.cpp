/*
 * Tests QtPrompt, which answers questions with a message box shown on the GUI thread, whether
 * ask() is called there or from a worker thread. shownBox finds the visible box, and spinUntil
 * pumps events so queued questions can be delivered. User clicks each new box once from a timer,
 * and WorkerQuestion runs ask() on its own thread. The fixture gives the prompt a parent widget
 * and, on teardown, fails if a box is still open. The tests cover buttons, icons, the default
 * button, abortPending on shown and queued questions, refusal until resume(), the answer hook, and
 * destruction releasing a waiting worker.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "gui/QtPrompt.h"

namespace orvento::gui {
namespace {

using namespace std::chrono_literals;
using core::PromptAnswer;
using core::PromptButtons;
using core::PromptIcon;

// The message box on screen, if one is.
QMessageBox* shownBox() {
    // Only a visible box counts, so a box that has been hidden or closed is not acted on or
    // reported.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box != nullptr && box->isVisible()) return box;
    }
    return nullptr;
}

// Runs the event loop until pred() holds or the timeout passes; returns pred().
bool spinUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 5s) {
    // steady_clock keeps the deadline immune to wall-clock changes.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred() && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // pred is checked once more after the loop, so the result reflects the final state even if the
    // deadline passed just as it came true.
    return pred();
}

// Plays the user: whenever a box shows, act() is done to it once. Runs on a timer, so it also
// acts inside a box's own event loop.
class User {
public:
    // The QTimer fires in whatever event loop runs on this thread, including the nested loop of a
    // box shown by a blocking ask(), so one User serves both worker and GUI-thread questions.
    explicit User(std::function<void(QMessageBox&)> act) : m_act(std::move(act)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QMessageBox* box = shownBox();
            // m_last keeps a box that is still visible on the next tick from being acted on twice.
            if (box == nullptr || box == m_last) return;
            m_last = box;
            ++m_boxes;
            m_act(*box);
        });
        m_timer.start(10);
    }
    int boxes() const { return m_boxes; }

private:
    std::function<void(QMessageBox&)> m_act;
    QTimer m_timer;
    QMessageBox* m_last = nullptr;
    int m_boxes = 0;
};

// A question asked on a worker thread.
class WorkerQuestion {
public:
    // The thread starts in the initializer list; m_thread is declared last, so m_done and m_answer
    // are already initialized when the lambda writes them.
    WorkerQuestion(QtPrompt& prompt, PromptButtons buttons, std::string text = "Stop measuring?")
        : m_thread([this, &prompt, buttons, text] {
              m_answer = prompt.ask(text, buttons, PromptIcon::Question);
              m_done = true;
          }) {}
    // Joining here keeps an early ASSERT return from destroying a joinable std::thread, which
    // would call std::terminate.
    ~WorkerQuestion() {
        if (m_thread.joinable()) m_thread.join();
    }
    bool done() const { return m_done; }
    // The join is what makes m_answer safe to read; it blocks while the worker still waits, so
    // tests spin the event loop first unless the answer can arrive without the GUI thread.
    PromptAnswer answer() {
        if (m_thread.joinable()) m_thread.join();
        return m_answer;
    }

private:
    std::atomic<bool> m_done{false};
    PromptAnswer m_answer = PromptAnswer::Ok;
    std::thread m_thread;
};

class QtPromptTest : public ::testing::Test {
protected:
    // The display name becomes the box title that the click test expects.
    QtPromptTest() { QApplication::setApplicationDisplayName("Orvento Test"); }
    ~QtPromptTest() override {
        QApplication::processEvents();
        EXPECT_EQ(shownBox(), nullptr) << "a box was left open";
    }

    // parent is declared before prompt, so it is destroyed after it and the pointer handed out
    // stays valid for the prompt's lifetime.
    QWidget parent;
    QtPrompt prompt{[this] { return &parent; }};
};

// A box's look and the answer of the button pressed, for each kind of question.
struct Click {
    const char* name;
    PromptButtons buttons;
    QMessageBox::StandardButtons shown;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton pressed;
    PromptAnswer answer;
};

class QtPromptClick : public QtPromptTest, public ::testing::WithParamInterface<Click> {};

TEST_P(QtPromptClick, WorkerQuestionIsAnsweredByTheBoxOnTheGuiThread) {
    const Click& c = GetParam();
    // Records the thread the box ran on, so the test can check it was the test's own thread.
    std::thread::id boxThread;
    User user([&](QMessageBox& box) {
        boxThread = std::this_thread::get_id();
        EXPECT_EQ(box.text(), "Stop measuring?");
        EXPECT_EQ(box.windowTitle(), "Orvento Test");
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        EXPECT_EQ(box.standardButtons(), c.shown);
        // defaultButton() returns a QPushButton*; the cast lets it be compared with button()'s
        // QAbstractButton*.
        EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(c.defaultButton));
        EXPECT_EQ(box.parentWidget(), &parent);
        box.button(c.pressed)->click();
    });
    WorkerQuestion question(prompt, c.buttons);
    // Spinning the event loop lets the queued question be shown and clicked; without it the worker
    // would wait until the timeout.
    ASSERT_TRUE(spinUntil([&] { return question.done(); }));
    EXPECT_EQ(question.answer(), c.answer);
    EXPECT_EQ(boxThread, std::this_thread::get_id());
    EXPECT_EQ(user.boxes(), 1);
    EXPECT_EQ(prompt.pendingCount(), 0u);
}

// On the GUI thread ask() blocks inside the box's own loop, where the User timer still fires.
TEST_P(QtPromptClick, GuiThreadQuestionShowsTheBoxAtOnce) {
    const Click& c = GetParam();
    User user([&](QMessageBox& box) { box.button(c.pressed)->click(); });
    EXPECT_EQ(prompt.ask("Stop measuring?", c.buttons, PromptIcon::Question), c.answer);
    EXPECT_EQ(user.boxes(), 1);
}

// Default buttons: No for YesNo, Ok for OkCancel and Ok; each row's name becomes the test-name
// suffix.
INSTANTIATE_TEST_SUITE_P(
    Buttons, QtPromptClick,
    ::testing::Values(Click{"YesNoYes", PromptButtons::YesNo, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No, QMessageBox::Yes, PromptAnswer::Yes},
                      Click{"YesNoNo", PromptButtons::YesNo, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No, QMessageBox::No, PromptAnswer::No},
                      Click{"OkCancelOk", PromptButtons::OkCancel,
                            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Ok,
                            PromptAnswer::Ok},
                      Click{"OkCancelCancel", PromptButtons::OkCancel,
                            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                            QMessageBox::Cancel, PromptAnswer::Cancel},
                      Click{"Ok", PromptButtons::Ok, QMessageBox::Ok, QMessageBox::Ok,
                            QMessageBox::Ok, PromptAnswer::Ok}),
    [](const ::testing::TestParamInfo<Click>& param) { return std::string(param.param.name); });

TEST_F(QtPromptTest, EnterPicksTheDefaultButton) {
    const std::pair<PromptButtons, PromptAnswer> defaults[] = {
        {PromptButtons::YesNo, PromptAnswer::No},
        {PromptButtons::OkCancel, PromptAnswer::Ok},
        {PromptButtons::Ok, PromptAnswer::Ok}};
    for (const auto& [buttons, expected] : defaults) {
        // A fresh User per iteration resets m_last and the box count.
        User user([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
        EXPECT_EQ(prompt.ask("Sure?", buttons, PromptIcon::Warning), expected);
        EXPECT_EQ(user.boxes(), 1);
    }
}

TEST_F(QtPromptTest, IconsMapToTheBoxIcons) {
    const std::pair<PromptIcon, QMessageBox::Icon> icons[] = {
        {PromptIcon::Information, QMessageBox::Information},
        {PromptIcon::Warning, QMessageBox::Warning},
        {PromptIcon::Error, QMessageBox::Critical},
        {PromptIcon::Question, QMessageBox::Question}};
    for (const auto& [icon, expected] : icons) {
        // Starting at NoIcon makes the comparison fail if no box was ever shown.
        QMessageBox::Icon seen = QMessageBox::NoIcon;
        User user([&](QMessageBox& box) {
            seen = box.icon();
            box.button(QMessageBox::Ok)->click();
        });
        prompt.ask("Note", PromptButtons::Ok, icon);
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(QtPromptTest, AbortPendingClosesTheShownBoxAndReleasesTheWorker) {
    // The user does not answer; the main window stops the driver meanwhile.
    User user([&](QMessageBox&) { QTimer::singleShot(20, [&] { prompt.abortPending(); }); });
    WorkerQuestion question(prompt, PromptButtons::YesNo);
    ASSERT_TRUE(spinUntil([&] { return question.done(); }));
    // An aborted YesNo question answers No.
    EXPECT_EQ(question.answer(), PromptAnswer::No);
    EXPECT_EQ(user.boxes(), 1);
    // Closing the box can take further events, so the test spins until it is gone.
    ASSERT_TRUE(spinUntil([] { return shownBox() == nullptr; }));
    EXPECT_EQ(prompt.pendingCount(), 0u);
}

TEST_F(QtPromptTest, AbortPendingAnswersAQuestionNotYetShownWhileTheGuiThreadJoins) {
    WorkerQuestion question(prompt, PromptButtons::OkCancel);
    // The question is queued for the GUI thread, which is busy and then joins the worker.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Only sleeping, not processing events, keeps the question queued and unshown.
    while (prompt.pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(prompt.pendingCount(), 1u);
    prompt.abortPending();
    // An aborted OkCancel question answers Cancel.
    EXPECT_EQ(question.answer(), PromptAnswer::Cancel);  // joins without deadlock
    // The queued question, when its turn comes, shows nothing.
    User user([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    // qWait runs the event loop, so the queued call is delivered and must show nothing.
    QTest::qWait(100);
    EXPECT_EQ(user.boxes(), 0);
}

TEST_F(QtPromptTest, AfterAbortWorkersAreRefusedAtOnceUntilResume) {
    // Aborting with nothing pending still sets the aborted state.
    prompt.abortPending();
    EXPECT_TRUE(prompt.aborted());
    {
        // No event loop runs: an answer can only come without the GUI thread.
        WorkerQuestion yesNo(prompt, PromptButtons::YesNo);
        WorkerQuestion okCancel(prompt, PromptButtons::OkCancel);
        WorkerQuestion message(prompt, PromptButtons::Ok);
        // Refusals follow the buttons: No for YesNo, Cancel for OkCancel, Ok for Ok.
        EXPECT_EQ(yesNo.answer(), PromptAnswer::No);
        EXPECT_EQ(okCancel.answer(), PromptAnswer::Cancel);
        EXPECT_EQ(message.answer(), PromptAnswer::Ok);
    }
    // The GUI thread's own questions are still put to the user.
    {
        User user([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
        EXPECT_EQ(prompt.ask("Really?", PromptButtons::YesNo, PromptIcon::Question),
                  PromptAnswer::Yes);
        EXPECT_EQ(user.boxes(), 1);
    }

    // resume() clears the aborted state, and worker questions reach a box again.
    prompt.resume();
    EXPECT_FALSE(prompt.aborted());
    User user([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    WorkerQuestion question(prompt, PromptButtons::YesNo);
    ASSERT_TRUE(spinUntil([&] { return question.done(); }));
    EXPECT_EQ(question.answer(), PromptAnswer::Yes);
}

TEST_F(QtPromptTest, AbortPendingClosesAGuiThreadBoxToo) {
    User user([&](QMessageBox&) { QTimer::singleShot(20, [&] { prompt.abortPending(); }); });
    // A box shown by the GUI thread's own ask() is closed by the abort as well, and the YesNo
    // answer is No.
    EXPECT_EQ(prompt.ask("Still there?", PromptButtons::YesNo, PromptIcon::Question),
              PromptAnswer::No);
    EXPECT_EQ(user.boxes(), 1);
}

TEST_F(QtPromptTest, HookAnswersWithoutABox) {
    std::vector<std::string> asked;
    // The hook sees every question's text; a returned answer skips the box, while nullopt lets it
    // show.
    prompt.setAnswerHook([&](std::string_view text, PromptButtons buttons,
                             PromptIcon) -> std::optional<PromptAnswer> {
        asked.emplace_back(text);
        if (buttons == PromptButtons::YesNo) return PromptAnswer::Yes;
        return std::nullopt;  // left to the box
    });
    User user([](QMessageBox& box) { box.button(QMessageBox::Cancel)->click(); });
    WorkerQuestion question(prompt, PromptButtons::YesNo, "From the worker");
    ASSERT_TRUE(spinUntil([&] { return question.done(); }));
    // The worker's YesNo question is answered Yes by the hook, and no box appears.
    EXPECT_EQ(question.answer(), PromptAnswer::Yes);
    EXPECT_EQ(user.boxes(), 0);
    EXPECT_EQ(prompt.ask("Go on?", PromptButtons::OkCancel, PromptIcon::Question),
              PromptAnswer::Cancel);
    EXPECT_EQ(user.boxes(), 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"From the worker", "Go on?"}));
}

TEST(QtPromptLifetime, DestroyingThePromptReleasesAWaitingWorker) {
    // No parent is given, so any box would be top-level.
    auto prompt = std::make_unique<QtPrompt>([] { return nullptr; });
    std::atomic<bool> done{false};
    // Starting at Yes means the expected No can only come from the prompt.
    PromptAnswer answer = PromptAnswer::Yes;
    std::thread worker([&] {
        answer = prompt->ask("Stop?", PromptButtons::YesNo, PromptIcon::Question);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Waits until the worker's question is queued, so the reset hits a pending question.
    while (prompt->pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    prompt.reset();  // answers the worker and waits until it is out of ask()
    const auto released = std::chrono::steady_clock::now() + 5s;
    while (!done && std::chrono::steady_clock::now() < released)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(done);
    worker.join();
    EXPECT_EQ(answer, PromptAnswer::No);
    QApplication::processEvents();  // the queued question is gone with the prompt
    EXPECT_EQ(shownBox(), nullptr);
}

}  // namespace
}  // namespace orvento::gui
