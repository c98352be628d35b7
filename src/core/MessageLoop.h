#pragma once

#include <chrono>
#include <mutex>
#include <unordered_map>

#include "core/Message.h"

namespace orvento::core {

class MessageWindow;

// The loop that carries window messages. Windows live on the user-interface thread (the thread
// that runs the loop); post() and isWindow() may be called from any thread, everything else only
// from the user-interface thread. A loop must outlive its windows.
class MessageLoop {
public:
    MessageLoop() = default;
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;
    virtual ~MessageLoop() = default;

    // Queues msg for the window. Returns false, and frees msg with its payload, when the window
    // does not exist. A message whose window is destroyed before delivery is dropped and freed.
    bool post(WindowId window, Message msg);

    // Delivers msg to the window at once and returns its result; 0 when the window does not exist.
    LResult send(WindowId window, Message msg);

    bool isWindow(WindowId window) const;

    // Starts (or restarts) timer timerId of the window: WM_TIMER with wParam = timerId every
    // interval, measured on this loop's clock. An interval below 1 ms is taken as 1 ms.
    virtual bool setTimer(WindowId window, unsigned timerId,
                          std::chrono::milliseconds interval) = 0;
    // Stops the timer; false when it was not running.
    virtual bool killTimer(WindowId window, unsigned timerId) = 0;

    // The loop's clock: virtual under test, steady time otherwise.
    virtual std::chrono::milliseconds now() const = 0;

protected:
    // Puts an accepted message into the implementation's queue (any thread).
    virtual void enqueue(WindowId window, Message msg) = 0;
    // Called on the user-interface thread when a window goes: stop its timers.
    virtual void windowDestroyed(WindowId window) = 0;
    // Hands a queued message to its window if it still exists (user-interface thread).
    void deliver(WindowId window, Message& msg);

private:
    friend class MessageWindow;
    WindowId attach(MessageWindow* window);
    void detach(WindowId window);
    MessageWindow* find(WindowId window) const;

    mutable std::mutex m_windowsMutex;
    std::unordered_map<WindowId, MessageWindow*> m_windows;
    WindowId m_nextId = 1;
};

// A copyable reference to a window that worker threads keep: the loop and the window id.
struct WindowHandle {
    MessageLoop* loop = nullptr;
    WindowId id = kNoWindow;

    explicit operator bool() const { return loop != nullptr && id != kNoWindow; }
    bool isWindow() const { return loop != nullptr && loop->isWindow(id); }
    bool post(Message msg) const { return loop != nullptr && loop->post(id, std::move(msg)); }
    bool post(std::uint32_t msg, WParam w = 0, LParam l = 0) const {
        return post(Message(msg, w, l));
    }
};

}  // namespace orvento::core
