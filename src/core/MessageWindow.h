#pragma once

#include "core/MessageLoop.h"

namespace orvento::core {

// Base of every object that receives window messages. Construction registers it with the loop;
// destruction unregisters it, stops its timers and makes pending posts to it drop their payloads.
// Create and destroy windows on the user-interface thread.
class MessageWindow {
public:
    explicit MessageWindow(MessageLoop& loop);
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    virtual ~MessageWindow();

    WindowId id() const { return m_id; }
    MessageLoop& loop() const { return m_loop; }
    WindowHandle handle() const { return {&m_loop, m_id}; }

    bool post(Message msg) const { return m_loop.post(m_id, std::move(msg)); }
    bool setTimer(unsigned timerId, std::chrono::milliseconds interval) {
        return m_loop.setTimer(m_id, timerId, interval);
    }
    bool killTimer(unsigned timerId) { return m_loop.killTimer(m_id, timerId); }

    // Handles one message; the result is what send() returns.
    virtual LResult onMessage(Message& msg) = 0;

private:
    MessageLoop& m_loop;
    WindowId m_id;
};

}  // namespace orvento::core
