/*
 * Drives one command's conversation with a unit, local or remote, over a message loop it owns. The
 * constructor wires windows, the CCommHandler, the drivers, tracing and the interrupt watch. open
 * connects, optionally records traffic and can enter commissioning mode, then exchange sends one
 * record and waits for its answer, and close disconnects and reports whether commissioning mode
 * was left. Every wait runs the loop until a predicate holds, a limit passes or an interrupt
 * arrives. failureText picks the most telling reason from the remote log or the handler's last
 * driver error.
 */
#include "cli/Session.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>
#include <ostream>

#include "cli/Interrupt.h"
#include "cli/RemoteLink.h"
#include "core/WindowMessages.h"
#include "link/FbusDriver.h"
#include "link/HaldeDriver.h"
#include "link/MessageRecord.h"
#include "link/UnitProtocol.h"

namespace orvento::cli {

using namespace std::chrono_literals;

namespace {

// The first line the link gives when a port cannot be opened; localFailureText matches it at the
// start of that line.
constexpr const char* kOpenFailurePrefix = "Initialization error: Can not open port ";

// "2 s", "0.9 s".
std::string secondsText(std::chrono::milliseconds time) {
    // Whole seconds print without decimals. Otherwise one decimal is kept, truncated: 900 ms gives
    // "0.9 s" and 1250 ms gives "1.2 s".
    if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " s";
    return std::to_string(time.count() / 1000) + "." + std::to_string(time.count() % 1000 / 100) +
           " s";
}

// The text as lines of the tool: every line after the first starts with the tool's name too.
std::string toolLines(std::string text) {
    // "a\nb" becomes "a\norvento-cli: b". The search resumes after the inserted newline, so the
    // replacement's own newline is never found again.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        text.replace(at, 1, "\norvento-cli: ");
    return text;
}

}  // namespace

// Collects the link events the handler reports.
class Session::MainWindow final : public core::MessageWindow {
public:
    using MessageWindow::MessageWindow;
    // Events stay queued until waitForEvent consumes them or takeEvents drains them.
    std::deque<link::LinkEvent> events;
    // Counts flush marks seen; flushPosts compares it to the round it waits for.
    int flushMarks = 0;
    core::LResult onMessage(core::Message& msg) override {
        if (msg.id == core::WM_LMU_LINK_EVENT)
            events.push_back(static_cast<link::LinkEvent>(msg.wParam));
        else if (msg.id == core::WM_FLUSH_MARK)
            ++flushMarks;
        // core::WM_INTERRUPTED only wakes the loop: the waits ask the watch themselves.
        return 0;
    }
};

// Receives every record (or failure notice) the handler distributes.
class Session::Receiver final : public core::MessageWindow {
public:
    using MessageWindow::MessageWindow;
    // Only the first record since exchange reset it is kept; later records are dropped while one
    // is held.
    std::unique_ptr<core::LmuMessage> record;
    bool failed = false;
    // Unlike failed, this is never reset, so it counts failures over the whole session.
    std::size_t failures = 0;  // every failure notice, whoever sent the request
    core::LResult onMessage(core::Message& msg) override {
        if (msg.id != core::WM_LMU_RECEIVED) return 0;
        if (msg.wParam == 0) {
            failed = true;
            ++failures;
        } else if (!record) {
            record = msg.payload.take<core::LmuMessage>();
        }
        return 0;
    }
};

Session::Session(const LinkOptions& options, std::ostream& err, std::ostream& trace,
                 InterruptWatch* interrupt)
    : m_options(options),
      m_err(err),
      m_trace(trace),
      m_interrupt(interrupt),
      m_remoteLog(std::make_shared<RemoteLinkLog>()),
      m_prompt(err, options.yes) {
    // Both windows exist before the handler, which is given the main window's handle and the
    // receiver's id.
    m_main = std::make_unique<MainWindow>(m_loop);
    m_receiver = std::make_unique<Receiver>(m_loop);
    // The combined factory offers a local driver over m_link with the reply timeout, and a remote
    // driver whose links report into m_remoteLog.
    link::CCommHandler::Services services{
        m_prompt,
        m_strings,
        link::combinedDriverFactory(
            link::localDriverFactory(m_link, options.replyTimeout),
            link::remoteDriverFactory(recordingLinkFactory(options.service, m_remoteLog))),
        {}};
    m_handler = std::make_unique<link::CCommHandler>(m_loop, m_main->handle(), services);
    m_handler->AddReceiver(m_receiver->id());
    m_link.setConfiguredDevices(options.devices);
    if (options.trace) {
        // The link traces from its reader thread, the handler from this one.
        auto print = [this, mutex = std::make_shared<std::mutex>()](std::string_view line) {
            std::lock_guard lock(*mutex);
            m_trace << line << '\n' << std::flush;
        };
        m_handler->setTraceSink(print);
        m_link.setTrace(print);
    }
    // An interrupt then posts to the main window, waking a wait so that it can notice the
    // interrupt.
    if (m_interrupt) m_interrupt->setWakeTarget(m_main->handle());
}

Session::~Session() {
    // The handler goes first so that nothing posts to the windows while they are destroyed. The
    // wake target is cleared before the main window it points at goes away.
    m_handler.reset();
    if (m_interrupt) {
        m_interrupt->setWakeTarget({});
        m_interrupt->setCommissioningAtRisk(false);
    }
    m_receiver.reset();
    m_main.reset();
}

bool Session::interrupted() const {
    return m_interrupt != nullptr && m_interrupt->interrupted();
}

bool Session::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    // An interrupt ends the wait early, but the result is pred() itself, so a stopped wait reports
    // false unless the condition also holds.
    m_loop.runUntil([&] { return interrupted() || pred(); }, limit);
    return pred();
}

