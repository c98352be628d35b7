#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>

#include "core/MessageLoop.h"
#include "core/PostQueue.h"

namespace orvento::core {

// A message loop with a virtual clock for tests: time moves only through advance(), so a 4500 ms
// poll is tested in microseconds. Posts from other threads are accepted and can be waited for.
class TestLoop final : public MessageLoop {
public:
    bool setTimer(WindowId window, unsigned timerId, std::chrono::milliseconds interval) override;
    bool killTimer(WindowId window, unsigned timerId) override;
    std::chrono::milliseconds now() const override;

    // Delivers queued messages, including those posted meanwhile, until the queue is empty.
    // Returns how many were handed to windows.
    std::size_t runUntilIdle();

    // Moves the virtual clock forward by d, firing due timers in time order (each at its own due
    // time) and running until idle after each one and at the end.
    void advance(std::chrono::milliseconds d);

    // For posts from real threads: delivers messages as they arrive until pred() holds or the
    // real-time limit passes. Virtual time does not move. Returns pred().
    bool runUntil(const std::function<bool()>& pred,
                  std::chrono::milliseconds realTimeout = std::chrono::seconds(5));

    std::size_t pendingCount() const;

protected:
    void enqueue(WindowId window, Message msg) override;
    void windowDestroyed(WindowId window) override;

private:
    struct Timer {
        std::chrono::milliseconds interval{};
        std::chrono::milliseconds due{};
        std::uint64_t order = 0;  // creation order breaks ties between timers due together
    };
    bool deliverOne();

    PostQueue m_posts;

    std::chrono::milliseconds m_now{0};
    std::map<std::pair<WindowId, unsigned>, Timer> m_timers;
    std::uint64_t m_timerOrder = 0;
};

}  // namespace orvento::core
