#pragma once

// Running lmu-sim and orvento-cli as processes from a test, each with its own runtime folder so
// that port links of parallel tests never meet.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace orvento::sim::test {

// The next line from fd, without its end (bytes read past it stay in buffer); empty when none
// came in time or fd closed.
std::string readLineFrom(int fd, std::string& buffer, std::chrono::milliseconds timeout);

// A private runtime folder (XDG_RUNTIME_DIR) for one test; removed with everything in it.
class RuntimeFolder {
public:
    RuntimeFolder();
    ~RuntimeFolder();
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Where port n's link lives.
    std::filesystem::path portLink(int n) const;
    // The user settings file the programs run here read.
    std::filesystem::path settingsFile() const { return m_path / "config" / "Orvento.conf"; }

private:
    std::filesystem::path m_path;
};

// lmu-sim running with a pipe on stdin and stdout, stderr kept in a file.
class SimProcess {
public:
    SimProcess(const RuntimeFolder& runtime, std::vector<std::string> args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The next line on stdout, without its end; empty when none came in time or stdout closed.
    std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Writes a command line and returns the answer line.
    std::string command(const std::string& line);
    void closeStdin();
    void signal(int sig);
    // Waits for the process to end: its exit code, 128 + signal when killed, -1 on time-out.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool running();
    std::string errText() const;

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::filesystem::path m_errPath;
    std::string m_buffer;
    int m_status = -1;
};

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs orvento-cli to its end, stdin from /dev/null.
CliResult runCli(const RuntimeFolder& runtime, const std::vector<std::string>& args);

// orvento-cli running in the background, for tests that signal it: stdin from /dev/null, stdout
// and stderr kept in files of the runtime folder. Killed at destruction when still running.
class CliProcess {
public:
    CliProcess(const RuntimeFolder& runtime, const std::vector<std::string>& args);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    void signal(int sig);
    // Waits until stderr holds text; false when it did not come in time or the process ended
    // without it.
    bool waitForErr(const std::string& text,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits for the process to end; exitCode -1 when it did not end in time.
    CliResult wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
    bool running();

    pid_t m_pid = -1;
    int m_status = -1;
    std::filesystem::path m_outPath;
    std::filesystem::path m_errPath;
};

}  // namespace orvento::sim::test