bool Session::runUntilEvenIfStopped(const std::function<bool()>& pred,
                                    std::chrono::milliseconds limit) {
    // Ignores interrupts, for steps that must finish even after the user stopped the command.
    m_loop.runUntil(pred, limit);
    return pred();
}

bool Session::waitForEvent(std::initializer_list<link::LinkEvent> events,
                           std::chrono::seconds limit, link::LinkEvent& which) {
    bool found = false;  // the predicate may be asked more than once after it held
    return runUntil(
        [&] {
            // Events not in the list are popped and discarded. Once one matches, found keeps later
            // calls from consuming more events.
            while (!found && !m_main->events.empty()) {
                const auto event = m_main->events.front();
                m_main->events.pop_front();
                if (std::find(events.begin(), events.end(), event) != events.end()) {
                    which = event;
                    found = true;
                }
            }
            return found;
        },
        limit);
}

void Session::flushPosts() {
    // A report a worker posted to the handler is passed on to the main window when the handler
    // gets it: two marks in turn make sure both steps are done.
    for (int round = 1; round <= 2; ++round) {
        m_main->post(core::Message(core::WM_FLUSH_MARK));
        // Each round waits at most 1 s for its own mark; a mark that does not come is not
        // reported.
        m_loop.runUntil([&] { return m_main->flushMarks >= round; }, 1s);
    }
}

std::size_t Session::linkFailures() const {
    return m_receiver->failures;
}

std::string Session::portText() const {
    // An explicit device is shown as given; otherwise as the port name with the resolved device in
    // brackets.
    if (!m_options.device.empty()) return m_options.device;
    std::string device = link::resolvePort(m_options.port, m_options.devices);
    // A port link in the runtime folder is shown as the device it leads to.
    std::error_code error;
    if (std::filesystem::is_symlink(device, error)) {
        const auto target = std::filesystem::read_symlink(device, error);
        if (!error) device = target.string();
    }
    return link::portName(m_options.port) + " (" + device + ")";
}

