#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "core/Message.h"

namespace orvento::core {

// The posted messages of a loop, oldest first, for loops that keep their own queue. Any thread
// pushes; the loop's thread takes. The owning loop may wait on `changed` under `mutex` together
// with conditions of its own.
struct PostQueue {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<WindowId, Message>> posts;

    void push(WindowId window, Message msg);
    // Removes the posts to a window that has gone. Their payloads are freed after the lock is
    // released, in case a payload's destructor posts.
    void dropFor(WindowId window);
};

}  // namespace orvento::core
