#pragma once

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace orvento::platform {

// Turns SIGTERM and SIGINT into a call on the GUI thread, so that the program can end as its own
// Exit command does. The signal handler does no work: it writes the signal's number into a pipe,
// and a socket notifier reads it in Qt's event loop and calls the action there. The handlers are
// reset as they run, so a second signal ends a program whose orderly close hangs.
//
// One object at a time: a process has a single handler per signal. Create it on the GUI thread
// after the QCoreApplication; destroying it puts the previous handlers back.
class TerminationSignals {
public:
    using Action = std::function<void(int signal)>;

    explicit TerminationSignals(Action action);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up; error() then says why, and the
    // signals keep their previous handling.
    bool installed() const { return m_installed; }
    const std::string& error() const { return m_error; }

private:
    struct Previous;

    void readSignals();
    void uninstall();

    Action m_action;
    int m_readFd = -1;
    int m_writeFd = -1;
    std::unique_ptr<Previous> m_previous;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
    std::string m_error;
};

}  // namespace orvento::platform
