#include "core/TestLoop.h"

#include <algorithm>
#include <vector>

#include "core/WindowMessages.h"

namespace orvento::core {

bool TestLoop::setTimer(WindowId window, unsigned timerId, std::chrono::milliseconds interval) {
    if (!isWindow(window)) return false;
    const auto period = std::max(interval, std::chrono::milliseconds(1));
    // A restarted timer counts as new: it is due a full interval from now and ranks after the
    // timers created before it.
    m_timers[{window, timerId}] = Timer{period, m_now + period, m_timerOrder++};
    return true;
}

bool TestLoop::killTimer(WindowId window, unsigned timerId) {
    return m_timers.erase({window, timerId}) > 0;
}

std::chrono::milliseconds TestLoop::now() const {
    return m_now;
}

std::size_t TestLoop::runUntilIdle() {
    std::size_t delivered = 0;
    while (pendingCount() > 0) {
        if (deliverOne()) ++delivered;
    }
    return delivered;
}

void TestLoop::advance(std::chrono::milliseconds d) {
    const auto end = m_now + std::max(d, std::chrono::milliseconds(0));
    runUntilIdle();
    for (;;) {
        // The timer table is searched afresh for every firing: a handler may have killed,
        // restarted or added timers, or destroyed windows.
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.due > end) continue;
            if (next == m_timers.end() || it->second.due < next->second.due ||
                (it->second.due == next->second.due && it->second.order < next->second.order)) {
                next = it;
            }
        }
        if (next == m_timers.end()) break;

        const auto [window, timerId] = next->first;
        m_now = next->second.due;
        next->second.due += next->second.interval;
        Message tick(WM_TIMER, timerId, 0);
        deliver(window, tick);
        runUntilIdle();
    }
    m_now = end;
    runUntilIdle();
}

bool TestLoop::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds realTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + realTimeout;
    while (!pred()) {
        {
            std::unique_lock lock(m_posts.mutex);
            if (!m_posts.changed.wait_until(lock, deadline,
                                            [this] { return !m_posts.posts.empty(); })) {
                break;
            }
        }
        deliverOne();
    }
    return pred();
}

std::size_t TestLoop::pendingCount() const {
    std::lock_guard lock(m_posts.mutex);
    return m_posts.posts.size();
}

void TestLoop::enqueue(WindowId window, Message msg) {
    m_posts.push(window, std::move(msg));
}

void TestLoop::windowDestroyed(WindowId window) {
    std::erase_if(m_timers, [window](const auto& entry) { return entry.first.first == window; });
    m_posts.dropFor(window);
}

// Takes the oldest message off the queue and hands it to its window. False when the queue was
// empty or the window has gone (the message is then dropped with its payload).
bool TestLoop::deliverOne() {
    std::pair<WindowId, Message> entry;
    {
        std::lock_guard lock(m_posts.mutex);
        if (m_posts.posts.empty()) return false;
        entry = std::move(m_posts.posts.front());
        m_posts.posts.pop_front();
    }
    if (!isWindow(entry.first)) return false;
    deliver(entry.first, entry.second);
    return true;
}

}  // namespace orvento::core
