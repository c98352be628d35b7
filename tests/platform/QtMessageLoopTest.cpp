#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/MessageWindow.h"
#include "core/WindowMessages.h"
#include "platform/QtMessageLoop.h"

namespace orvento::platform {
namespace {

using namespace std::chrono_literals;

// Counts its own destructions, so a test can tell whether a message payload was freed.
struct Tracked {
    explicit Tracked(std::atomic<int>& destroyed) : m_destroyed(destroyed) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    ~Tracked() { ++m_destroyed; }
    std::atomic<int>& m_destroyed;
};

// Keeps what it receives and the thread it received it on; a test may add a reaction.
struct RecordingWindow : core::MessageWindow {
    using MessageWindow::MessageWindow;

    struct Received {
        std::uint32_t id;
        core::WParam wParam;
        std::thread::id thread;
    };
    std::vector<Received> received;
    std::function<core::LResult(core::Message&)> react;

    core::LResult onMessage(core::Message& msg) override {
        received.push_back({msg.id, msg.wParam, std::this_thread::get_id()});
        return react ? react(msg) : 0;
    }
    int ticks(unsigned timerId) const {
        int n = 0;
        for (const auto& r : received)
            if (r.id == core::WM_TIMER && r.wParam == timerId) ++n;
        return n;
    }
};

// Runs Qt's event loop until pred() holds or the timeout passes; returns pred().
bool spinUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return pred();
}

// Runs Qt's event loop for a while, whatever happens.
void spinFor(std::chrono::milliseconds d) {
    spinUntil([] { return false; }, d);
}

// A QCoreApplication for the test unless one exists already; Qt keeps a reference to argc.
std::unique_ptr<QCoreApplication> makeApplication() {
    static int argc = 1;
    static char name[] = "qtloop-test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() != nullptr) return nullptr;
    return std::make_unique<QCoreApplication>(argc, argv);
}

class QtMessageLoopTest : public ::testing::Test {
protected:
    // The application is made before the loop and goes after it.
    std::unique_ptr<QCoreApplication> m_app = makeApplication();
    QtMessageLoop loop;
    std::thread::id gui = std::this_thread::get_id();
};

TEST_F(QtMessageLoopTest, PostsFromAnotherThreadArriveInOrderOnTheGuiThread) {
    RecordingWindow window(loop);
    constexpr int kCount = 500;
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i)
            EXPECT_TRUE(
                loop.post(window.id(), core::Message(core::WM_APP, static_cast<core::WParam>(i))));
    });
    ASSERT_TRUE(spinUntil([&] { return window.received.size() == kCount; }));
    worker.join();
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(window.received[static_cast<std::size_t>(i)].wParam,
                  static_cast<core::WParam>(i));
        EXPECT_EQ(window.received[static_cast<std::size_t>(i)].thread, gui);
    }
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(QtMessageLoopTest, PostsMadeDuringADeliveryComeAfterThoseAlreadyQueued) {
    RecordingWindow window(loop);
    window.react = [&](core::Message& msg) -> core::LResult {
        if (msg.wParam == 1) window.post(core::Message(core::WM_APP, 3));
        return 0;
    };
    window.post(core::Message(core::WM_APP, 1));
    window.post(core::Message(core::WM_APP, 2));
    ASSERT_TRUE(spinUntil([&] { return window.received.size() == 3; }));
    EXPECT_EQ(window.received[0].wParam, 1u);
    EXPECT_EQ(window.received[1].wParam, 2u);
    EXPECT_EQ(window.received[2].wParam, 3u);
}

