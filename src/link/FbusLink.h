#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/BusyIndicator.h"
#include "core/MessageLoop.h"
#include "link/FbusErrors.h"
#include "link/FbusFrame.h"
#include "link/FbusSession.h"
#include "link/PortNames.h"
#include "link/SerialPort.h"

namespace orvento::link {

// Which port to open: a port number resolved through the port names, or a device path.
struct PortSpec {
    int number = 0;
    std::string device;  // when set, used as it is

    static PortSpec ofNumber(int n) { return {n, {}}; }
    static PortSpec ofDevice(std::string path) { return {0, std::move(path)}; }
};

// One FBUS link to one unit: a serial port and its reader thread around an FbusSession, which
// holds the protocol (acknowledgements and retransmission, the receive ring, reply matching,
// restart indications, filters and the unsolicited queue). Every call into the session is made
// under one lock, and the thread that makes it writes what the session gives before it lets go of
// the lock; a caller whose exchange runs sleeps until the session's next deadline or until the
// reader has news.
//
// Threads: open(), sendMessage() and close() from a worker (callers on several threads take
// turns); poll() from the thread that owns the indication window; the reader thread feeds the
// session what the port reads. One exchange runs at a time: a handshake that poll() repeats never
// overlaps a send (when a send is running, the handshake is left pending and the next send makes
// it first).
// What a filter call does. The numbers are those of the process-wide FbusSetFilter.
enum class FilterOperation : int {
    AcceptAll = -1,  // every message reaches the reader
    AcceptNone = 0,  // no message does
    Add = 1,         // adds the pattern
    Remove = 2,      // removes the pattern
};

class FbusLink final {
public:
    static constexpr int kMaxReplyTimeout = FbusSession::kMaxReplyTimeout;  // s
    static constexpr int kFrameWrites = FbusSession::kFrameWrites;
    static constexpr std::chrono::milliseconds kAckWait = FbusSession::kAckWait;
    static constexpr std::size_t kRingSlots = FbusSession::kRingSlots;
    static constexpr std::size_t kUnsolicitedSlots = FbusSession::kUnsolicitedSlots;
    static constexpr std::size_t kFilterSlots = FbusSession::kFilterSlots;
    static constexpr std::size_t kPatternCompareBytes = FbusSession::kPatternCompareBytes;
    static constexpr std::chrono::milliseconds kRepeatWindow = FbusSession::kRepeatWindow;

    // WM_FBUS_INDICATION wParam values beside the unsolicited-queue count (at most 5): the unit
    // announced a restart (lParam 1), and the device went away (unplugged, peer closed).
    static constexpr core::WParam kRestartIndication = FbusSession::kRestartIndication;
    static constexpr core::WParam kDeviceLostIndication = FbusSession::kDeviceLostIndication;

    using TraceSink = std::function<void(std::string_view line)>;
    using Counters = FbusSession::Counters;

    FbusLink();
    FbusLink(const FbusLink&) = delete;
    FbusLink& operator=(const FbusLink&) = delete;
    ~FbusLink();

    // Trace lines (every frame written and read, with a time stamp) go to sink; from any thread.
    // The sink is called with the link's lock held: it must not call back into the link.
    void setTrace(TraceSink sink);
    // Devices the settings assign to port numbers.
    void setConfiguredDevices(ConfiguredDevice configured);
    // The pointer shown while the port opens and while a message is sent (none by default). Set
    // before the link is used; the indicator must outlive it.
    void setBusyIndicator(core::BusyIndicator* indicator);

    // Opens the port, handshakes and identifies the unit: status.text = its identification text.
    // A failed identification leaves the port open; the caller decides to close.
    bool open(core::WindowHandle indicationWindow, const PortSpec& port, int replyTimeoutSeconds,
              FbusStatus& status);
    // Sends message fragment by fragment and waits for the reply: the first message received when
    // expected is null, otherwise the first whose type and leading payload bytes equal expected's.
    bool sendMessage(const FbusMessage* message, const FbusMessage* expected, FbusMessage* reply,
                     FbusStatus& status);
    // The pattern of the answer a request waits for: the restart indication for a reset request
    // (84 0D 36: the unit restarts instead of answering), nothing for any other request (the
    // first message that is not a restart indication answers it).
    static const FbusMessage* replyPattern(const FbusMessage& request) {
        return FbusSession::replyPattern(request);
    }
    // Repeats the handshake when the unit has restarted (returns false), otherwise takes the
    // oldest unsolicited message. lastError receives 0xE0000041 when the handshake failed.
    bool poll(FbusMessage* message, std::uint32_t* lastError = nullptr);
    // -1 accept every message, 0 accept none, 1 add pattern, 2 remove pattern.
    bool setFilter(int operation, const FbusMessage* pattern, FbusStatus& status);
    bool setFilter(FilterOperation operation, const FbusMessage* pattern, FbusStatus& status) {
        return setFilter(static_cast<int>(operation), pattern, status);
    }
    void close();

    bool isOpen() const;
    // The device went away while the port was open: every exchange fails at once until the
    // next open.
    bool deviceLost() const;
    Counters counters() const;

private:
    using Clock = FbusSession::Clock;
    class Turn;

    // With m_mutex held: writes what the session gives, in order.
    void flush();
    // With m_mutex held and the turn taken: runs the session's exchange to its end.
    bool runExchange(std::unique_lock<std::mutex>& lock, FbusMessage* reply, FbusStatus& status);
    // With m_mutex held and the turn taken: stops the reader and closes the port.
    void closePort(std::unique_lock<std::mutex>& lock);
    core::BusyIndicator* busyIndicator() const;
    void readerLoop();
    // With m_mutex held: one trace line, time-stamped.
    void traceLine(std::string_view line);

    mutable std::mutex m_mutex;  // the session and everything below but the port's I/O
    std::condition_variable m_changed;
    FbusSession m_session;
    bool m_turnTaken = false;  // an exchange, an open or a close is running
    bool m_closing = false;    // ends the running exchange's waits at once
    core::WindowHandle m_window;
    ConfiguredDevice m_configured;
    core::BusyIndicator* m_busy = nullptr;
    TraceSink m_trace;

    // Opened, closed and handed to the reader by the holder of the turn.
    SerialPort m_port;
    std::thread m_reader;
    int m_wakeRead = -1;  // pipe that ends the reader's wait on close
    int m_wakeWrite = -1;
};

}  // namespace orvento::link
