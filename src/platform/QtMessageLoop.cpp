#include "platform/QtMessageLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>
#include <algorithm>
#include <limits>
#include <vector>

#include "core/WindowMessages.h"

namespace orvento::platform {

namespace {

// The event type of the loop's wake-ups, registered once per process.
QEvent::Type wakeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

// The QObject on the GUI thread that Qt wakes for queued messages and fires timers on.
class QtMessageLoop::Receiver final : public QObject {
public:
    explicit Receiver(QtMessageLoop& loop) : m_loop(loop) {}

    bool event(QEvent* e) override {
        if (e->type() == wakeEventType()) {
            m_loop.deliverNext();
            return true;
        }
        return QObject::event(e);
    }

protected:
    void timerEvent(QTimerEvent* e) override { m_loop.timerFired(e->timerId()); }

private:
    QtMessageLoop& m_loop;
};

QtMessageLoop::QtMessageLoop() : m_receiver(std::make_unique<Receiver>(*this)) {}

QtMessageLoop::~QtMessageLoop() {
    // Deleting the receiver stops its Qt timers and discards wake-ups still queued for it; the
    // messages left in m_posts are freed with the queue.
    m_receiver.reset();
}

bool QtMessageLoop::setTimer(core::WindowId window, unsigned timerId,
                             std::chrono::milliseconds interval) {
    if (!isWindow(window)) return false;
    const auto period = std::clamp<std::chrono::milliseconds::rep>(interval.count(), 1,
                                                                   std::numeric_limits<int>::max());
    // A restarted timer replaces the old one: it is due a full interval from now.
    killTimer(window, timerId);
    const int qtId = m_receiver->startTimer(static_cast<int>(period), Qt::PreciseTimer);
    if (qtId == 0) return false;
    m_timers[{window, timerId}] = qtId;
    m_timerOwners[qtId] = {window, timerId};
    return true;
}

bool QtMessageLoop::killTimer(core::WindowId window, unsigned timerId) {
    const auto it = m_timers.find({window, timerId});
    if (it == m_timers.end()) return false;
    m_receiver->killTimer(it->second);
    m_timerOwners.erase(it->second);
    m_timers.erase(it);
    return true;
}

std::chrono::milliseconds QtMessageLoop::now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 m_start);
}

std::size_t QtMessageLoop::pendingCount() const {
    std::lock_guard lock(m_posts.mutex);
    return m_posts.posts.size();
}

void QtMessageLoop::enqueue(core::WindowId window, core::Message msg) {
    bool wake = false;
    {
        std::lock_guard lock(m_posts.mutex);
        m_posts.posts.emplace_back(window, std::move(msg));
        wake = !m_wakePosted;
        m_wakePosted = true;
    }
    // One wake-up at a time is enough: each delivery asks for the next while messages remain.
    // postEvent is thread-safe and takes ownership of the event.
    if (wake) QCoreApplication::postEvent(m_receiver.get(), new QEvent(wakeEventType()));
}

void QtMessageLoop::deliverNext() {
    std::pair<core::WindowId, core::Message> entry;
    bool more = false;
    {
        std::lock_guard lock(m_posts.mutex);
        m_wakePosted = false;
        if (m_posts.posts.empty()) return;
        entry = std::move(m_posts.posts.front());
        m_posts.posts.pop_front();
        more = !m_posts.posts.empty();
        m_wakePosted = more;
    }
    // The next wake-up is queued before this delivery so that a modal dialog opened by the
    // receiving window (a nested event loop) still sees the rest of the queue.
    if (more) QCoreApplication::postEvent(m_receiver.get(), new QEvent(wakeEventType()));
    // deliver() drops the message when its window has gone meanwhile; the payload is freed with
    // entry either way.
    deliver(entry.first, entry.second);
}

void QtMessageLoop::timerFired(int qtTimerId) {
    const auto owner = m_timerOwners.find(qtTimerId);
    if (owner == m_timerOwners.end()) return;  // killed while its event was on the way
    const auto [window, timerId] = owner->second;
    core::Message tick(core::WM_TIMER, timerId, 0);
    deliver(window, tick);
}

void QtMessageLoop::windowDestroyed(core::WindowId window) {
    std::vector<unsigned> ids;
    for (const auto& [key, qtId] : m_timers) {
        if (key.first == window) ids.push_back(key.second);
    }
    for (unsigned id : ids)
        killTimer(window, id);
    m_posts.dropFor(window);
}

}  // namespace orvento::platform
