#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <utility>

#include "core/MessageLoop.h"
#include "core/PostQueue.h"

namespace orvento::platform {

// The desktop program's message loop: window messages and timers carried by Qt's event loop.
// Create it on the GUI thread after the QCoreApplication and destroy it there before the
// application. Posts from any thread wake the Qt loop; messages are delivered on the GUI thread in
// post order. Delivery goes through ordinary Qt events, so messages and timers keep flowing while
// a modal dialog runs its own nested event loop.
class QtMessageLoop final : public core::MessageLoop {
public:
    QtMessageLoop();
    ~QtMessageLoop() override;

    bool setTimer(core::WindowId window, unsigned timerId,
                  std::chrono::milliseconds interval) override;
    bool killTimer(core::WindowId window, unsigned timerId) override;
    // Steady time since the loop was created.
    std::chrono::milliseconds now() const override;

    // Messages queued and not yet delivered (any thread).
    std::size_t pendingCount() const;

protected:
    void enqueue(core::WindowId window, core::Message msg) override;
    void windowDestroyed(core::WindowId window) override;

private:
    class Receiver;
    friend class Receiver;

    // Delivers the oldest queued message; asks for another wake-up first when more remain, so that
    // a nested event loop started by this delivery goes on delivering.
    void deliverNext();
    // A Qt timer of the receiver fired.
    void timerFired(int qtTimerId);

    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();

    core::PostQueue m_posts;
    bool m_wakePosted = false;  // under m_posts.mutex: a wake-up event is on its way

    std::unique_ptr<Receiver> m_receiver;  // lives on the GUI thread

    // GUI thread only: (window, timer id) -> Qt timer id, and back.
    std::map<std::pair<core::WindowId, unsigned>, int> m_timers;
    std::map<int, std::pair<core::WindowId, unsigned>> m_timerOwners;
};

}  // namespace orvento::platform
