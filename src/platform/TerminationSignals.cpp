/*
 * Bridges the two signals into the event loop through a pipe. The constructor refuses to run while
 * another object holds the pipe, creates a non-blocking close-on-exec pipe, watches its read end
 * with a socket notifier, and publishes the write end before it replaces each handler and saves
 * the old action. Any setup failure records a message and calls uninstall(). The destructor also
 * calls uninstall(), which undoes each step in reverse.
 */
#include "platform/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace orvento::platform {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT};

// The pipe's write end for the signal handler, which can reach nothing else; -1 when no object is
// installed.
std::atomic<int> s_signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free store");

// Async-signal-safe: one write to a non-blocking pipe; errno is left as it was.
extern "C" void onTerminationSignal(int signal) {
    // Saved because write() may change errno in the middle of whatever code the signal
    // interrupted.
    const int saved = errno;
    const int fd = s_signalPipe.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

struct TerminationSignals::Previous {
    std::array<struct sigaction, kSignals.size()> actions{};
    std::size_t count = 0;  // how many of kSignals have their handler replaced
};

TerminationSignals::TerminationSignals(Action action)
    : m_action(std::move(action)), m_previous(std::make_unique<Previous>()) {
    // A refused object keeps m_writeFd at -1 and its saved-action count at 0, so its destructor
    // touches neither the first object's pipe nor its handlers.
    if (s_signalPipe.load() >= 0) {
        m_error = "the termination signals are already handled by another object";
        return;
    }
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_error = std::string("cannot create the signal pipe: ") + std::strerror(errno);
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { readSignals(); });
    // Published before any handler is installed, so a signal that arrives right after sigaction()
    // already finds a descriptor to write to.
    s_signalPipe.store(m_writeFd);

    struct sigaction handler {};
    handler.sa_handler = onTerminationSignal;
    ::sigemptyset(&handler.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    handler.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
    for (const int signal : kSignals) {
        // The old action goes into slot count, and count grows only after a success, so
        // uninstall() restores exactly the signals replaced so far.
        if (::sigaction(signal, &handler, &m_previous->actions.at(m_previous->count)) != 0) {
            m_error = std::string("cannot handle signal ") + std::to_string(signal) + ": " +
                      std::strerror(errno);
            uninstall();
            return;
        }
        ++m_previous->count;
    }
    m_installed = true;
}

TerminationSignals::~TerminationSignals() {
    uninstall();
}

void TerminationSignals::uninstall() {
    for (std::size_t i = 0; i < m_previous->count; ++i)
        ::sigaction(kSignals.at(i), &m_previous->actions.at(i), nullptr);
    m_previous->count = 0;
    if (m_writeFd >= 0) {
        // The handler loses the descriptor before it is closed below, and only if the published
        // descriptor is still this object's own.
        int expected = m_writeFd;
        s_signalPipe.compare_exchange_strong(expected, -1);
    }
    m_notifier.reset();
    for (int* fd : {&m_readFd, &m_writeFd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    m_installed = false;
}

void TerminationSignals::readSignals() {
    std::array<unsigned char, 16> received{};
    for (;;) {
        // Reads until the non-blocking pipe is empty (read() then returns -1) or closed, so bytes
        // from several signals are all handled in one activation. Each byte calls the action once
        // with that signal number.
        const ssize_t n = ::read(m_readFd, received.data(), received.size());
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i)
            if (m_action) m_action(received.at(static_cast<std::size_t>(i)));
    }
}

}  // namespace orvento::platform
