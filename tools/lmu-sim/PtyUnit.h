#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "PseudoTerminal.h"
#include "UnitHost.h"

namespace orvento::sim {

// A simulated unit on a pseudo-terminal of its own, served by a background thread: what a program
// that hosts units in-process (and a test) uses. The computer opens device() like a serial port.
class PtyUnit {
public:
    explicit PtyUnit(UnitHost::Options options);
    PtyUnit(const PtyUnit&) = delete;
    PtyUnit& operator=(const PtyUnit&) = delete;
    ~PtyUnit();

    // Opens the pseudo-terminal and starts serving; false with error set when it cannot.
    bool start(std::string& error);
    void stop();

    const std::string& device() const { return m_terminal.device(); }
    // Runs a command of the simulator's command language on the serving thread.
    CommandResult command(std::string_view line);
    // Runs f on the host while the serving thread waits, for looking at the unit.
    template <typename F>
    auto inspect(F&& f) {
        std::lock_guard lock(m_mutex);
        return f(m_host);
    }
    void setTrace(UnitHost::Sink trace);

private:
    void serve();
    void wake();

    PseudoTerminal m_terminal;
    std::mutex m_mutex;  // the host is used by the serving thread and by callers
    UnitHost m_host;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace orvento::sim
