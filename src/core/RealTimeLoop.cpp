#include "core/RealTimeLoop.h"

#include <algorithm>
#include <vector>

#include "core/WindowMessages.h"

namespace orvento::core {

bool RealTimeLoop::setTimer(WindowId window, unsigned timerId, std::chrono::milliseconds interval) {
    if (!isWindow(window)) return false;
    const auto period = std::max(interval, std::chrono::milliseconds(1));
    m_timers[{window, timerId}] = Timer{period, now() + period};
    return true;
}

bool RealTimeLoop::killTimer(WindowId window, unsigned timerId) {
    return m_timers.erase({window, timerId}) > 0;
}

std::chrono::milliseconds RealTimeLoop::now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 m_start);
}

int RealTimeLoop::run() {
    for (;;) {
        {
            std::lock_guard lock(m_posts.mutex);
            if (m_quitCode) {
                const int code = *m_quitCode;
                m_quitCode.reset();
                return code;
            }
        }
        step(std::nullopt, true);
    }
}

void RealTimeLoop::quit(int code) {
    {
        std::lock_guard lock(m_posts.mutex);
        m_quitCode = code;
    }
    m_posts.changed.notify_all();
}

bool RealTimeLoop::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = now() + timeout;
    while (!pred() && now() < deadline)
        step(deadline, false);
    return pred();
}

void RealTimeLoop::enqueue(WindowId window, Message msg) {
    m_posts.push(window, std::move(msg));
}

void RealTimeLoop::windowDestroyed(WindowId window) {
    std::erase_if(m_timers, [window](const auto& entry) { return entry.first.first == window; });
    m_posts.dropFor(window);
}

void RealTimeLoop::step(std::optional<std::chrono::milliseconds> deadline, bool stopOnQuit) {
    // m_timers belongs to this thread and only changes while a message is being delivered, so the
    // earliest due time found before waiting stays valid throughout the wait.
    const auto earliest =
        std::min_element(m_timers.begin(), m_timers.end(),
                         [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
    std::optional<std::chrono::milliseconds> wake = deadline;
    if (earliest != m_timers.end() && (!wake || earliest->second.due < *wake)) {
        wake = earliest->second.due;
    }

    std::unique_lock lock(m_posts.mutex);
    const auto ready = [&] {
        return !m_posts.posts.empty() || (stopOnQuit && m_quitCode.has_value()) ||
               (wake && now() >= *wake);
    };
    if (wake) {
        m_posts.changed.wait_until(lock, m_start + *wake, ready);
    } else {
        m_posts.changed.wait(lock, ready);
    }
    if (stopOnQuit && m_quitCode) return;

    // A due timer goes first so a stream of posts cannot hold it back; it fires at most once per
    // interval, so it cannot hold the posts back either.
    if (earliest != m_timers.end() && now() >= earliest->second.due) {
        lock.unlock();
        const auto [window, timerId] = earliest->first;
        Timer& timer = earliest->second;
        // A loop that fell behind skips the missed ticks instead of firing them back to back.
        timer.due += timer.interval;
        if (timer.due <= now()) timer.due = now() + timer.interval;
        Message tick(WM_TIMER, timerId, 0);
        deliver(window, tick);
        return;
    }
    if (m_posts.posts.empty()) return;  // woken by the deadline
    auto [window, msg] = std::move(m_posts.posts.front());
    m_posts.posts.pop_front();
    lock.unlock();
    deliver(window, msg);
}

}  // namespace orvento::core
