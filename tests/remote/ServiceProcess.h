#pragma once

// haldesvc running as a process for a test: stdout on a pipe (it prints its address there first),
// stderr kept in a file.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace orvento::halde::test {

class ServiceProcess {
public:
    // Starts haldesvc with args; errFile receives its stderr.
    ServiceProcess(std::vector<std::string> args, std::filesystem::path errFile);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // The next stdout line without its end; empty when none came in time or stdout closed.
    std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Everything else it writes to stdout until it closes it.
    std::string readRest(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The address from the "listening on ADDRESS" line; empty when it did not come.
    std::string waitUntilListening();
    void signal(int sig);
    // Its exit code, 128 + signal when killed, -1 when it did not end in time.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::string errText() const;

private:
    bool running();

    pid_t m_pid = -1;
    int m_out = -1;
    int m_status = -1;
    std::string m_buffer;
    std::filesystem::path m_errFile;
};

}  // namespace orvento::halde::test
