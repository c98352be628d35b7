#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliPrompt.h"
#include "core/LmuMessage.h"
#include "core/MessageWindow.h"
#include "core/RealTimeLoop.h"
#include "core/StringTable.h"
#include "link/CommHandler.h"
#include "link/FbusLink.h"
#include "link/PortNames.h"
#include "records/DataClass.h"
#include "remote/HaldeEndpoint.h"

namespace orvento::cli {

// Exit codes of orvento-cli.
enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitDeclined = 3 };

// Where and how to reach the unit, from the global options.
struct LinkOptions {
    std::string device;              // a device path; wins over port
    int port = 1;                    // COM<n>
    int replyTimeout = 2;            // s
    bool trace = false;              // driver trace texts and frames on stderr
    bool commissioning = false;      // enter commissioning mode before the command
    bool stay = false;               // leave the unit in commissioning mode at exit
    bool yes = false;                // answer the measurement-mode question with yes
    link::ConfiguredDevice devices;  // devices the settings give port numbers
    std::string remoteAddress;       // a unit's address at the Halde service: a remote link
    remote::HaldeEndpoint service;   // where the Halde service listens
};

// One connection to the unit the way the desktop program makes it: a message loop, a handler with
// its driver, a main window that collects link events and a receiver for answers.
class Session {
public:
    // Messages go to err; trace lines (with --trace) to trace.
    Session(const LinkOptions& options, std::ostream& err, std::ostream& trace);
    ~Session();

    // Connects (and enters commissioning mode when asked). Returns an exit code.
    int open();
    // Enters commissioning mode. Returns an exit code.
    int enterCommissioning();
    // Sends a record and waits for the first record received after it; nullptr on failure (the
    // reason is on stderr).
    std::unique_ptr<core::LmuMessage> exchange(std::unique_ptr<core::LmuMessage> record);
    // Disconnects; a failure to leave commissioning mode makes the result kExitFailed.
    int close(int result);

    link::CCommDriver* driver() const { return m_handler->driver(); }
    records::RecordContext recordContext();
    core::MessageLoop& loop() { return m_loop; }
    // Delivers messages until pred() holds or the time is up; returns pred().
    bool runUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
        return m_loop.runUntil(pred, limit);
    }
    // Takes the link events that reached the main window so far.
    std::vector<link::LinkEvent> takeEvents();
    void setStay(bool stay) { m_options.stay = stay; }

private:
    class MainWindow;
    class Receiver;
    bool waitForEvent(std::initializer_list<link::LinkEvent> events, std::chrono::seconds limit,
                      link::LinkEvent& which);
    std::string driverError() const;

    LinkOptions m_options;
    std::ostream& m_err;
    std::ostream& m_trace;
    core::RealTimeLoop m_loop;
    core::StringTable m_strings;
    CliPrompt m_prompt;
    link::FbusLink m_link;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<Receiver> m_receiver;
    std::unique_ptr<link::CCommHandler> m_handler;
};

}  // namespace orvento::cli