TEST_F(QtMessageLoopTest, PostToAWindowDestroyedBeforeDeliveryIsDroppedAndFreed) {
    std::atomic<int> freed{0};
    RecordingWindow survivor(loop);
    auto doomed = std::make_unique<RecordingWindow>(loop);
    const core::WindowId doomedId = doomed->id();
    ASSERT_TRUE(loop.post(
        doomedId, core::Message(core::WM_APP, 0, core::Payload(std::make_unique<Tracked>(freed)))));
    ASSERT_TRUE(survivor.post(core::Message(core::WM_APP, 7)));
    doomed.reset();
    EXPECT_EQ(freed, 1);  // freed with the window, not at some later turn of the loop
    ASSERT_TRUE(spinUntil([&] { return survivor.received.size() == 1; }));
    EXPECT_EQ(survivor.received[0].wParam, 7u);

    // A window that is already gone refuses the post and the payload goes at once.
    EXPECT_FALSE(loop.post(
        doomedId, core::Message(core::WM_APP, 0, core::Payload(std::make_unique<Tracked>(freed)))));
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(QtMessageLoopTest, DeliveredPayloadIsFreedAfterTheHandlerReturns) {
    std::atomic<int> freed{0};
    RecordingWindow window(loop);
    int freedDuringHandler = -1;
    window.react = [&](core::Message&) -> core::LResult {
        freedDuringHandler = freed;
        return 0;
    };
    window.post(core::Message(core::WM_APP, 0, core::Payload(std::make_unique<Tracked>(freed))));
    ASSERT_TRUE(spinUntil([&] { return freed == 1; }));
    EXPECT_EQ(freedDuringHandler, 0);
}

TEST_F(QtMessageLoopTest, SendIsSynchronousAndReturnsTheResult) {
    RecordingWindow window(loop);
    window.react = [](core::Message& msg) -> core::LResult {
        return static_cast<core::LResult>(msg.wParam) * 2;
    };
    window.post(core::Message(core::WM_APP, 1));  // queued, not yet delivered
    EXPECT_EQ(loop.send(window.id(), core::Message(core::WM_APP, 21)), 42);
    ASSERT_EQ(window.received.size(), 1u);  // the send went ahead of the queued post
    EXPECT_EQ(window.received[0].wParam, 21u);

    const core::WindowId gone = [&] {
        RecordingWindow temporary(loop);
        return temporary.id();
    }();
    EXPECT_EQ(loop.send(gone, core::Message(core::WM_APP, 21)), 0);
}

TEST_F(QtMessageLoopTest, TimerFiresRepeatedlyWithItsIdUntilKilled) {
    RecordingWindow window(loop);
    ASSERT_TRUE(window.setTimer(5, 10ms));
    ASSERT_TRUE(spinUntil([&] { return window.ticks(5) >= 3; }));
    for (const auto& r : window.received) {
        EXPECT_EQ(r.id, core::WM_TIMER);
        EXPECT_EQ(r.thread, gui);
    }
    EXPECT_TRUE(window.killTimer(5));
    EXPECT_FALSE(window.killTimer(5));  // no longer running
    const int ticks = window.ticks(5);
    spinFor(60ms);
    EXPECT_EQ(window.ticks(5), ticks);
}

TEST_F(QtMessageLoopTest, TimerKilledByItsOwnTickFiresOnce) {
    RecordingWindow window(loop);
    window.react = [&](core::Message& msg) -> core::LResult {
        if (msg.id == core::WM_TIMER) window.killTimer(static_cast<unsigned>(msg.wParam));
        return 0;
    };
    ASSERT_TRUE(window.setTimer(1, 5ms));
    ASSERT_TRUE(spinUntil([&] { return window.ticks(1) == 1; }));
    spinFor(50ms);
    EXPECT_EQ(window.ticks(1), 1);
}

TEST_F(QtMessageLoopTest, TimersOfTwoWindowsWithTheSameIdAreSeparate) {
    RecordingWindow a(loop);
    RecordingWindow b(loop);
    ASSERT_TRUE(a.setTimer(1, 10ms));
    ASSERT_TRUE(b.setTimer(1, 10ms));
    ASSERT_TRUE(a.killTimer(1));
    const int aTicks = a.ticks(1);
    ASSERT_TRUE(spinUntil([&] { return b.ticks(1) >= 3; }));
    EXPECT_EQ(a.ticks(1), aTicks);
}

TEST_F(QtMessageLoopTest, RestartedTimerReplacesTheOldOne) {
    RecordingWindow window(loop);
    ASSERT_TRUE(window.setTimer(2, 10ms));
    // Restarted with a long interval: the 10 ms timer must not go on firing beside it.
    ASSERT_TRUE(window.setTimer(2, 10s));
    spinFor(80ms);
    EXPECT_EQ(window.ticks(2), 0);
    // And restarted short again: exactly one timer runs.
    ASSERT_TRUE(window.setTimer(2, 20ms));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(spinUntil([&] { return window.ticks(2) >= 3; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              55ms);  // three 20 ms periods, not six ticks
    EXPECT_TRUE(window.killTimer(2));
    EXPECT_FALSE(window.killTimer(2));
}

TEST_F(QtMessageLoopTest, DestroyedWindowsTimersStop) {
    auto window = std::make_unique<RecordingWindow>(loop);
    RecordingWindow witness(loop);
    ASSERT_TRUE(window->setTimer(1, 5ms));
    ASSERT_TRUE(window->setTimer(2, 5ms));
    ASSERT_TRUE(witness.setTimer(1, 5ms));
    ASSERT_TRUE(spinUntil([&] { return window->ticks(1) >= 1 && window->ticks(2) >= 1; }));
    const core::WindowId id = window->id();
    window.reset();
    EXPECT_FALSE(loop.killTimer(id, 1));  // gone with the window
    EXPECT_FALSE(loop.killTimer(id, 2));
    // The other window's timer of the same id runs on (and nothing touches the freed window).
    const int before = witness.ticks(1);
    ASSERT_TRUE(spinUntil([&] { return witness.ticks(1) >= before + 3; }));
}

TEST_F(QtMessageLoopTest, SetTimerOnAMissingWindowFails) {
    const core::WindowId gone = [&] {
        RecordingWindow temporary(loop);
        return temporary.id();
    }();
    EXPECT_FALSE(loop.setTimer(gone, 1, 10ms));
    EXPECT_FALSE(loop.killTimer(gone, 1));
}

TEST_F(QtMessageLoopTest, MessagesAndTimersFlowWhileANestedLoopRuns) {
    // What a modal dialog does: the handler of the first message runs a nested event loop. The
    // message queued behind it, a post from a worker and a timer must all arrive meanwhile.
    RecordingWindow window(loop);
    bool nestedDone = false;
    window.react = [&](core::Message& msg) -> core::LResult {
        if (msg.id != core::WM_APP || msg.wParam != 1) return 0;
        window.setTimer(9, 5ms);
        std::thread worker([&] { window.post(core::Message(core::WM_APP, 3)); });
        QEventLoop nested;
        QTimer::singleShot(5000, &nested, &QEventLoop::quit);  // safety net
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            bool sawTwo = false;
            bool sawThree = false;
            for (const auto& r : window.received) {
                sawTwo = sawTwo || (r.id == core::WM_APP && r.wParam == 2);
                sawThree = sawThree || (r.id == core::WM_APP && r.wParam == 3);
            }
            if (sawTwo && sawThree && window.ticks(9) >= 2) nested.quit();
        });
        check.start(1);
        nested.exec();
        worker.join();
        nestedDone = true;
        return 0;
    };
    window.post(core::Message(core::WM_APP, 1));
    window.post(core::Message(core::WM_APP, 2));
    ASSERT_TRUE(spinUntil([&] { return nestedDone; }, 10s));
    EXPECT_GE(window.ticks(9), 2);
    std::vector<core::WParam> order;
    for (const auto& r : window.received)
        if (r.id == core::WM_APP) order.push_back(r.wParam);
    EXPECT_EQ(order, (std::vector<core::WParam>{1, 2, 3}));
}

TEST_F(QtMessageLoopTest, ClockIsSteadyFromTheLoopsCreation) {
    const auto first = loop.now();
    EXPECT_GE(first.count(), 0);
    EXPECT_LT(first, 1s);
    std::this_thread::sleep_for(20ms);
    EXPECT_GE(loop.now() - first, 20ms);
}

}  // namespace
}  // namespace orvento::platform
