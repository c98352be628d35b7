#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/LmuMessage.h"
#include "core/MessageWindow.h"
#include "core/Prompt.h"
#include "core/StringTable.h"
#include "link/LinkEvents.h"
#include "link/UnitProtocol.h"

namespace orvento::link {

class CCommHandler;

// Three auto-reset events a driver's worker waits for, with the priority stop, commissioning,
// send: a wait returns the most urgent signalled event and resets only that one.
class DriverEvents {
public:
    enum Event { Stop = 0, Commissioning = 1, Send = 2 };

    void signal(Event event);
    Event wait();
    // Takes the event when it is signalled, without waiting.
    bool take(Event event);

private:
    std::mutex m_mutex;
    std::condition_variable m_signalled;
    std::array<bool, 3> m_set{};
};

// Base of the transport drivers: a hidden window of the handler, commanded by the handler through
// four operations and reporting back with WM_LMU_LINK_EVENT.
class CCommDriver : public core::MessageWindow {
public:
    explicit CCommDriver(core::MessageLoop& loop) : MessageWindow(loop) {}

    // Starts the worker; target is the port or the remote address.
    virtual void InitSystem(CCommHandler& handler, const std::string& target) {
        (void)handler;
        (void)target;
    }
    virtual void RequestCommissioningMode() { m_events.signal(DriverEvents::Commissioning); }
    virtual void SignalSend() { m_events.signal(DriverEvents::Send); }
    virtual void Stop() { m_events.signal(DriverEvents::Stop); }

    // What the link said about the unit when it opened (the identification text), once opened.
    std::string identification() const;
    // The transport's text for the last failed open or exchange.
    std::string lastErrorText() const;
    // When set, a stopping driver leaves the unit in commissioning mode (for scripts that run
    // several commands in one commissioning session).
    void setStayInCommissioningOnStop(bool stay) { m_stayInCommissioning = stay; }

    core::LResult onMessage(core::Message& msg) override;

protected:
    // The worker's life once its link is open: commissioning requests and sends until stop, then
    // out of commissioning mode when it was entered (and the driver is not told to stay). Trace
    // texts of the commissioning steps start with tracePrefix.
    void serveUntilStopped(const std::string& tracePrefix);
    // One record to the unit, its reply back (nothing when none came).
    virtual std::unique_ptr<core::LmuMessage> exchange(const core::LmuMessage& record) {
        (void)record;
        return nullptr;
    }
    // Sends the queued records; sets stopRequested when a stop arrived meanwhile.
    virtual void drain(bool& stopRequested) { (void)stopRequested; }
    // Takes the next record to send. False when the queue is empty, or when a stop came: then the
    // record just taken goes unsent (announced as failed), the stop stays signalled and
    // stopRequested is set.
    bool nextToSend(std::unique_ptr<core::LmuMessage>& record, bool& stopRequested);

    // Remembers the handler that InitSystem gave; reports and traces go to its window while it
    // exists.
    void attachHandler(CCommHandler& handler);
    CCommHandler& handler() const { return *m_handler; }
    void report(DriverEvent event) const;
    void trace(std::string text) const;
    // The unit announced a restart: commissioning mode ended with it (nothing to leave on stop),
    // and the handler hears of it. Any thread.
    void unitRestarted();
    // True when the transport is gone for good (nothing can be sent any more).
    virtual bool transportLost() const { return false; }
    // Hands a received record to the handler and announces it; announces a failed exchange.
    void deliverReceived(std::unique_ptr<core::LmuMessage> record) const;
    void announceFailure(const core::LmuMessage& record) const;

    void setIdentification(std::string text);
    void setLastErrorText(std::string text);
    bool stayInCommissioningOnStop() const { return m_stayInCommissioning; }
    bool inCommissioning() const { return m_inCommissioning; }

    DriverEvents m_events;

private:
    CCommHandler* m_handler = nullptr;
    core::WindowHandle m_handlerWindow;
    mutable std::mutex m_textMutex;
    std::string m_identification;
    std::string m_lastError;
    std::atomic<bool> m_stayInCommissioning{false};
    std::atomic<bool> m_inCommissioning{false};
};

// The unit-mode exchanges every driver makes to enter and leave commissioning mode. Exchange sends
// one record and returns the reply, or nothing when none came.
using RecordExchange =
    std::function<std::unique_ptr<core::LmuMessage>(const core::LmuMessage& request)>;

// Entering commissioning mode needs no question in a quiet mode (isQuietMode, UnitProtocol.h).
// The mode of a good unit-mode reply (83 xx 22 00 mm), or nothing when the reply is not good.
std::optional<std::uint8_t> unitModeOf(const core::LmuMessage& reply);
// The unit mode request on the unit object; request is kModeQuery, kModeEnterCommissioning or
// kModeLeaveCommissioning.
core::LmuMessage unitModeRequest(std::uint8_t request);

// Queries the mode, asks the user when the unit is measuring, then requests commissioning mode
// (up to 4 times until one is answered). True when the unit confirmed.
bool enterCommissioningMode(const RecordExchange& exchange, core::Prompt& prompt,
                            const core::StringTable& strings);
// Requests leaving commissioning mode (up to 2 times until one is answered).
bool leaveCommissioningMode(const RecordExchange& exchange);

}  // namespace orvento::link
