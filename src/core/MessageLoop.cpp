#include "core/MessageLoop.h"

#include "core/MessageWindow.h"

namespace orvento::core {

bool MessageLoop::post(WindowId window, Message msg) {
    // The registry lock is held while queuing so that a window destroyed concurrently either
    // rejects this post or finds the message already queued when it purges its pending posts.
    std::lock_guard lock(m_windowsMutex);
    if (!m_windows.contains(window)) return false;
    enqueue(window, std::move(msg));
    return true;
}

LResult MessageLoop::send(WindowId window, Message msg) {
    MessageWindow* target = find(window);
    if (target == nullptr) return 0;
    // No lock is held here: the window may post, send or create and destroy windows.
    return target->onMessage(msg);
}

bool MessageLoop::isWindow(WindowId window) const {
    return find(window) != nullptr;
}

void MessageLoop::deliver(WindowId window, Message& msg) {
    // Windows are only destroyed on this thread, so the pointer stays valid for the call.
    if (MessageWindow* target = find(window)) target->onMessage(msg);
}

WindowId MessageLoop::attach(MessageWindow* window) {
    std::lock_guard lock(m_windowsMutex);
    const WindowId id = m_nextId++;
    m_windows.emplace(id, window);
    return id;
}

void MessageLoop::detach(WindowId window) {
    {
        std::lock_guard lock(m_windowsMutex);
        m_windows.erase(window);
    }
    windowDestroyed(window);
}

MessageWindow* MessageLoop::find(WindowId window) const {
    std::lock_guard lock(m_windowsMutex);
    const auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second;
}

}  // namespace orvento::core
