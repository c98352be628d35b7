#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <optional>

#include "core/MessageLoop.h"
#include "core/PostQueue.h"

namespace orvento::core {

// A message loop on the standard library's steady clock, for orvento-cli and the tools. The thread
// that calls run() or runUntil() is its user-interface thread.
class RealTimeLoop final : public MessageLoop {
public:
    bool setTimer(WindowId window, unsigned timerId, std::chrono::milliseconds interval) override;
    bool killTimer(WindowId window, unsigned timerId) override;
    std::chrono::milliseconds now() const override;

    // Delivers messages and timers until quit() is called; returns the code given to quit().
    int run();
    // Any thread: makes run() return code.
    void quit(int code = 0);

    // Delivers messages and timers until pred() holds (checked after each delivery) or timeout
    // passes. Returns pred().
    bool runUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

protected:
    void enqueue(WindowId window, Message msg) override;
    void windowDestroyed(WindowId window) override;

private:
    struct Timer {
        std::chrono::milliseconds interval{};
        std::chrono::milliseconds due{};
    };
    // Waits until a message is queued, a timer is due, the deadline passes or (when stopOnQuit)
    // quit() was called, then delivers one due timer or else one queued message.
    void step(std::optional<std::chrono::milliseconds> deadline, bool stopOnQuit);

    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();

    PostQueue m_posts;
    std::optional<int> m_quitCode;

    std::map<std::pair<WindowId, unsigned>, Timer> m_timers;  // user-interface thread only
};

}  // namespace orvento::core
