#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <vector>

#include "platform/TerminationSignals.h"

namespace orvento::platform {
namespace {

// A handler of the test's own, to see that the previous handling comes back.
extern "C" void countingHandler(int) {}

struct HandlerOf {
    explicit HandlerOf(int signal) { ::sigaction(signal, nullptr, &action); }
    struct sigaction action {};
};

// Puts the process's handling of both signals back as it was before the test.
class TerminationSignalsTest : public ::testing::Test {
protected:
    TerminationSignalsTest() {
        struct sigaction counting {};
        counting.sa_handler = countingHandler;
        ::sigemptyset(&counting.sa_mask);
        for (const int signal : {SIGTERM, SIGINT})
            ::sigaction(signal, &counting, &m_saved[signal == SIGTERM ? 0 : 1]);
    }
    ~TerminationSignalsTest() override {
        ::sigaction(SIGTERM, &m_saved[0], nullptr);
        ::sigaction(SIGINT, &m_saved[1], nullptr);
    }

    struct sigaction m_saved[2]{};
};

// The action runs in the event loop, not in the handler, once per signal.
TEST_F(TerminationSignalsTest, EachSignalReachesTheActionInTheEventLoop) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::vector<int> received;
        TerminationSignals handling([&](int s) { received.push_back(s); });
        ASSERT_TRUE(handling.installed()) << handling.error();
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(received.empty());  // nothing happens inside the handler
        EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
        EXPECT_EQ(received, std::vector<int>{signal});
    }
}

// After the first signal the default handling is back: a second one ends a program whose close
// hangs. Destroying the object restores what was there before it.
TEST_F(TerminationSignalsTest, HandlersAreResetAsTheyRunAndRestoredAtTheEnd) {
    {
        int calls = 0;
        TerminationSignals handling([&](int) { ++calls; });
        ASSERT_TRUE(handling.installed());
        EXPECT_NE(HandlerOf(SIGTERM).action.sa_handler, countingHandler);
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_EQ(HandlerOf(SIGTERM).action.sa_handler, SIG_DFL);
        EXPECT_NE(HandlerOf(SIGINT).action.sa_handler, SIG_DFL);  // the other is still handled
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
    }
    EXPECT_EQ(HandlerOf(SIGTERM).action.sa_handler, countingHandler);
    EXPECT_EQ(HandlerOf(SIGINT).action.sa_handler, countingHandler);
}

// A process has one handler per signal: a second object refuses and leaves the first working.
TEST_F(TerminationSignalsTest, OnlyOneObjectAtATime) {
    int first = 0;
    int second = 0;
    TerminationSignals one([&](int) { ++first; });
    ASSERT_TRUE(one.installed());
    {
        TerminationSignals two([&](int) { ++second; });
        EXPECT_FALSE(two.installed());
        EXPECT_EQ(two.error(), "the termination signals are already handled by another object");
    }
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first == 1; }, 5000));
    EXPECT_EQ(second, 0);
}

}  // namespace
}  // namespace orvento::platform