std::string Session::localFailureText(const std::string& text) const {
    // Only the first line decides the case; the whole text is kept for the other steps.
    const std::string first = text.substr(0, text.find('\n'));
    if (first.rfind(kOpenFailurePrefix, 0) == 0) {
        // The link's own line guesses "may be already in use" whatever happened; the line after it
        // says what the system reported.
        const std::size_t end = text.find('\n');
        // With no second line there is no reason from the system, only the port.
        if (end == std::string::npos) return "cannot open " + portText();
        std::string reason = text.substr(end + 1);
        if (m_options.device.empty()) reason += " (" + link::portName(m_options.port) + ")";
        return reason;
    }
    std::chrono::milliseconds waited{0};
    if (first == link::fbusErrorText(link::FbusCode::SendFailed)) {
        // A failed send has spent every frame write's acknowledgement wait, rounded up to whole
        // seconds so secondsText prints "N s".
        waited = link::FbusLink::kFrameWrites * link::FbusLink::kAckWait;
        waited = std::chrono::ceil<std::chrono::seconds>(waited);
    } else if (first == link::fbusErrorText(link::FbusCode::NoResponse) ||
               first == link::fbusErrorText(link::FbusCode::NoResponseCheckCable) ||
               first == link::fbusErrorText(link::FbusCode::ResetTimedOut)) {
        waited = std::chrono::seconds(m_options.replyTimeout);
    } else {
        // Any other driver text is passed on unchanged.
        return text;
    }
    return "the unit did not answer within " + secondsText(waited) +
           ": check the cable, that the unit is powered, and that " + portText() +
           " is the unit's port";
}

std::string Session::failureText() const {
    if (isRemote()) {
        // For a remote unit the service's failure code says the most, then the reason the service
        // was unreachable. Only then the driver's own text is used.
        if (const auto failure = m_remoteLog->failure())
            return remoteFailureText(*failure, m_options.service, m_options.remoteAddress);
        if (std::string why = m_remoteLog->unreachable(); !why.empty()) return why;
    }
    const std::string text = m_handler->lastDriverError();
    if (text.empty()) return "the unit did not answer";
    return toolLines(isRemote() ? text : localFailureText(text));
}

int Session::fail(const std::string& message) {
    // Nothing is printed after an interrupt, but the exit code is still kExitFailed.
    if (!interrupted()) m_err << "orvento-cli: " << message << '\n';
    return kExitFailed;
}

std::string Session::identification() const {
    if (isRemote()) {
        // The remote driver knows the unit only by its address; the service told its text.
        if (std::string text = m_remoteLog->identification(); !text.empty()) return text;
    }
    return driver() != nullptr ? driver()->identification() : std::string();
}

records::RecordContext Session::recordContext() {
    return {&m_loop, m_main->handle(), m_handler.get(), {}};
}

std::vector<link::LinkEvent> Session::takeEvents() {
    std::vector<link::LinkEvent> events(m_main->events.begin(), m_main->events.end());
    m_main->events.clear();
    return events;
}

int Session::open() {
    if (!m_options.recordFile.empty()) {
        // The recorder opens before Connect so that the connection traffic is recorded too.
        std::string error;
        const std::string target =
            isRemote() ? "remote unit " + m_options.remoteAddress : "local unit on " + portText();
        if (!m_recorder.open(
                m_options.recordFile, [this] { return m_loop.now(); },
                "orvento-cli session with the " + target, error))
            return fail(error);
        m_handler->setMessageTap([this](link::Direction direction, auto bytes) {
            m_recorder.add(direction, bytes);
            // A recording error is printed once; further errors stay silent while the command goes
            // on.
            if (!m_recorder.lastError().empty() && !m_recordingFailureTold) {
                m_recordingFailureTold = true;
                m_err << m_recorder.lastError() << '\n';
            }
        });
    }
    if (isRemote()) {
        m_handler->Connect(link::ConnectionKind::Remote, m_options.remoteAddress);
    } else {
        m_handler->Connect(link::ConnectionKind::Local, m_options.device.empty()
                                                            ? std::to_string(m_options.port)
                                                            : m_options.device);
    }
    link::LinkEvent event{};
    // A refused connection, 60 s without an event, or an interrupt all end in fail with the best
    // reason known.
    if (!waitForEvent({link::LinkEvent::Connected, link::LinkEvent::ConnectionFailed}, 60s,
                      event) ||
        event != link::LinkEvent::Connected)
        return fail(failureText());
    if (m_options.commissioning) return enterCommissioning();
    return kExitOk;
}

