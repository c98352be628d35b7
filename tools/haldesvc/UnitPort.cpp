/*
 * Shares one serial link to a unit among the service's sessions and tracks which session, if any,
 * holds the unit for changes. acquire opens the link for the first session and stores the
 * identification text, which later sessions get without reopening; release closes the link when
 * the last session goes. exchange sends a message, passing changes through a separate turn mutex
 * and refusing them while another session holds the unit. settle then reads the answer to set the
 * commissioning and update flags that decide the holder. For a simulated unit, device() has a path
 * only once start has succeeded.
 */
#include "UnitPort.h"

#include "link/UnitProtocol.h"
#include "remote/HaldeProtocol.h"

namespace orvento::halde {

namespace {

using remote::failureLocation;
using remote::HaldeCall;
using remote::makeFailure;

// The first three bytes of a unit message, for the location info of a failed request.
std::uint32_t messageHead(std::span<const std::uint8_t> message) {
    // Missing bytes count as zero and later ones are dropped: 01 07 05 gives 0x010705, and 01 07
    // gives 0x010700.
    std::uint32_t head = 0;
    for (std::size_t i = 0; i < 3; ++i)
        head = (head << 8) | (i < message.size() ? message[i] : 0u);
    return head;
}

// What a failed call of the link library means to a client.
link::HaldeLastError linkFailure(const UnitConfig& unit, const std::string& device,
                                 const link::FbusStatus& status, std::uint32_t location) {
    // Each failure carries the link code, except an open failure, which carries the system error
    // instead.
    const auto code = static_cast<std::uint32_t>(status.code());
    switch (status.code()) {
        case link::FbusCode::CannotOpenPort:
            return makeFailure(link::kServiceLinkError, location,
                               "Unit " + unit.name + ": " +
                                   link::SerialOpenFailure{status.systemError, device}.explain(),
                               static_cast<std::uint32_t>(status.systemError));
        case link::FbusCode::SendFailed:
        case link::FbusCode::NoResponse:
        case link::FbusCode::NoResponseCheckCable:
        case link::FbusCode::ResetTimedOut:
            return makeFailure(
                link::kServiceNoAnswer, location,
                "Unit " + unit.name + " does not answer on " + device + " (" + status.text + ").",
                code);
        case link::FbusCode::MessageTooLong:
            return makeFailure(link::kServiceBadRequest, location,
                               "Unit " + unit.name + ": " + status.text, code);
        default:
            return makeFailure(
                link::kServiceLinkError, location,
                "Unit " + unit.name + ": link error on " + device + " (" + status.text + ").",
                code);
    }
}

}  // namespace

UnitPort::UnitPort(UnitConfig config) : m_config(std::move(config)) {}

UnitPort::~UnitPort() {
    m_link.close();
    if (m_simulated) m_simulated->stop();
}

bool UnitPort::start(std::string& error) {
    // A real device needs nothing started, and after a successful start a second call starts no
    // second simulator.
    if (m_config.backend != UnitBackend::Simulated || m_simulated) return true;
    m_simulated = std::make_unique<sim::PtyUnit>(m_config.simulated);
    if (m_simulated->start(error)) return true;
    error = "unit " + m_config.name + ": " + error;
    // Dropping the simulator lets device() fall back to the configured device and a later start
    // try again.
    m_simulated.reset();
    return false;
}

std::string UnitPort::device() const {
    return m_simulated ? m_simulated->device() : m_config.device;
}

int UnitPort::sessions() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_sessions.size());
}

std::string UnitPort::holder() const {
    std::lock_guard lock(m_mutex);
    return m_holder;
}

bool UnitPort::acquire(const std::string& session, std::string& identification,
                       link::HaldeLastError& failure) {
    std::lock_guard lock(m_mutex);
    // Later sessions join the open link and get the identification stored when it was opened.
    if (!m_sessions.empty()) {
        m_sessions.insert(session);
        identification = m_identification;
        return true;
    }
    const std::string path = device();
    if (path.empty()) {
        failure = makeFailure(link::kServiceLinkError, failureLocation(HaldeCall::Open),
                              "Unit " + m_config.name + " is not running.");
        return false;
    }
    link::FbusStatus status;
    // On a failed open no session is recorded, so the next acquire tries to open again.
    if (!m_link.open({}, link::PortSpec::ofDevice(path), m_config.replyTimeout, status)) {
        m_link.close();
        failure = linkFailure(m_config, path, status, failureLocation(HaldeCall::Open));
        return false;
    }
    m_sessions.insert(session);
    m_identification = status.text;
    identification = m_identification;
    return true;
}

