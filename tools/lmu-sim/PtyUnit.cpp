/*
 * Runs a UnitHost on a PseudoTerminal of its own from a background thread. The callers and the
 * thread share the host under one mutex. A non-blocking pipe lets a caller end the thread's
 * ppoll() wait at once, so a new deadline or a stop request is seen without waiting out the old
 * timeout. stop() joins the thread before it closes the pipe and the terminal, so the thread never
 * polls a closed descriptor.
 */
#include "PtyUnit.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvento::sim {

PtyUnit::PtyUnit(UnitHost::Options options) : m_host(std::move(options)) {}

PtyUnit::~PtyUnit() {
    stop();
}

bool PtyUnit::start(std::string& error) {
    // A second start while serving succeeds without doing anything.
    if (m_thread.joinable()) return true;
    if (!m_terminal.open(error)) return false;
    // Non-blocking on both ends: wake() cannot block on a full pipe, and the drain loop in serve()
    // stops as soon as the pipe is empty.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    m_host.attach(m_terminal.master());
    m_stop = false;
    m_thread = std::thread([this] { serve(); });
    return true;
}

void PtyUnit::stop() {
    if (m_thread.joinable()) {
        // The flag is set before the wake byte is written, so the thread sees it at the loop test
        // right after ppoll() returns.
        m_stop = true;
        wake();
        m_thread.join();
    }
    for (int& fd : m_wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    m_terminal.close();
}

void PtyUnit::wake() {
    const std::uint8_t b = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &b, 1);
}

void PtyUnit::setTrace(UnitHost::Sink trace) {
    std::lock_guard lock(m_mutex);
    m_host.setTrace(std::move(trace));
}

CommandResult PtyUnit::command(std::string_view line) {
    CommandResult result;
    {
        std::lock_guard lock(m_mutex);
        result = m_host.command(line, UnitHost::Clock::now());
    }
    wake();  // the command may have set a new deadline
    return result;
}

void PtyUnit::serve() {
    wakeOnTime();
    while (!m_stop) {
        pollfd fds[2] = {{m_terminal.master(), 0, 0}, {m_wake[0], POLLIN, 0}};
        std::chrono::microseconds wait{-1};
        {
            std::lock_guard lock(m_mutex);
            fds[0].events = m_host.pollEvents();
            wait = m_host.pollWait(UnitHost::Clock::now());
        }
        const timespec waitFor{static_cast<time_t>(wait.count() / 1'000'000),
                               static_cast<long>(wait.count() % 1'000'000) * 1000L};
        if (::ppoll(fds, 2, wait.count() < 0 ? nullptr : &waitFor, nullptr) < 0 && errno != EINTR)
            return;
        // Every pending wake byte is read; otherwise the pipe would stay readable and ppoll()
        // would return at once on each pass.
        if (fds[1].revents & POLLIN) {
            std::uint8_t drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        std::lock_guard lock(m_mutex);
        m_host.onPoll(fds[0].revents, UnitHost::Clock::now());
    }
}

}  // namespace orvento::sim
