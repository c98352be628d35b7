#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/MessageLoop.h"

namespace orvento::cli {

// Ctrl-C (SIGINT) and SIGTERM for orvento-cli. The signals are blocked in every thread and read
// from a signalfd by a watcher thread; no work happens in a signal handler.
//
// The first signal asks the running command to stop: it is remembered, a line on stderr says so,
// and the wake target (the session's loop) gets core::WM_INTERRUPTED; the command then ends cleanly
// (taking the unit out of commissioning mode when this run put it there). Without a wake target
// there is nothing to clean up and the process ends at once. A second signal ends the process at
// once, warning when the unit may still be in commissioning mode.
//
// Create it first in main, before any other thread starts: threads inherit the blocked signals.
// A signal the process was started with ignored (a background job of a shell) stays ignored.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // The first signal that came, 0 while none did.
    int signal() const { return m_signal.load(); }
    bool interrupted() const { return signal() != 0; }
    // 130 after SIGINT, 143 after SIGTERM.
    int exitCode() const { return 128 + signal(); }

    // Where to post core::WM_INTERRUPTED; an empty handle: nothing to wake (the first signal then
    // ends the process at once). Clear it before the target's loop goes.
    void setWakeTarget(core::WindowHandle target);
    // While set, quitting at once may leave the unit in commissioning mode: the second signal
    // warns about that.
    void setCommissioningAtRisk(bool atRisk) { m_atRisk = atRisk; }

private:
    void watch();
    void received(int sig);

    int m_signalFd = -1;
    int m_stopFd = -1;  // an eventfd that ends the watcher
    std::thread m_thread;
    std::atomic<int> m_signal{0};
    std::atomic<bool> m_atRisk{false};
    std::mutex m_wakeMutex;
    core::WindowHandle m_wake;
};

}  // namespace orvento::cli