int Session::enterCommissioning() {
    // Asked first: a unit already in commissioning mode was put there before this run, and is
    // neither entered nor left by it.
    const auto reply =
        exchange(std::make_unique<core::LmuMessage>(link::unitModeRequest(link::kModeQuery)));
    if (!reply) return kExitFailed;
    if (link::unitModeOf(*reply) == kCommissioningMode) {
        m_foundInCommissioning = true;
        return kExitOk;
    }
    // Set before asking the unit, so close reports leaving the mode even if entering fails midway.
    m_entered = true;
    if (m_interrupt) m_interrupt->setCommissioningAtRisk(true);
    m_handler->EnterCommissioningMode();
    link::LinkEvent event{};
    if (waitForEvent({link::LinkEvent::CommissioningActive, link::LinkEvent::CommissioningRefused},
                     60s, event) &&
        event == link::LinkEvent::CommissioningActive)
        return kExitOk;
    // A declined prompt is not a failure of the unit and prints nothing here.
    if (m_prompt.declined()) return kExitDeclined;
    return fail("the unit did not enter commissioning mode: " + failureText());
}

std::unique_ptr<core::LmuMessage> Session::exchange(std::unique_ptr<core::LmuMessage> record) {
    // Cleared before sending, so a record or failure left from an earlier exchange cannot be taken
    // as this answer.
    m_receiver->record.reset();
    m_receiver->failed = false;
    link::sendRecord(m_loop, m_handler->id(), std::move(record));
    runUntil([&] { return m_receiver->record || m_receiver->failed; }, 60s);
    // After 60 s, an interrupt or a failure notice, the caller gets nullptr with the reason
    // already printed.
    if (m_receiver->record) return std::move(m_receiver->record);
    fail(failureText());
    return nullptr;
}

int Session::close(int result) {
    const bool stopped = interrupted();
    // A stopped command exits with the watch's code, whatever result was passed in.
    if (stopped) result = m_interrupt->exitCode();
    if (m_handler->driver() == nullptr) return result;
    // A stopped command takes the unit out of the commissioning mode it put it in, --stay or not.
    const bool stay = m_options.stay && !stopped;
    if (auto* d = m_handler->driver()) d->setStayInCommissioningOnStop(stay);
    m_handler->Disconnect();  // waits for the worker, which leaves commissioning mode
    // The worker posts the outcome of leaving commissioning mode through the handler; flushing
    // makes sure that event is queued before it is read.
    flushPosts();
    bool leaveFailed = false;
    for (const auto event : takeEvents())
        if (event == link::LinkEvent::LeaveCommissioningFailed) leaveFailed = true;
    if (m_interrupt) m_interrupt->setCommissioningAtRisk(false);
    if (leaveFailed) {
        m_err << "orvento-cli: the unit did not leave commissioning mode, so it measures nothing: "
                 "'orvento-cli mode leave' takes it out\n";
        // A failure to leave turns success into kExitFailed but keeps an earlier error's code.
        return result == kExitOk ? kExitFailed : result;
    }
    // Said only when this run entered the mode and a stop took it out.
    if (stopped && m_entered && !stay)
        m_err << "orvento-cli: the unit was taken out of commissioning mode\n";
    return result;
}

}  // namespace orvento::cli