void UnitPort::release(const std::string& session) {
    std::lock_guard lock(m_mutex);
    // A session that is unknown or already released changes nothing.
    if (m_sessions.erase(session) == 0) return;
    // When the holder leaves, both flags clear, so other sessions may change the unit again.
    if (m_holder == session) {
        m_holder.clear();
        m_commissioning = false;
        m_updating = false;
    }
    if (m_sessions.empty()) m_link.close();
}

bool UnitPort::exchange(const std::string& session, std::span<const std::uint8_t> message,
                        std::vector<std::uint8_t>& answer, link::HaldeLastError& failure) {
    const std::uint32_t location = failureLocation(HaldeCall::Request, messageHead(message));
    // A message needs at least its type, object and operation bytes.
    if (message.size() < 3 || message.size() > link::kMaxPayload) {
        failure = makeFailure(
            link::kServiceBadRequest, location,
            "A unit message has from 3 to " + std::to_string(link::kMaxPayload) + " bytes.");
        return false;
    }
    const UnitEffect effect = unitEffect(message);
    std::unique_lock<std::mutex> turn;
    // Reads run without the turn, even while another session holds the unit. A change keeps
    // m_changeTurn through the send and settle, so the holder check and the state update of two
    // changes cannot interleave.
    if (effect != UnitEffect::Reads) {
        turn = std::unique_lock(m_changeTurn);
        std::lock_guard lock(m_mutex);
        if (!m_holder.empty() && m_holder != session) {
            failure =
                makeFailure(kServiceUnitInUse, location,
                            "The unit is in use by another session, which holds " + m_config.name +
                                " in commissioning mode or an open update. Reading it goes "
                                "on; try the change again when that session has finished.");
            return false;
        }
    }
    link::FbusMessage request;
    request.assign(message[0], message.subspan(1));
    link::FbusMessage reply;
    link::FbusStatus status;
    // The link runs one exchange at a time itself; sessions of the same unit wait their turn.
    const bool answered =
        m_link.sendMessage(&request, link::FbusLink::replyPattern(request), &reply, status);
    // answer is replaced only when the unit replied: its type byte, then the reply's bytes.
    if (answered) {
        answer.clear();
        answer.reserve(1 + reply.length);
        answer.push_back(reply.type);
        answer.insert(answer.end(), reply.bytes().begin(), reply.bytes().end());
    }
    // settle runs even without an answer, since a lost answer to a commissioning or begin-update
    // request may still have changed the unit.
    if (effect != UnitEffect::Reads) settle(session, effect, answered, answer);
    if (!answered) {
        failure = linkFailure(m_config, device(), status, location);
        return false;
    }
    return true;
}

void UnitPort::settle(const std::string& session, UnitEffect effect, bool answered,
                      std::span<const std::uint8_t> answer) {
    std::lock_guard lock(m_mutex);
    // A session that ended while its request ran takes nothing.
    if (!m_sessions.contains(session)) return;
    // Unless this session already holds the unit, the flags start from false, so they describe
    // only this session's requests.
    if (m_holder != session) {
        m_commissioning = false;
        m_updating = false;
    }
    // The answers that tell: the unit mode answer 00 mode, the update answer flag flag status.
    const bool modeAnswer = answered && answer.size() >= 5 &&
                            answer[2] == link::answerOperation(link::UnitOp::UnitMode) &&
                            answer[3] == 0;
    const bool updateAnswer = answered && answer.size() >= 5 &&
                              answer[2] == link::answerOperation(link::UnitOp::UpdateTransaction);
    switch (effect) {
        case UnitEffect::EntersCommissioning:
        case UnitEffect::SetsMode:
            // A lost answer to entering commissioning is taken as entered; an unanswered SetsMode
            // leaves the flag as it was.
            if (modeAnswer)
                m_commissioning = (answer[4] & link::kModeMask) == link::kModeCommissioning;
            else if (!answered && effect == UnitEffect::EntersCommissioning)
                m_commissioning = true;  // it may have entered: held until it leaves or closes
            break;
        case UnitEffect::BeginsUpdate:
            // An unanswered begin counts as open. An answer with no status byte at index 5, or
            // with status 0, counts as opened; a non-zero status does not.
            if (!answered || (updateAnswer && (answer.size() < 6 || answer[5] == 0)))
                m_updating = true;
            break;
        case UnitEffect::EndsUpdate:
            // Only an update answer closes the update; an unanswered end keeps it open.
            if (updateAnswer) m_updating = false;
            break;
        case UnitEffect::Reads:
        case UnitEffect::Changes:
            break;
    }
    // The holder follows the flags: it is set while either flag is true and cleared when both are
    // false for the current holder.
    if (m_commissioning || m_updating)
        m_holder = session;
    else if (m_holder == session)
        m_holder.clear();
}

// Closes the link but leaves the sessions, the holder and the flags as they are.
void UnitPort::abort() {
    m_link.close();
}

}  // namespace orvento::halde
