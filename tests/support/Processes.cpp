/*
 * Starts lmu-sim and orvento-cli as children with posix_spawn. Each child gets an environment
 * whose XDG_RUNTIME_DIR and XDG_CONFIG_HOME point into the test's RuntimeFolder. SimProcess
 * reaches the simulator through pipes on its stdin and stdout and keeps its stderr in a file,
 * while orvento-cli writes stdout and stderr to files that are read back during or after the run.
 * Each class reaps its child with waitpid and keeps the exit code, so later running() and wait()
 * calls answer from it. Time-outs are kept by polling in 10 ms steps.
 */
#include "Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace orvento::sim::test {

namespace {

// The environment of this process with XDG_RUNTIME_DIR and XDG_CONFIG_HOME pointing to the
// test's folder: port links and settings of the user running the tests are never seen.
std::vector<std::string> environmentFor(const RuntimeFolder& runtime) {
    std::vector<std::string> env;
    // 16 is the length of each name with its '=', so only those exact variables are dropped before
    // the test's own values are added.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 &&
            std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
            env.emplace_back(*e);
    env.push_back("XDG_RUNTIME_DIR=" + runtime.path().string());
    env.push_back("XDG_CONFIG_HOME=" + (runtime.path() / "config").string());
    return env;
}

// The pointers point into strings, and the list ends with null as argv and envp require; strings
// must outlive the result and must not be resized.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// args comes by value so that program can be inserted as argv[0]. posix_spawn does not search
// PATH, so program must be a path; a failed spawn gives -1.
pid_t spawn(const char* program, std::vector<std::string> args, const RuntimeFolder& runtime,
            posix_spawn_file_actions_t& actions) {
    args.insert(args.begin(), program);
    auto argv = pointers(args);
    auto envStrings = environmentFor(runtime);
    auto envp = pointers(envStrings);
    pid_t pid = -1;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// A child killed by SIGKILL (9) gives 137; a status that is neither an exit nor a signal gives -1.
int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

RuntimeFolder::RuntimeFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvento-sim-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
}

RuntimeFolder::~RuntimeFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path RuntimeFolder::portLink(int n) const {
    return m_path / "orvento" / ("COM" + std::to_string(n));
}

// The process id and the object's address in the file name keep the stderr files of several
// simulators in one folder apart.
SimProcess::SimProcess(const RuntimeFolder& runtime, std::vector<std::string> args)
    : m_errPath(runtime.path() / ("lmu-sim-err-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {
    int in[2];
    int out[2];
    // O_CLOEXEC keeps these ends out of the child, except where dup2 places them on descriptors 0
    // and 1. On failure the object has no process, and reads give empty lines.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    m_pid = spawn(LMU_SIM_PATH, std::move(args), runtime, actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    m_out = out[0];
}

SimProcess::~SimProcess() {
    if (running()) {
        signal(SIGKILL);
        wait();
    }
    if (m_in >= 0) ::close(m_in);
    if (m_out >= 0) ::close(m_out);
}

// A line already in buffer is returned without reading: "ab\ncd" gives "ab" and keeps "cd". A poll
// that times out or is interrupted loops back to check the deadline. End of file or a read error
// returns empty and leaves any partial line in buffer.
std::string readLineFrom(int fd, std::string& buffer, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const auto end = buffer.find('\n'); end != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || fd < 0) return {};
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char bytes[4096];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0) return {};
        buffer.append(bytes, static_cast<std::size_t>(n));
    }
}

std::string SimProcess::readLine(std::chrono::milliseconds timeout) {
    return readLineFrom(m_out, m_buffer, timeout);
}

std::string SimProcess::command(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {};
    return readLine();
}

void SimProcess::closeStdin() {
    if (m_in >= 0) ::close(m_in);
    m_in = -1;
}

void SimProcess::signal(int sig) {
    if (m_pid > 0) ::kill(m_pid, sig);
}

// waitpid with WNOHANG gives 0 while the child lives and gives its pid once it has ended, at which
// point the code is stored. An error gives false with no code stored, so wait then returns -1.
bool SimProcess::running() {
    if (m_pid <= 0 || m_status >= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) m_status = exitCodeOf(status);
    return r == 0;
}

int SimProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        // On time-out the process is left running.
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_status;
}

std::string SimProcess::errText() const {
    return slurp(m_errPath);
}

namespace {

pid_t spawnCli(const RuntimeFolder& runtime, const std::vector<std::string>& args,
               const std::filesystem::path& outPath, const std::filesystem::path& errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const pid_t pid = spawn(ORVENTO_CLI_PATH, args, runtime, actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

// The fixed names cli-out and cli-err are overwritten by each call, and the call waits with no
// time-out.
CliResult runCli(const RuntimeFolder& runtime, const std::vector<std::string>& args) {
    const auto outPath = runtime.path() / "cli-out";
    const auto errPath = runtime.path() / "cli-err";
    const pid_t pid = spawnCli(runtime, args, outPath, errPath);
    CliResult result;
    if (pid > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.exitCode = exitCodeOf(status);
    }
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

// The object's address in the file names keeps these files apart from runCli's files and from
// other background runs.
CliProcess::CliProcess(const RuntimeFolder& runtime, const std::vector<std::string>& args)
    : m_outPath(runtime.path() /
                ("cli-bg-out-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)))),
      m_errPath(runtime.path() /
                ("cli-bg-err-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {
    m_pid = spawnCli(runtime, args, m_outPath, m_errPath);
}

CliProcess::~CliProcess() {
    if (running()) {
        signal(SIGKILL);
        wait(std::chrono::seconds(20));
    }
}

void CliProcess::signal(int sig) {
    // No signal is sent once the status is stored, since the reaped pid may by then belong to
    // another process.
    if (m_pid > 0 && m_status < 0) ::kill(m_pid, sig);
}

bool CliProcess::running() {
    if (m_pid <= 0 || m_status >= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) m_status = exitCodeOf(status);
    return r == 0;
}

bool CliProcess::waitForErr(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // running() is checked before stderr is read, so a process that wrote the text and then
        // ended is still matched.
        const bool alive = running();
        if (slurp(m_errPath).find(text) != std::string::npos) return true;
        if (!alive || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

CliResult CliProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The process is not killed at the deadline; the output written so far comes back with exit
    // code -1.
    return {running() ? -1 : m_status, slurp(m_outPath), slurp(m_errPath)};
}

}  // namespace orvento::sim::test
