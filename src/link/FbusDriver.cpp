/*
 * The local serial transport driver over an FbusLink. InitSystem turns the target into a port and
 * starts a worker thread. The worker opens the link, reports Opened or Failed and then runs the
 * shared serve loop, in which each send is one exchange waiting for a reply that matches the
 * request. Indications sent without a request arrive as WM_FBUS_INDICATION on the driver's window.
 * There a restart, a device loss or a waiting record is handled. m_opening tells the destructor
 * whether the worker is still inside open.
 */
#include "link/FbusDriver.h"

#include <cctype>

#include "core/WindowMessages.h"
#include "link/CommHandler.h"
#include "link/MessageRecord.h"

namespace orvento::link {

namespace {

constexpr const char* kInitPrefix = "CFBusDriver::InitSystem() : ";
constexpr const char* kThreadPrefix = "CFBusDriver::FbusThreadFunction() : ";

}  // namespace

CFbusDriver::CFbusDriver(core::MessageLoop& loop, FbusLink& link, int replyTimeout)
    : CCommDriver(loop), m_link(link), m_replyTimeout(replyTimeout) {}

DriverFactory localDriverFactory(FbusLink& link, int replyTimeout) {
    return
        [&link, replyTimeout](core::MessageLoop& loop, bool local) -> std::unique_ptr<CCommDriver> {
            // Remote connections get no driver, so a remote Connect fails at once. The link is
            // captured by reference and must outlive every driver this factory makes.
            if (!local) return nullptr;
            return std::make_unique<CFbusDriver>(loop, link, replyTimeout);
        };
}

CFbusDriver::~CFbusDriver() {
    if (m_worker.joinable()) {
        // The stop makes the serve loop end and leave commissioning mode before the join returns;
        // only then is the link closed.
        Stop();
        // A worker still opening the link is cut short (a Cancel while connecting must not wait
        // for every timeout of the handshake); an open link is closed only after the worker has
        // left commissioning mode.
        if (m_opening) m_link.close();
        m_worker.join();
        m_link.close();
    }
}

PortSpec CFbusDriver::portOf(const std::string& target) {
    // A target starting with '/' is a device path and is used as it stands.
    if (!target.empty() && target[0] == '/') return PortSpec::ofDevice(target);
    // The integer value of the text's leading digits, like atoi; anything outside 1..32 is port 1.
    long value = 0;
    std::size_t i = 0;
    while (i < target.size() && std::isspace(static_cast<unsigned char>(target[i])))
        ++i;
    const bool negative = i < target.size() && target[i] == '-';
    if (i < target.size() && (target[i] == '-' || target[i] == '+')) ++i;
    // Accumulation stops once the value reaches 1000, so a long run of digits cannot overflow.
    // Example: " 12x" gives 12, and "abc" gives 0, which is below the range and becomes port 1.
    for (; i < target.size() && std::isdigit(static_cast<unsigned char>(target[i])) && value < 1000;
         ++i)
        value = value * 10 + (target[i] - '0');
    if (negative) value = -value;
    return PortSpec::ofNumber(value < kMinPort || value > kMaxPort ? 1 : static_cast<int>(value));
}

void CFbusDriver::InitSystem(CCommHandler& handler, const std::string& target) {
    attachHandler(handler);
    m_port = portOf(target);
    // Set before the thread starts, so a destructor running before the worker gets going still
    // cuts the open short.
    m_opening = true;
    m_worker = std::thread([this] { FbusThreadFunction(); });
}

void CFbusDriver::FbusThreadFunction() {
    FbusStatus status;
    // The window handle lets the link post its indications to this driver.
    const bool opened = m_link.open(handle(), m_port, m_replyTimeout, status);
    // From here on the destructor closes the link only after the join.
    m_opening = false;
    if (opened) {
        setIdentification(status.text);
        trace(std::string(kInitPrefix) + "Connection Ok.");
    } else {
        // The user also learns what the system said (device missing, access denied, in use).
        setLastErrorText(status.systemError == 0
                             ? status.text
                             : status.text + "\n" +
                                   SerialOpenFailure{status.systemError, status.device}.explain());
        trace(std::string(kInitPrefix) + status.text + "!");
    }
    report(opened ? DriverEvent::Opened : DriverEvent::Failed);
    // A failed open ends the worker without serving; the thread stays joinable until the
    // destructor joins it.
    if (!opened) return;

    serveUntilStopped(kThreadPrefix);
}

void CFbusDriver::drain(bool& stopRequested) {
    std::unique_ptr<core::LmuMessage> record;
    while (nextToSend(record, stopRequested)) {
        if (record->length() < 3) continue;  // too short: dropped without a notice
        if (auto back = exchange(*record))
            deliverReceived(std::move(back));
        else
            announceFailure(*record);
    }
}

std::unique_ptr<core::LmuMessage> CFbusDriver::exchange(const core::LmuMessage& record) {
    FbusMessage request;
    if (!toFbusMessage(record, request)) {
        // Longer than the link can carry: its sender hears of it like of any failed send.
        if (record.length() >= 3) {
            const std::string text =
                fbusErrorText(FbusCode::MessageTooLong, static_cast<long>(kMaxPayload));
            setLastErrorText(text);
            trace("CFbusDriver error: " + text);
        }
        return nullptr;
    }
    trace("Sent     : " + traceDump(request));
    FbusMessage reply;
    FbusStatus status;
    // The reply pattern derived from the request decides which incoming message counts as its
    // reply.
    if (!m_link.sendMessage(&request, FbusLink::replyPattern(request), &reply, status)) {
        setLastErrorText(status.text);
        trace("CFbusDriver error: " + status.text);
        return nullptr;
    }
    trace("Received : " + traceDump(reply));
    return fromFbusMessage(reply);
}

core::LResult CFbusDriver::onMessage(core::Message& msg) {
    if (msg.id != core::WM_FBUS_INDICATION) return CCommDriver::onMessage(msg);
    // Indications are ignored when no worker was started.
    if (!m_worker.joinable()) return 0;
    if (msg.wParam == FbusLink::kDeviceLostIndication) {
        deviceLost();
        return 0;
    }
    // A restart indication still goes on to poll, so a record waiting with it is delivered.
    if (msg.wParam == FbusLink::kRestartIndication) unitRestarted();
    FbusMessage message;
    // One message is polled per indication.
    if (m_link.poll(&message)) {
        deliverReceived(fromFbusMessage(message));
        trace("Received : " + traceDump(message));
    }
    return 0;
}

bool CFbusDriver::transportLost() const {
    return m_link.deviceLost();
}

void CFbusDriver::deviceLost() {
    // A device loss is reported once, however many indications announce it.
    if (m_lostReported) return;
    m_lostReported = true;
    const std::string device = m_port.device.empty() ? portName(m_port.number) : m_port.device;
    std::string text = "The connection to the unit on " + device +
                       " was lost: the device went away (cable or adapter unplugged, or the "
                       "unit's port closed). Check the cable and connect again.";
    if (inCommissioning())
        text +=
            " The unit may still be in commissioning mode: connect, enter Commission Mode "
            "and disconnect to take it out.";
    setLastErrorText(text);
    trace("CFbusDriver error: " + text);
    // Ends the link as a failed connection does.
    report(DriverEvent::Failed);
}

}  // namespace orvento::link
