#pragma once

#include <chrono>
#include <cstdint>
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
#include "link/SessionRecording.h"
#include "records/DataClass.h"
#include "remote/HaldeEndpoint.h"

namespace orvento::cli {

class InterruptWatch;
class RemoteLinkLog;

// Exit codes of orvento-cli; a stop signal ends it with 128 + the signal (130 for Ctrl-C, 143 for
// SIGTERM).
enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitDeclined = 3 };

// The unit's mode while it is in commissioning mode.
inline constexpr std::uint8_t kCommissioningMode = 0x01;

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
    std::string recordFile;          // write every unit message to this session recording
};

// One connection to the unit the way the desktop program makes it: a message loop, a handler with
// its driver, a main window that collects link events and a receiver for answers.
//
// Commissioning mode belongs to the run that entered it: a unit found in commissioning mode (put
// there earlier, by 'mode enter' for example) is neither entered nor left. A stop signal ends every
// wait at once; the session then disconnects, which takes the unit out of commissioning mode when
// this run put it there (whatever --stay says), and the command ends with the signal's exit code.
class Session {
public:
    // Messages go to err; trace lines (with --trace) to trace. interrupt, when given, wakes the
    // session's waits on a stop signal.
    Session(const LinkOptions& options, std::ostream& err, std::ostream& trace,
            InterruptWatch* interrupt = nullptr);
    ~Session();

    // Connects (and enters commissioning mode when asked). Returns an exit code.
    int open();
    // Puts the unit into commissioning mode unless it is in it already. Returns an exit code.
    int enterCommissioning();
    // Whether this run asked the unit to enter commissioning mode; whether the unit was found in
    // it.
    bool enteredCommissioning() const { return m_entered; }
    bool foundInCommissioning() const { return m_foundInCommissioning; }
    // Sends a record and waits for the first record received after it; nullptr on failure (the
    // reason is on err unless a stop signal ended the wait).
    std::unique_ptr<core::LmuMessage> exchange(std::unique_ptr<core::LmuMessage> record);
    // Disconnects; a failure to leave commissioning mode makes the result kExitFailed, a stop
    // signal makes it the signal's exit code.
    int close(int result);

    link::CCommDriver* driver() const { return m_handler->driver(); }
    // The unit's identification text (over the Halde service: as the service reported it).
    std::string identification() const;
    records::RecordContext recordContext();
    // Lets window receive every record (and failure notice) the handler distributes.
    void addReceiver(core::WindowId window) { m_handler->AddReceiver(window); }
    // The handler itself, for models that send requests and take answers on their own.
    link::CCommHandler& handler() { return *m_handler; }
    core::MessageLoop& loop() { return m_loop; }
    // Delivers messages until pred() holds, the time is up or a stop signal came; returns pred().
    bool runUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit);
    // The same after a stop signal too: for the clean-up a stopped command still waits for.
    bool runUntilEvenIfStopped(const std::function<bool()>& pred, std::chrono::milliseconds limit);
    // Takes the link events that reached the main window so far.
    std::vector<link::LinkEvent> takeEvents();
    void setStay(bool stay) { m_options.stay = stay; }

    // A stop signal came.
    bool interrupted() const;
    // How many requests failed in the link so far (sent to no avail, or not sent).
    std::size_t linkFailures() const;
    // Why the last request failed in the link, in the tool's words: what went wrong and what to
    // do. One or more lines.
    std::string failureText() const;
    // Prints message (unless a stop signal is ending the command) and returns kExitFailed.
    int fail(const std::string& message);

private:
    class MainWindow;
    class Receiver;
    bool waitForEvent(std::initializer_list<link::LinkEvent> events, std::chrono::seconds limit,
                      link::LinkEvent& which);
    // Delivers what is already on its way to the main window (a worker's last reports).
    void flushPosts();
    bool isRemote() const { return !m_options.remoteAddress.empty(); }
    // The port as the user knows it: "COM3 (/dev/ttyUSB0)" or the device given.
    std::string portText() const;
    std::string localFailureText(const std::string& text) const;

    LinkOptions m_options;
    std::ostream& m_err;
    std::ostream& m_trace;
    InterruptWatch* m_interrupt = nullptr;
    std::shared_ptr<RemoteLinkLog> m_remoteLog;
    bool m_entered = false;
    bool m_foundInCommissioning = false;
    core::RealTimeLoop m_loop;
    core::StringTable m_strings;
    CliPrompt m_prompt;
    link::FbusLink m_link;
    link::SessionRecorder m_recorder;
    bool m_recordingFailureTold = false;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<Receiver> m_receiver;
    std::unique_ptr<link::CCommHandler> m_handler;
};

}  // namespace orvento::cli
