/*
 * Implements the event set a driver's worker blocks on, the serve loop the transport drivers run
 * once their link is open, and the unit-mode exchanges that enter and leave commissioning mode.
 * The worker waits on DriverEvents. A commissioning request becomes enterCommissioningMode over
 * the driver's own exchange, and a send signal becomes drain; this repeats until Stop. Events
 * reach the handler's window as posted WM_LMU_LINK_EVENT messages and traces go through postTrace.
 * A received record is put on the handler's receive queue and then announced with WM_LMU_RECEIVED.
 * The identification and last error texts cross threads under m_textMutex.
 */
#include "link/CommDriver.h"

#include "core/WindowMessages.h"
#include "link/CommHandler.h"
#include "link/MessageRecord.h"
#include "link/OutputWindow.h"

namespace orvento::link {

void DriverEvents::signal(Event event) {
    {
        // The flag is set under the lock, so a waiter that checks its predicate under the same
        // lock cannot miss a signal given just before it waits.
        std::lock_guard lock(m_mutex);
        m_set[event] = true;
    }
    m_signalled.notify_all();
}

DriverEvents::Event DriverEvents::wait() {
    std::unique_lock lock(m_mutex);
    // The predicate handles spurious wakeups and signals given before the wait. Flags are then
    // taken in priority order: with Stop and Send both set, Stop is returned and Send stays set
    // for a later wait.
    m_signalled.wait(lock, [&] { return m_set[Stop] || m_set[Commissioning] || m_set[Send]; });
    for (Event e : {Stop, Commissioning, Send}) {
        if (m_set[e]) {
            m_set[e] = false;
            return e;
        }
    }
    return Stop;  // not reached
}

// Never blocks. It reports whether the event was set and leaves it cleared in either case.
bool DriverEvents::take(Event event) {
    std::lock_guard lock(m_mutex);
    const bool was = m_set[event];
    m_set[event] = false;
    return was;
}

void CCommDriver::serveUntilStopped(const std::string& tracePrefix) {
    // Wraps the virtual exchange so that the free functions enterCommissioningMode and
    // leaveCommissioningMode run over this driver's transport.
    const RecordExchange exchangeRecord = [this](const core::LmuMessage& r) { return exchange(r); };
    m_inCommissioning = false;
    for (bool stop = false; !stop;) {
        switch (m_events.wait()) {
            case DriverEvents::Stop:
                stop = true;
                break;
            case DriverEvents::Commissioning: {
                const bool entered =
                    enterCommissioningMode(exchangeRecord, handler().prompt(), handler().strings());
                // Decides whether the unit is taken out of commissioning mode at stop. It is
                // atomic because unitRestarted may clear it from another thread.
                m_inCommissioning = entered;
                trace(tracePrefix + (entered ? "Ok." : "Can not go into commissioning mode."));
                report(entered ? DriverEvent::CommissioningEntered
                               : DriverEvent::CommissioningRefused);
                break;
            }
            case DriverEvents::Send:
                // drain sets stop when nextToSend finds a stop pending, so the loop ends after
                // this pass.
                drain(stop);
                break;
        }
    }
    // A unit left in commissioning mode measures nothing: the user must learn when leaving fails.
    // A transport that is gone cannot carry the request; its loss has been reported already.
    if (m_inCommissioning.exchange(false) && !stayInCommissioningOnStop() && !transportLost() &&
        !leaveCommissioningMode(exchangeRecord)) {
        trace(tracePrefix + "Failed to disconnect from commissioning mode.");
        report(DriverEvent::LeaveFailed);
    }
}

void CCommDriver::unitRestarted() {
    m_inCommissioning = false;
    report(DriverEvent::UnitRestarted);
}

bool CCommDriver::nextToSend(std::unique_ptr<core::LmuMessage>& record, bool& stopRequested) {
    if (!m_handler->DequeueSend(record)) return false;
    // With no stop pending, the dequeued record is handed to the caller to send.
    if (!m_events.take(DriverEvents::Stop)) return true;
    // take cleared the stop, so it is signalled again and the serve loop's next wait still returns
    // Stop. Example: the queue holds A and B and Stop is set. A is dequeued and announced as
    // failed, the function returns false with stopRequested set, and B stays queued.
    m_events.signal(DriverEvents::Stop);
    // Its sender hears that it failed, as for any request the link could not carry.
    announceFailure(*record);
    record.reset();
    stopRequested = true;
    return false;
}

void CCommDriver::attachHandler(CCommHandler& handler) {
    m_handler = &handler;
    m_handlerWindow = handler.handle();
}

void CCommDriver::report(DriverEvent event) const {
    // The event code travels in wParam; the handler casts it back in onDriverEvent.
    m_handlerWindow.post(core::WM_LMU_LINK_EVENT, static_cast<core::WParam>(event));
}

void CCommDriver::trace(std::string text) const {
    postTrace(m_handlerWindow, std::move(text));
}

void CCommDriver::deliverReceived(std::unique_ptr<core::LmuMessage> record) const {
    m_handler->EnqueueReceived(std::move(record));
    // The record is queued before the post, so the handler finds it when it handles this wParam 1
    // notice. Each such post makes the handler pop one record.
    m_handlerWindow.post(core::WM_LMU_RECEIVED, 1, 1);
}

void CCommDriver::announceFailure(const core::LmuMessage& record) const {
    // wParam 0 marks a failure. lParam carries the record's failure identifier so its sender can
    // match the notice to its request.
    m_handlerWindow.post(core::WM_LMU_RECEIVED, 0,
                         static_cast<core::LParam>(failureIdentifier(record)));
}

std::string CCommDriver::identification() const {
    std::lock_guard lock(m_textMutex);
    return m_identification;
}

std::string CCommDriver::lastErrorText() const {
    std::lock_guard lock(m_textMutex);
    return m_lastError;
}

void CCommDriver::setIdentification(std::string text) {
    std::lock_guard lock(m_textMutex);
    m_identification = std::move(text);
}

void CCommDriver::setLastErrorText(std::string text) {
    std::lock_guard lock(m_textMutex);
    m_lastError = std::move(text);
}

core::LResult CCommDriver::onMessage(core::Message& msg) {
    (void)msg;  // WM_LMU_SEND and anything else reaching a driver window is accepted and ignored
    return 0;
}

std::optional<std::uint8_t> unitModeOf(const core::LmuMessage& reply) {
    // Record 83 xx 22 00 mm: a payload of at least 4 bytes after the type.
    std::uint8_t type = 0, operation = 0, status = 0, mode = 0;
    // The length test ensures that bytes 0 to 4 exist, and each readU8 must also succeed. Byte 1
    // is read by no check.
    if (reply.length() < 5 || !reply.readU8(0, type) || !reply.readU8(2, operation) ||
        !reply.readU8(3, status) || !reply.readU8(4, mode))
        return std::nullopt;
    // The reply must have the unit-mode type and the answer operation, and its status must be
    // 0x00; any other status counts as not good.
    if (type != unitOperation(UnitOp::UnitMode).type ||
        operation != answerOperation(UnitOp::UnitMode) || status != 0x00)
        return std::nullopt;
    // Only the bits under kModeMask are returned as the mode.
    return static_cast<std::uint8_t>(mode & kModeMask);
}

core::LmuMessage unitModeRequest(std::uint8_t request) {
    core::LmuMessage m;
    appendRequestHead(m, UnitOp::UnitMode);
    m.appendU8(request);
    return m;
}

namespace {

// Sends request up to tries times until one is answered; true when that answer is good.
bool requestMode(const RecordExchange& exchange, std::uint8_t modeRequest, int tries) {
    const core::LmuMessage request = unitModeRequest(modeRequest);
    for (int i = 0; i < tries; ++i) {
        // Any answered try ends the loop, whatever the answer. A bad reply returns false without a
        // retry; only a missing reply moves on to the next try. Example with 4 tries: three
        // timeouts and then a good reply gives true, while a bad first reply gives false after one
        // try.
        if (auto reply = exchange(request)) return unitModeOf(*reply).has_value();
    }
    return false;
}

}  // namespace

bool enterCommissioningMode(const RecordExchange& exchange, core::Prompt& prompt,
                            const core::StringTable& strings) {
    // A missing or bad answer to the query refuses at once, before the user is asked anything.
    const auto reply = exchange(unitModeRequest(kModeQuery));
    if (!reply) return false;
    const auto mode = unitModeOf(*reply);
    if (!mode) return false;
    if (!isQuietMode(*mode)) {
        const auto answer = prompt.ask(strings.text(core::strings::kMeasurementModeQuestion),
                                       core::PromptButtons::YesNo, core::PromptIcon::Question);
        // Any answer other than Yes, including a closed prompt, refuses without sending the enter
        // request.
        if (answer != core::PromptAnswer::Yes) return false;
    }
    return requestMode(exchange, kModeEnterCommissioning, 4);
}

bool leaveCommissioningMode(const RecordExchange& exchange) {
    return requestMode(exchange, kModeLeaveCommissioning, 2);
}

}  // namespace orvento::link
