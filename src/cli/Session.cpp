#include "cli/Session.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <ostream>

#include "core/WindowMessages.h"
#include "link/FbusDriver.h"
#include "link/HaldeDriver.h"
#include "link/MessageRecord.h"
#include "remote/HaldeFactories.h"

namespace orvento::cli {

using namespace std::chrono_literals;

// Collects the link events the handler reports.
class Session::MainWindow final : public core::MessageWindow {
public:
    using MessageWindow::MessageWindow;
    std::deque<link::LinkEvent> events;
    core::LResult onMessage(core::Message& msg) override {
        if (msg.id == core::WM_LMU_LINK_EVENT)
            events.push_back(static_cast<link::LinkEvent>(msg.wParam));
        return 0;
    }
};

// Receives every record (or failure notice) the handler distributes.
class Session::Receiver final : public core::MessageWindow {
public:
    using MessageWindow::MessageWindow;
    std::unique_ptr<core::LmuMessage> record;
    bool failed = false;
    core::LResult onMessage(core::Message& msg) override {
        if (msg.id != core::WM_LMU_RECEIVED) return 0;
        if (msg.wParam == 0)
            failed = true;
        else if (!record)
            record = msg.payload.take<core::LmuMessage>();
        return 0;
    }
};

Session::Session(const LinkOptions& options, std::ostream& err, std::ostream& trace)
    : m_options(options), m_err(err), m_trace(trace), m_prompt(err, options.yes) {
    m_main = std::make_unique<MainWindow>(m_loop);
    m_receiver = std::make_unique<Receiver>(m_loop);
    link::CCommHandler::Services services{
        m_prompt,
        m_strings,
        link::combinedDriverFactory(
            link::localDriverFactory(m_link, options.replyTimeout),
            link::remoteDriverFactory(remote::makeHaldeLinkFactory(options.service))),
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
}

Session::~Session() {
    m_handler.reset();
    m_receiver.reset();
    m_main.reset();
}

bool Session::waitForEvent(std::initializer_list<link::LinkEvent> events,
                           std::chrono::seconds limit, link::LinkEvent& which) {
    bool found = false;  // the predicate may be asked more than once after it held
    return m_loop.runUntil(
        [&] {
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

std::string Session::driverError() const {
    std::string text = m_handler->lastDriverError();
    if (text.empty()) return "the unit did not answer";
    // One line each, as the rest of the tool's messages.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        text.replace(at, 1, "\norvento-cli: ");
    return text;
}

records::RecordContext Session::recordContext() {
    return {m_loop, m_main->handle(), m_handler.get(), {}};
}

std::vector<link::LinkEvent> Session::takeEvents() {
    std::vector<link::LinkEvent> events(m_main->events.begin(), m_main->events.end());
    m_main->events.clear();
    return events;
}

int Session::open() {
    if (!m_options.remoteAddress.empty()) {
        m_handler->Connect(0, m_options.remoteAddress);
    } else {
        m_handler->Connect(
            1, m_options.device.empty() ? std::to_string(m_options.port) : m_options.device);
    }
    link::LinkEvent event{};
    if (!waitForEvent({link::LinkEvent::Connected, link::LinkEvent::ConnectionFailed}, 60s,
                      event) ||
        event != link::LinkEvent::Connected) {
        m_err << "orvento-cli: " << driverError() << '\n';
        return kExitFailed;
    }
    if (m_options.commissioning) return enterCommissioning();
    return kExitOk;
}

int Session::enterCommissioning() {
    m_handler->EnterCommissioningMode();
    link::LinkEvent event{};
    if (waitForEvent({link::LinkEvent::CommissioningActive, link::LinkEvent::CommissioningRefused},
                     60s, event) &&
        event == link::LinkEvent::CommissioningActive)
        return kExitOk;
    if (m_prompt.declined()) return kExitDeclined;
    m_err << "orvento-cli: the unit did not enter commissioning mode: " << driverError() << '\n';
    return kExitFailed;
}

std::unique_ptr<core::LmuMessage> Session::exchange(std::unique_ptr<core::LmuMessage> record) {
    m_receiver->record.reset();
    m_receiver->failed = false;
    link::sendRecord(m_loop, m_handler->id(), std::move(record));
    m_loop.runUntil([&] { return m_receiver->record || m_receiver->failed; }, 60s);
    if (m_receiver->record) return std::move(m_receiver->record);
    m_err << "orvento-cli: " << driverError() << '\n';
    return nullptr;
}

int Session::close(int result) {
    if (m_handler->driver() == nullptr) return result;
    if (auto* d = m_handler->driver()) d->setStayInCommissioningOnStop(m_options.stay);
    m_handler->Disconnect();
    link::LinkEvent event{};
    // The worker reports a failed leave before it ends; the report is still on its way.
    m_loop.runUntil([] { return false; }, 0ms);
    while (!m_main->events.empty()) {
        event = m_main->events.front();
        m_main->events.pop_front();
        if (event == link::LinkEvent::LeaveCommissioningFailed) {
            m_err << "orvento-cli: Failed to disconnect from commissioning mode.\n";
            return result == kExitOk ? kExitFailed : result;
        }
    }
    return result;
}

}  // namespace orvento::cli
