#include "Program.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "PortLink.h"
#include "PseudoTerminal.h"
#include "SessionReplay.h"
#include "StateFile.h"

namespace orvento::sim {

namespace {

// Set by SIGINT and SIGTERM; the serving loop sees it when ppoll() returns.
std::atomic<bool> g_stopRequested{false};

extern "C" void onStopSignal(int) {
    g_stopRequested = true;
}

void printLine(std::FILE* stream, std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void printError(std::string_view text) {
    printLine(stderr, "lmu-sim: " + std::string(text));
}

// Blocks the stop signals except inside ppoll(), so that one arriving between two checks of the
// flag still ends the wait at once. Returns the mask to wait with.
sigset_t installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A reader of our stdout that went away must not kill us before we clean up.
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigset_t waitMask;
    ::sigprocmask(SIG_BLOCK, &stops, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    return waitMask;
}

// Lines typed on stdin, taken as they complete.
class CommandInput {
public:
    bool open() const { return m_open; }
    // Reads what is there; returns complete lines through run. EOF closes the input (the
    // simulator keeps serving: only quit and the stop signals end it).
    template <typename Run>
    void read(Run&& run) {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) {
            m_open = false;
            if (!m_pending.empty()) run(std::exchange(m_pending, {}));
            return;
        }
        m_pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            run(std::move(line));
        }
    }

private:
    bool m_open = true;
    std::string m_pending;
};

}  // namespace

int runProgram(const ProgramOptions& options) {
    // From the start: a stop asked for while setting up still ends in the clean-up below.
    const sigset_t waitMask = installSignalHandlers();
    UnitHost host(options.host);
    const auto started = UnitHost::Clock::now();
    if (options.trace) {
        host.setTrace([started](std::string_view line) {
            const double seconds =
                std::chrono::duration<double>(UnitHost::Clock::now() - started).count();
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "lmu-sim: [%9.3f] ", seconds);
            printLine(stderr, std::string(stamp) + std::string(line));
        });
    }

    std::optional<SessionReplay> replay;
    if (!options.replayFile.empty()) {
        std::string error;
        replay = SessionReplay::load(options.replayFile, error);
        if (!replay) {
            printError("--replay: " + error);
            return 1;
        }
        host.setReplay(&*replay);
    }

    std::optional<StateFile> state;
    bool stateMissing = false;
    if (!options.stateFile.empty()) {
        state.emplace(options.stateFile);
        std::string error;
        const StateFile::Load loaded = state->load(host.model(), error);
        if (loaded == StateFile::Load::Failed) {
            printError("state file " + options.stateFile + ": " + error +
                       "; it was left as it is (fix or remove it)");
            return 1;
        }
        stateMissing = loaded == StateFile::Load::Missing;
    }

    PseudoTerminal terminal;
    std::string error;
    if (!terminal.open(error)) {
        printError(error);
        return 1;
    }
    PortLink portLink;
    if (options.port != 0 && !portLink.claim(options.port, terminal.device(), error)) {
        printError(error);
        return 1;
    }
    host.attach(terminal.master());
    if (state) {
        // A new file is written at once, so that a wrong path shows now and not at the first write.
        if (stateMissing && !state->save(host.model(), error)) {
            printError("state file: " + error);
            return 1;
        }
        host.setStateFile(&*state,
                          [](std::string_view e) { printError("state file: " + std::string(e)); });
    }

    std::string ready = "lmu-sim: ready on " + terminal.device();
    if (options.port != 0) ready += " (COM" + std::to_string(options.port) + ")";
    printLine(stdout, ready);

    CommandInput input;
    bool quit = false;
    wakeOnTime();
    while (!quit && !g_stopRequested) {
        pollfd fds[2] = {{terminal.master(), host.pollEvents(), 0}, {STDIN_FILENO, POLLIN, 0}};
        const nfds_t count = input.open() ? 2 : 1;
        const auto timeout = host.pollWait(UnitHost::Clock::now());
        timespec wait{static_cast<time_t>(timeout.count() / 1'000'000),
                      static_cast<long>(timeout.count() % 1'000'000) * 1000L};
        const int readyCount =
            ::ppoll(fds, count, timeout.count() < 0 ? nullptr : &wait, &waitMask);
        if (g_stopRequested) break;
        if (readyCount < 0 && errno != EINTR) {
            printError(std::string("poll: ") + std::strerror(errno));
            return 1;
        }
        const auto now = UnitHost::Clock::now();
        host.onPoll(readyCount > 0 ? fds[0].revents : 0, now);
        if (count == 2 && readyCount > 0 && fds[1].revents != 0) {
            input.read([&](std::string line) {
                if (quit) return;
                const CommandResult result = host.command(line, UnitHost::Clock::now());
                printLine(stdout, result.answer);
                quit = result.quit;
            });
        }
    }
    portLink.release();
    terminal.close();
    return 0;
}

}  // namespace orvento::sim
