/*
 * Pushes posted messages under the queue mutex and wakes waiters, and drops the posts of a window
 * that has gone.
 */
#include "core/PostQueue.h"

#include <vector>

namespace orvento::core {

void PostQueue::push(WindowId window, Message msg) {
    {
        std::lock_guard lock(mutex);
        posts.emplace_back(window, std::move(msg));
    }
    changed.notify_all();
}

void PostQueue::dropFor(WindowId window) {
    // Declared before the lock, so it is destroyed after the lock is released.
    std::vector<Message> dropped;
    std::lock_guard lock(mutex);
    for (auto it = posts.begin(); it != posts.end();) {
        if (it->first == window) {
            dropped.push_back(std::move(it->second));
            it = posts.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace orvento::core
