/*
 * Runs the haldesvc executable as a child process for tests. Its stdin comes from /dev/null, its
 * stdout goes into a pipe the test reads, and its stderr goes into a file that is read back
 * afterwards. readLine, readRest and waitUntilListening all draw from that pipe through the shared
 * m_buffer, so a partial line left by one is seen by the next. running and wait reap the child and
 * keep its exit status, and the destructor kills and reaps a child that is still alive.
 */
#include "ServiceProcess.h"

#include "Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace orvento::halde::test {

ServiceProcess::ServiceProcess(std::vector<std::string> args, std::filesystem::path errFile)
    : m_errFile(std::move(errFile)) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The child's stdout is the pipe's write end; the parent closes its own copy below, so reads
    // see end of file once the child exits.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // stderr truncates any earlier run's file, so errText shows only this child's output.
    posix_spawn_file_actions_addopen(&actions, 2, m_errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // argv[0] is the program path itself.
    args.insert(args.begin(), HALDESVC_PATH);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // On failure m_pid is -1, so signal does nothing and running returns false.
    if (posix_spawn(&m_pid, HALDESVC_PATH, &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    m_out = out[0];
}

ServiceProcess::~ServiceProcess() {
    if (running()) {
        signal(SIGKILL);
        wait();
    }
    if (m_out >= 0) ::close(m_out);
}

std::string ServiceProcess::readLine(std::chrono::milliseconds timeout) {
    return sim::test::readLineFrom(m_out, m_buffer, timeout);
}

std::string ServiceProcess::readRest(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The loop stops at the deadline or at end of file or a read error; a poll that times out
        // just loops back to check the deadline.
        if (left.count() <= 0 || m_out < 0) break;
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0) break;
        m_buffer.append(buffer, static_cast<std::size_t>(n));
    }
    // Returns everything buffered, including any partial line left by readLine, and leaves the
    // buffer empty.
    return std::exchange(m_buffer, {});
}

std::string ServiceProcess::waitUntilListening() {
    const std::string line = readLine();
    const std::string lead = "haldesvc: listening on ";
    // Only the first line is looked at; if it does not start with the lead, the result is empty.
    if (line.rfind(lead, 0) != 0) return {};
    const std::string rest = line.substr(lead.size());
    return rest.substr(0, rest.find_first_of(" ,"));  // ", token required" may follow
}

void ServiceProcess::signal(int sig) {
    if (m_pid > 0) ::kill(m_pid, sig);
}

bool ServiceProcess::running() {
    // Once a status has been recorded the child is already reaped, so waitpid is not called again.
    if (m_pid <= 0 || m_status >= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        if (WIFEXITED(status))
            m_status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            m_status = 128 + WTERMSIG(status);
        else
            m_status = 255;
    }
    return r == 0;
}

// Polls every 10 ms; it returns -1 if the child is still running at the deadline, otherwise the
// status running recorded.
int ServiceProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_status;
}

std::string ServiceProcess::errText() const {
    std::ifstream in(m_errFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace orvento::halde::test
