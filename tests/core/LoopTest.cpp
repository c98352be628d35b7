/*
 * Tests the message-loop contract shared by TestLoop and RealTimeLoop. Windows registered with a
 * loop receive posted and sent messages, timers deliver WM_TIMER, and a Payload carries an owned
 * object that is freed exactly once. RecordingWindow logs each delivered message with the loop's
 * clock, and the tests compare those logs with expected Seen lists. TestLoop runs on virtual time
 * that moves only through advance(), so timer schedules are checked to the millisecond.
 * RealTimeLoop tests use wall time, with lower bounds and generous timeouts only. Tracked counts
 * its destructions so a test can tell when a payload was dropped, delivered or taken.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/MessageWindow.h"
#include "core/RealTimeLoop.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"

namespace orvento::core {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Counts its own destructions, so a test can tell whether a message payload was freed.
class Tracked {
public:
    // Keeps a pointer to the caller's counter, so the counter must outlive every Tracked built on
    // it.
    explicit Tracked(int& destroyed, int value = 0) : m_destroyed(&destroyed), m_value(value) {}
    // With copying deleted, each destruction stands for exactly one object, so the count equals
    // the number of objects freed.
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    ~Tracked() { ++*m_destroyed; }

    int value() const { return m_value; }

private:
    int* m_destroyed = nullptr;
    int m_value = 0;
};

Payload trackedPayload(int& destroyed, int value = 0) {
    // The Payload becomes the owner of the Tracked; its destruction, or a take, decides when the
    // counter rises.
    return Payload(std::make_unique<Tracked>(destroyed, value));
}

// What a window saw: the message fields and the loop's clock at delivery.
struct Seen {
    std::uint32_t id = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    // Expected values built without a time use 0ms, which matches TestLoop's clock before any
    // advance().
    milliseconds at{};

    // The defaulted comparison includes the delivery time, so a tick at the wrong moment fails
    // equality.
    bool operator==(const Seen&) const = default;
};

// Prints the message id in hex so failure output shows message ids readably.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{0x" << std::hex << s.id << std::dec << ", " << s.wParam << ", " << s.lParam << ", @"
        << s.at.count() << "ms}";
}

Seen tick(WParam timerId, milliseconds at) {
    // Timer messages carry the timer id in wParam and 0 in lParam.
    return {WM_TIMER, timerId, 0, at};
}

// Records every message; an optional handler runs afterwards and supplies the result.
class RecordingWindow final : public MessageWindow {
public:
    using MessageWindow::MessageWindow;

    LResult onMessage(Message& msg) override {
        // Records before the handler runs, so the log holds the message even if the handler sends,
        // posts or destroys windows. Nested sends are therefore logged in the order they start.
        m_seen.push_back({msg.id, msg.wParam, msg.lParam, loop().now()});
        // Without a handler the result is 0.
        return m_handler ? m_handler(msg) : 0;
    }

    void onEach(std::function<LResult(Message&)> handler) { m_handler = std::move(handler); }
    const std::vector<Seen>& seen() const { return m_seen; }

private:
    std::vector<Seen> m_seen;
    std::function<LResult(Message&)> m_handler;
};

class TestLoopTest : public ::testing::Test {
protected:
    TestLoop m_loop;
    // Declared after m_loop, so the window is built after the loop it registers with and destroyed
    // before it.
    RecordingWindow m_window{m_loop};
    int m_freed = 0;
};

// ---- Posting and sending ----

TEST_F(TestLoopTest, PostedMessagesArriveInOrder) {
    // Posting only queues, and nothing is delivered until a run. Posting through the window and
    // posting to the loop by id feed the same FIFO queue.
    EXPECT_TRUE(m_window.post({WM_APP, 1, 10}));
    EXPECT_TRUE(m_window.post({WM_APP, 2, 20}));
    EXPECT_TRUE(m_loop.post(m_window.id(), {WM_APP, 3, 30}));
    EXPECT_TRUE(m_window.seen().empty());
    EXPECT_EQ(m_loop.pendingCount(), 3u);

    // runUntilIdle returns how many messages it delivered.
    EXPECT_EQ(m_loop.runUntilIdle(), 3u);
    const std::vector<Seen> expected{{WM_APP, 1, 10}, {WM_APP, 2, 20}, {WM_APP, 3, 30}};
    EXPECT_EQ(m_window.seen(), expected);
    EXPECT_EQ(m_loop.pendingCount(), 0u);
}

TEST_F(TestLoopTest, MessagesPostedDuringDeliveryAreDeliveredInTheSameRun) {
    RecordingWindow other(m_loop);
    m_window.onEach([&](Message& msg) -> LResult {
        if (msg.wParam == 1) {
            m_window.post({WM_APP, 3});
            other.post({WM_APP, 4});
        }
        return 0;
    });
    m_window.post({WM_APP, 1});
    m_window.post({WM_APP, 2});

    // The two posts made while handling message 1 join the same run: 2 + 2 = 4. m_window's new
    // message follows the already queued message 2.
    EXPECT_EQ(m_loop.runUntilIdle(), 4u);
    const std::vector<Seen> mine{{WM_APP, 1}, {WM_APP, 2}, {WM_APP, 3}};
    EXPECT_EQ(m_window.seen(), mine);
    EXPECT_EQ(other.seen(), (std::vector<Seen>{{WM_APP, 4}}));
}

TEST_F(TestLoopTest, SendIsSynchronousAndReturnsTheResult) {
    m_window.onEach([](Message& msg) { return static_cast<LResult>(msg.wParam * 2); });
    // send delivers at once and returns the handler's result, 21 * 2 = 42, without touching the
    // queue.
    EXPECT_EQ(m_loop.send(m_window.id(), {WM_APP, 21}), 42);
    EXPECT_EQ(m_window.seen().size(), 1u);
    EXPECT_EQ(m_loop.pendingCount(), 0u);
}

// The registry must not be locked while a window handles a message: handlers send, post, and
// create and destroy windows.
TEST_F(TestLoopTest, HandlersMaySendPostAndCreateWindows) {
    RecordingWindow inner(m_loop);
    inner.onEach([](Message&) -> LResult { return 5; });
    m_window.onEach([&](Message&) -> LResult {
        const LResult fromInner = m_loop.send(inner.id(), {WM_APP});
        RecordingWindow temporary(m_loop);
        temporary.post({WM_APP});
        inner.post({WM_APP + 1});
        // temporary is still alive here, so 1 is added, giving 5 + 1 = 6. Its queued post outlives
        // it, because temporary is destroyed when the handler returns.
        return fromInner + (m_loop.isWindow(temporary.id()) ? 1 : 0);
    });

    EXPECT_EQ(m_loop.send(m_window.id(), {WM_APP}), 6);
    // Only inner's post is delivered. Inner's two log entries are the nested send and this post.
    EXPECT_EQ(m_loop.runUntilIdle(), 1u);  // the temporary window's post was dropped
    EXPECT_EQ(inner.seen().size(), 2u);
}

TEST_F(TestLoopTest, PostAndSendToAMissingWindowFailAndFreeThePayload) {
    WindowId gone = kNoWindow;
    {
        RecordingWindow temporary(m_loop);
        gone = temporary.id();
    }
    // A failed post or send still consumes the message and frees its payload, so m_freed rises
    // with each call. A send to a missing window returns 0.
    EXPECT_FALSE(m_loop.post(gone, {WM_APP, 0, trackedPayload(m_freed)}));
    EXPECT_EQ(m_freed, 1);
    EXPECT_EQ(m_loop.send(gone, {WM_APP, 0, trackedPayload(m_freed)}), 0);
    EXPECT_EQ(m_freed, 2);
    // kNoWindow is never a registered window, so posting to it fails the same way.
    EXPECT_FALSE(m_loop.post(kNoWindow, {WM_APP, 0, trackedPayload(m_freed)}));
    EXPECT_EQ(m_freed, 3);
    EXPECT_EQ(m_loop.pendingCount(), 0u);
}

TEST_F(TestLoopTest, PendingMessageOfADestroyedWindowIsDroppedAndFreed) {
    auto doomed = std::make_unique<RecordingWindow>(m_loop);
    doomed->post({WM_APP, 1, trackedPayload(m_freed)});
    m_window.post({WM_APP, 2});
    // The window is destroyed while its message is still queued. That message is dropped and its
    // payload freed, so the run delivers only m_window's message.
    doomed.reset();

    EXPECT_EQ(m_loop.runUntilIdle(), 1u);
    EXPECT_EQ(m_freed, 1);
    EXPECT_EQ(m_window.seen(), (std::vector<Seen>{{WM_APP, 2}}));

    RecordingWindow newcomer(m_loop);  // must not inherit anything meant for the old window
    // A second run after creating a new window shows that nothing left for the old window reaches
    // the newcomer.
    m_loop.runUntilIdle();
    EXPECT_TRUE(newcomer.seen().empty());
}

TEST_F(TestLoopTest, PayloadIsFreedAfterDeliveryUnlessTaken) {
    std::unique_ptr<Tracked> kept;
    m_window.onEach([&](Message& msg) -> LResult {
        // take moves the Tracked out of message 1, so it outlives delivery; message 2's payload is
        // freed once its delivery ends.
        if (msg.wParam == 1) kept = msg.payload.take<Tracked>();
        return 0;
    });
    m_window.post({WM_APP, 1, trackedPayload(m_freed, 7)});
    m_window.post({WM_APP, 2, trackedPayload(m_freed, 8)});
    m_loop.runUntilIdle();

    EXPECT_EQ(m_freed, 1);  // the second one, left in its message
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->value(), 7);
    // The taken object is freed only when its new owner releases it.
    kept.reset();
    EXPECT_EQ(m_freed, 2);
}

TEST_F(TestLoopTest, WindowIdsAreNeverReused) {
    std::vector<WindowId> ids{m_window.id()};
    for (int i = 0; i < 3; ++i) {
        RecordingWindow temporary(m_loop);
        EXPECT_TRUE(m_loop.isWindow(temporary.id()));
        ids.push_back(temporary.id());
    }
    // Every destroyed id stops being a window, and no id repeats any earlier one, including the
    // live window's.
    for (std::size_t i = 1; i < ids.size(); ++i) {
        EXPECT_FALSE(m_loop.isWindow(ids[i]));
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(ids[i], ids[j]);
    }
    EXPECT_TRUE(m_loop.isWindow(m_window.id()));
    EXPECT_FALSE(m_loop.isWindow(kNoWindow));
}

TEST_F(TestLoopTest, WindowHandlePostsAndReportsTheWindow) {
    const WindowHandle handle = m_window.handle();
    // A handle obtained from a live window tests true and reports its window as present.
    EXPECT_TRUE(handle);
    EXPECT_TRUE(handle.isWindow());
    EXPECT_TRUE(handle.post(WM_APP, 1, 2));
    m_loop.runUntilIdle();
    EXPECT_EQ(m_window.seen(), (std::vector<Seen>{{WM_APP, 1, 2}}));

    // A default handle refers to no window, so it tests false and posting through it fails.
    const WindowHandle empty;
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty.isWindow());
    EXPECT_FALSE(empty.post(WM_APP));
}

// ---- Payload ----

TEST(PayloadTest, HoldsGetAndTakeRespectTheType) {
    int freed = 0;
    Payload payload = trackedPayload(freed, 3);
    EXPECT_TRUE(payload);
    EXPECT_TRUE(payload.holds<Tracked>());
    // holds and get match only the exact stored type; asking for another type yields false or
    // null.
    EXPECT_FALSE(payload.holds<int>());
    EXPECT_EQ(payload.get<int>(), nullptr);
    ASSERT_NE(payload.get<Tracked>(), nullptr);
    EXPECT_EQ(payload.get<Tracked>()->value(), 3);

    EXPECT_EQ(payload.take<int>(), nullptr);  // wrong type: the payload keeps its object
    EXPECT_TRUE(payload.holds<Tracked>());
    EXPECT_EQ(freed, 0);

    auto taken = payload.take<Tracked>();
    ASSERT_NE(taken, nullptr);
    // After a successful take the payload is empty: it tests false, and further get or take calls
    // return null.
    EXPECT_FALSE(payload);
    EXPECT_FALSE(payload.holds<Tracked>());
    EXPECT_EQ(payload.get<Tracked>(), nullptr);
    EXPECT_EQ(payload.take<Tracked>(), nullptr);
    taken.reset();
    // The object is destroyed once, only when the taken pointer is reset.
    EXPECT_EQ(freed, 1);
}

TEST(PayloadTest, EmptyPayloadHoldsNothing) {
    Payload payload;
    EXPECT_FALSE(payload);
    EXPECT_FALSE(payload.holds<int>());
    EXPECT_EQ(payload.get<int>(), nullptr);
    EXPECT_EQ(payload.take<int>(), nullptr);
}

TEST(PayloadTest, MovedPayloadIsFreedOnceByItsNewOwner) {
    int freed = 0;
    {
        Payload first = trackedPayload(freed);
        // Moves transfer ownership, and the moved-from payloads are left holding nothing, so
        // leaving the scope frees the object once.
        Payload second = std::move(first);
        EXPECT_TRUE(second.holds<Tracked>());
        Payload third;
        third = std::move(second);
        EXPECT_TRUE(third.holds<Tracked>());
    }
    EXPECT_EQ(freed, 1);
}

// ---- Timers on virtual time ----

TEST_F(TestLoopTest, TimersFireInTimeOrderAtTheirDueTimes) {
    ASSERT_TRUE(m_window.setTimer(1, 1000ms));
    ASSERT_TRUE(m_window.setTimer(2, 2500ms));
    // advance delivers every timer due up to and including the target time, stamping each tick
    // with its due time rather than with the target.
    m_loop.advance(10000ms);

    // At 5000 and 10000 both are due: timer 1 was created first.
    const std::vector<Seen> expected{
        tick(1, 1000ms), tick(1, 2000ms), tick(2, 2500ms),  tick(1, 3000ms), tick(1, 4000ms),
        tick(1, 5000ms), tick(2, 5000ms), tick(1, 6000ms),  tick(1, 7000ms), tick(2, 7500ms),
        tick(1, 8000ms), tick(1, 9000ms), tick(1, 10000ms), tick(2, 10000ms)};
    EXPECT_EQ(m_window.seen(), expected);
    EXPECT_EQ(m_loop.now(), 10000ms);
}

TEST_F(TestLoopTest, TimerFiresAtItsDueTimeAndNotBefore) {
    m_window.setTimer(1, 1000ms);
    // The due time counts as reached only when the clock gets there: 999 ms gives nothing, and the
    // extra 1 ms fires the tick at 1000 ms.
    m_loop.advance(999ms);
    EXPECT_TRUE(m_window.seen().empty());
    EXPECT_EQ(m_loop.now(), 999ms);
    m_loop.advance(1ms);
    EXPECT_EQ(m_window.seen(), std::vector<Seen>{tick(1, 1000ms)});
}

TEST_F(TestLoopTest, AdvancingInSmallStepsMatchesOneBigStep) {
    // Ten steps reach 1000 ms with ticks at 300, 600 and 900; the next is due at 1200. The
    // schedule follows the due times, not the step boundaries.
    m_window.setTimer(1, 300ms);
    for (int i = 0; i < 10; ++i)
        m_loop.advance(100ms);
    const std::vector<Seen> expected{tick(1, 300ms), tick(1, 600ms), tick(1, 900ms)};
    EXPECT_EQ(m_window.seen(), expected);
}

TEST_F(TestLoopTest, MessagesPostedByATimerHandlerRunBeforeTheNextTimer) {
    m_window.onEach([&](Message& msg) -> LResult {
        if (msg.id == WM_TIMER && msg.wParam == 1) m_window.post({WM_APP, 9});
        return 0;
    });
    m_window.setTimer(1, 1000ms);
    m_window.setTimer(2, 1500ms);
    m_loop.advance(1500ms);
    // The message posted at 1000 ms is delivered at 1000 ms, before timer 2 at 1500 ms. Queued
    // messages are drained before the clock moves on to the next due timer.
    const std::vector<Seen> expected{tick(1, 1000ms), {WM_APP, 9, 0, 1000ms}, tick(2, 1500ms)};
    EXPECT_EQ(m_window.seen(), expected);
}

TEST_F(TestLoopTest, KillTimerStopsIt) {
    EXPECT_FALSE(m_window.killTimer(1));  // not running
    m_window.setTimer(1, 1000ms);
    m_loop.advance(2500ms);
    // killTimer returns true only while the timer runs, so a second kill returns false.
    EXPECT_TRUE(m_window.killTimer(1));
    EXPECT_FALSE(m_window.killTimer(1));
    m_loop.advance(5000ms);
    // Killed at 2500 ms, so no tick comes at 3000 ms or later.
    const std::vector<Seen> expected{tick(1, 1000ms), tick(1, 2000ms)};
    EXPECT_EQ(m_window.seen(), expected);
}

TEST_F(TestLoopTest, ResettingATimerRestartsItsInterval) {
    m_window.setTimer(1, 1000ms);
    m_loop.advance(600ms);
    // Setting the same id again at 600 ms restarts it: the next tick is due at 1600 ms, and 2600
    // ms is not reached before the clock stops at 2100 ms.
    m_window.setTimer(1, 1000ms);
    m_loop.advance(1500ms);
    // Set at 2100 ms with 200 ms, it is due at 2300 ms and 2500 ms.
    m_window.setTimer(1, 200ms);  // a new interval replaces the old one
    m_loop.advance(400ms);
    const std::vector<Seen> expected{tick(1, 1600ms), tick(1, 2300ms), tick(1, 2500ms)};
    EXPECT_EQ(m_window.seen(), expected);
}

TEST_F(TestLoopTest, IntervalBelowOneMillisecondIsTakenAsOne) {
    // A 0 ms interval runs as 1 ms, so 3 ms of advance gives exactly three ticks rather than
    // repeated ticks at one instant.
    m_window.setTimer(1, 0ms);
    m_loop.advance(3ms);
    const std::vector<Seen> expected{tick(1, 1ms), tick(1, 2ms), tick(1, 3ms)};
    EXPECT_EQ(m_window.seen(), expected);
}

TEST_F(TestLoopTest, SetTimerOnAMissingWindowFails) {
    WindowId gone = kNoWindow;
    {
        RecordingWindow temporary(m_loop);
        gone = temporary.id();
    }
    // Timer calls by id fail for a destroyed window.
    EXPECT_FALSE(m_loop.setTimer(gone, 1, 100ms));
    EXPECT_FALSE(m_loop.killTimer(gone, 1));
}

// Timers 1 and 2 are both due at 1000 ms; timer 1 goes first and changes timer 2 in its handler.
// Timer 2 must then follow the change, not fire at 1000 ms from its old schedule.
struct SameInstantCase {
    const char* name;
    std::function<void(MessageWindow&)> changeTimer2;
    // Times at which timer 2 should fire within the 3000 ms advance.
    std::vector<milliseconds> timer2FiresAt;
};

void PrintTo(const SameInstantCase& c, std::ostream* os) {
    *os << c.name;
}

class TimerChangedAtTheSameInstant : public ::testing::TestWithParam<SameInstantCase> {};

TEST_P(TimerChangedAtTheSameInstant, DoesNotFireStale) {
    TestLoop loop;
    RecordingWindow window(loop);
    bool changed = false;
    window.onEach([&](Message& msg) -> LResult {
        // The flag limits the change to timer 1's first tick at 1000 ms; later ticks leave timer 2
        // alone.
        if (msg.id == WM_TIMER && msg.wParam == 1 && !changed) {
            changed = true;
            GetParam().changeTimer2(window);
        }
        return 0;
    });
    window.setTimer(1, 1000ms);
    window.setTimer(2, 1000ms);
    // Restarted at 1000 ms, timer 2 is due at 2000 and 3000 ms. Lengthened to 1500 ms, it is due
    // at 2500 ms, and its next tick at 4000 ms falls beyond the advance.
    loop.advance(3000ms);

    std::vector<milliseconds> timer2;
    for (const Seen& s : window.seen()) {
        // The window gets only timer messages here, so wParam alone picks out timer 2.
        if (s.wParam == 2) timer2.push_back(s.at);
    }
    EXPECT_EQ(timer2, GetParam().timer2FiresAt);
}

INSTANTIATE_TEST_SUITE_P(
    Loop, TimerChangedAtTheSameInstant,
    ::testing::Values(
        SameInstantCase{"Killed", [](MessageWindow& w) { w.killTimer(2); }, {}},
        SameInstantCase{
            "Restarted", [](MessageWindow& w) { w.setTimer(2, 1000ms); }, {2000ms, 3000ms}},
        SameInstantCase{"Lengthened", [](MessageWindow& w) { w.setTimer(2, 1500ms); }, {2500ms}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(TestLoopTest, DestroyedWindowsTimersStop) {
    auto doomed = std::make_unique<RecordingWindow>(m_loop);
    const WindowId doomedId = doomed->id();
    doomed->setTimer(1, 100ms);
    m_window.setTimer(1, 1000ms);
    m_loop.advance(250ms);
    // The 100 ms timer ticked at 100 and 200 ms.
    EXPECT_EQ(doomed->seen().size(), 2u);

    doomed.reset();
    m_loop.advance(1000ms);
    EXPECT_EQ(m_window.seen(), std::vector<Seen>{tick(1, 1000ms)});
    // The destroyed window's timers went with it, so killing one by id fails.
    EXPECT_FALSE(m_loop.killTimer(doomedId, 1));
}

TEST_F(TestLoopTest, WindowDestroyedByAnEarlierTimerAtTheSameInstantGetsNoTick) {
    auto doomed = std::make_unique<RecordingWindow>(m_loop);
    int doomedTicks = 0;
    doomed->onEach([&](Message&) -> LResult { return ++doomedTicks; });
    m_window.onEach([&](Message&) -> LResult {
        // m_window receives only its timer tick here, so doomed is destroyed at 1000 ms.
        doomed.reset();
        return 0;
    });
    m_window.setTimer(1, 1000ms);  // created first, so it fires first at 1000 ms
    doomed->setTimer(1, 1000ms);
    // Timer 2 gives doomed one tick at 500 ms. Its 1000 ms tick comes after m_window's and must be
    // skipped because doomed is gone by then.
    doomed->setTimer(2, 500ms);

    m_loop.advance(3000ms);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(doomedTicks, 1);  // only its 500 ms tick
}

// ---- Posts from other threads ----

TEST_F(TestLoopTest, PostsFromSeveralThreadsAllArrive) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 250;
    {
        // The jthreads join as the vector leaves this scope, after runUntil has seen every
        // message.
        std::vector<std::jthread> posters;
        const WindowHandle handle = m_window.handle();
        for (int t = 0; t < kThreads; ++t) {
            posters.emplace_back([handle, t] {
                for (int i = 0; i < kPerThread; ++i) {
                    // wParam carries the thread index and lParam the per-thread sequence number.
                    handle.post(WM_APP, static_cast<WParam>(t), i);
                }
            });
        }
        // Returns true once all 4 × 250 = 1000 messages have been delivered.
        EXPECT_TRUE(m_loop.runUntil(
            [&] { return m_window.seen().size() == std::size_t{kThreads * kPerThread}; }));
    }

    // Each thread's messages arrive in the order it posted them.
    std::vector<LParam> next(kThreads, 0);
    // Threads may interleave, but each thread's lParam values must arrive as 0, 1, 2 and so on.
    for (const Seen& s : m_window.seen()) {
        ASSERT_LT(s.wParam, std::size_t{kThreads});
        EXPECT_EQ(s.lParam, next[s.wParam]++);
    }
    EXPECT_EQ(m_loop.now(), 0ms);  // virtual time does not move
}

TEST_F(TestLoopTest, RunUntilGivesUpAfterTheTimeout) {
    m_window.setTimer(1, 1ms);
    // Posts are delivered, but virtual time does not move, so the 1 ms timer never fires and the
    // false predicate runs out the 20 ms timeout.
    EXPECT_FALSE(m_loop.runUntil([] { return false; }, 20ms));
    EXPECT_TRUE(m_window.seen().empty());  // timers wait for advance()
    // A predicate that is already true succeeds even with a zero timeout.
    EXPECT_TRUE(m_loop.runUntil([] { return true; }, 0ms));
}

// ---- Real-time loop ----

class RealTimeLoopTest : public ::testing::Test {
protected:
    RealTimeLoop m_loop;
    RecordingWindow m_window{m_loop};
};

TEST_F(RealTimeLoopTest, TimerFiresAfterItsInterval) {
    const milliseconds setAt = m_loop.now();
    ASSERT_TRUE(m_window.setTimer(3, 10ms));
    ASSERT_TRUE(m_loop.runUntil([&] { return !m_window.seen().empty(); }, 5s));
    const Seen& first = m_window.seen().front();
    EXPECT_EQ(first.id, WM_TIMER);
    EXPECT_EQ(first.wParam, 3u);
    // Only a lower bound is checked: the tick comes no earlier than 10 ms after setTimer.
    EXPECT_GE(first.at - setAt, 10ms);
}

TEST_F(RealTimeLoopTest, KilledTimerStopsFiring) {
    m_window.onEach([&](Message& msg) -> LResult {
        // The third tick is already logged when its handler runs, because recording comes first.
        // The kill there therefore stops the timer after exactly three ticks.
        if (msg.id == WM_TIMER && m_window.seen().size() == 3) m_window.killTimer(1);
        return 0;
    });
    m_window.setTimer(1, 1ms);
    ASSERT_TRUE(m_loop.runUntil([&] { return m_window.seen().size() == 3; }, 5s));
    // With nothing left to deliver, runUntil runs out its 30 ms and returns false.
    EXPECT_FALSE(m_loop.runUntil([] { return false; }, 30ms));
    EXPECT_EQ(m_window.seen().size(), 3u);
}

TEST_F(RealTimeLoopTest, QuitFromAnotherThreadEndsRun) {
    std::jthread quitter([this] {
        std::this_thread::sleep_for(20ms);
        // quit from another thread wakes run, which returns the given code.
        m_loop.quit(7);
    });
    EXPECT_EQ(m_loop.run(), 7);
}

TEST_F(RealTimeLoopTest, QuitCodeIsReturnedOnce) {
    // A quit made before run is kept, and the next run returns it at once. It is then consumed, so
    // the second run waits for the handler's quit and returns 4.
    m_loop.quit(3);
    EXPECT_EQ(m_loop.run(), 3);

    m_window.onEach([&](Message&) -> LResult {
        m_loop.quit(4);
        return 0;
    });
    m_window.post({WM_APP});
    EXPECT_EQ(m_loop.run(), 4);
}

TEST_F(RealTimeLoopTest, PostsFromAnotherThreadAreDeliveredInOrder) {
    constexpr int kCount = 100;
    m_window.onEach([&](Message& msg) -> LResult {
        // Quitting on the last message makes run return only after all 100 messages have been
        // delivered.
        if (msg.lParam == kCount - 1) m_loop.quit(0);
        return 0;
    });
    std::jthread poster([handle = m_window.handle()] {
        for (int i = 0; i < kCount; ++i)
            handle.post(WM_APP, 0, i);
    });
    EXPECT_EQ(m_loop.run(), 0);
    ASSERT_EQ(m_window.seen().size(), std::size_t{kCount});
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(m_window.seen()[static_cast<std::size_t>(i)].lParam, i);
}

TEST_F(RealTimeLoopTest, RunUntilTimesOutWhenNothingHappens) {
    const milliseconds start = m_loop.now();
    EXPECT_FALSE(m_loop.runUntil([] { return false; }, 30ms));
    EXPECT_GE(m_loop.now() - start, 30ms);
}

TEST_F(RealTimeLoopTest, QuitDoesNotEndRunUntilButIsKeptForRun) {
    // The pending quit does not end runUntil; it stays for the next run, which returns 5 at once.
    m_loop.quit(5);
    std::jthread poster([handle = m_window.handle()] {
        std::this_thread::sleep_for(20ms);
        handle.post(WM_APP);
    });
    EXPECT_TRUE(m_loop.runUntil([&] { return !m_window.seen().empty(); }, 5s));
    EXPECT_EQ(m_loop.run(), 5);
}

TEST_F(RealTimeLoopTest, DestroyedWindowGetsNoPendingPostOrTick) {
    int freed = 0;
    auto doomed = std::make_unique<RecordingWindow>(m_loop);
    doomed->setTimer(1, 1ms);
    doomed->post({WM_APP, 0, trackedPayload(freed)});
    // doomed had both a due timer and a queued post when it was destroyed. m_window's first entry
    // must be its own timer tick, and the post's payload must be freed.
    doomed.reset();

    m_window.setTimer(1, 20ms);
    EXPECT_TRUE(m_loop.runUntil([&] { return !m_window.seen().empty(); }, 5s));
    EXPECT_EQ(m_window.seen().front().id, WM_TIMER);
    EXPECT_EQ(freed, 1);
}

}  // namespace
}  // namespace orvento::core
