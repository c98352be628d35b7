/*
 * Turns SIGINT and SIGTERM into ordinary work on a watcher thread. The constructor blocks the
 * signals it will handle and reads them from a signalfd, the destructor wakes the thread through
 * an eventfd to end it, and received decides between posting WM_INTERRUPTED to the wake target and
 * ending the process. The first signal is kept in m_signal by a compare-exchange, so any later
 * signal takes the immediate-exit path. m_wake is read under the same mutex that setWakeTarget
 * takes, so the target cannot change while it is being posted to.
 */
#include "cli/Interrupt.h"

#include "core/WindowMessages.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <string_view>

namespace orvento::cli {

namespace {

// Straight to stderr: the watcher writes while the command may be writing through the streams.
void say(std::string_view text) {
    // A write may take only part of the text, so the rest is written until none is left; on an
    // error or a zero result it gives up, as there is nowhere else to report it.
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Passing a null new action only reads the current disposition and leaves it as it is.
bool ignoredAtStart(int sig) {
    struct sigaction current {};
    return ::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGTERM})
        if (!ignoredAtStart(sig)) sigaddset(&stops, sig);
    // With no signal to watch there are no descriptors and no thread, so the destructor finds both
    // fds at -1 and nothing to join.
    if (sigisemptyset(&stops)) return;
    m_signalFd = ::signalfd(-1, &stops, SFD_CLOEXEC);
    m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (m_signalFd < 0 || m_stopFd < 0) {
        // Without the watcher the signals keep their default action: the tool still ends.
        if (m_signalFd >= 0) ::close(m_signalFd);
        if (m_stopFd >= 0) ::close(m_stopFd);
        m_signalFd = m_stopFd = -1;
        return;
    }
    ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    m_thread = std::thread([this] { watch(); });
}

InterruptWatch::~InterruptWatch() {
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        // Adding 1 to the eventfd makes it readable, which makes watch return so the join can
        // finish.
        [[maybe_unused]] const auto written = ::write(m_stopFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_signalFd >= 0) ::close(m_signalFd);
    if (m_stopFd >= 0) ::close(m_stopFd);
}

void InterruptWatch::setWakeTarget(core::WindowHandle target) {
    std::lock_guard lock(m_wakeMutex);
    m_wake = target;
}

void InterruptWatch::watch() {
    for (;;) {
        pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;  // EINTR: nothing reaches this thread, but be safe
        // The stop descriptor is checked before the signal one, so the destructor ends the thread
        // even while a signal is pending.
        if (fds[1].revents != 0) return;
        signalfd_siginfo info{};
        // A short or failed read is dropped and the loop polls again.
        if (::read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            received(static_cast<int>(info.ssi_signo));
    }
}

void InterruptWatch::received(int sig) {
    const char* name = sig == SIGTERM ? "terminated" : "interrupted";
    int first = 0;
    // Only the caller that changes 0 into sig is first; any later signal exits with 128 + sig, for
    // example 130 for SIGINT (2), and _exit runs no destructors.
    if (!m_signal.compare_exchange_strong(first, sig)) {
        say(std::string("orvento-cli: ") + name + " again: quitting at once" +
            (m_atRisk ? "; the unit may still be in commissioning mode ('orvento-cli mode leave' "
                        "takes it out)\n"
                      : "\n"));
        ::_exit(128 + sig);
    }
    // The lock is held through the post, so clearing the target in setWakeTarget waits until the
    // post is done.
    std::lock_guard lock(m_wakeMutex);
    if (!m_wake) {
        say(std::string("orvento-cli: ") + name + "\n");
        ::_exit(128 + sig);
    }
    say(std::string("orvento-cli: ") + name + ": stopping the command" +
        (m_atRisk ? " and taking the unit out of commissioning mode" : "") +
        (sig == SIGINT ? " (Ctrl-C again quits at once)\n" : " (a second signal quits at once)\n"));
    m_wake.post(core::WM_INTERRUPTED);
}

}  // namespace orvento::cli
