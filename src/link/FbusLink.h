#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/BusyIndicator.h"
#include "core/MessageLoop.h"
#include "link/FbusErrors.h"
#include "link/FbusFrame.h"
#include "link/FbusParser.h"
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

// Outcome of a link call: last error (0 or 0xE0000000 + code), the text the caller's buffer would
// hold (the unit's identification text after a successful open, the error text after a failure,
// "<?>" otherwise) and the system's errno behind a failed port open.
struct FbusStatus {
    std::uint32_t lastError = 0;
    std::string text = kFbusNoText;
    int systemError = 0;
    std::string device;  // the device a failed open tried

    FbusCode code() const {
        return lastError == 0 ? FbusCode::None : static_cast<FbusCode>(lastError - kFbusErrorBase);
    }
};

// Acknowledgement state of the data frame last sent.
enum class AckState { Idle, Waiting, NoAck, WriteError };

// One FBUS link to one unit: the serial port, its reader thread, acknowledgement handling with
// retransmission, the receive ring, reply matching, restart indications and the unsolicited queue.
//
// Threads: open(), sendMessage() and close() from one worker; poll() from the thread that owns the
// indication window; the reader thread parses, acknowledges and fills the ring. One exchange runs
// at a time: a handshake that poll() repeats never overlaps a send (when a send is running, the
// handshake is left pending and the next send makes it first).
class FbusLink final : private FbusParserSink {
public:
    static constexpr int kMaxReplyTimeout = 10;  // s
    static constexpr int kFrameWrites = 3;       // writes of one frame before giving up
    static constexpr std::chrono::milliseconds kAckWait{300};  // after each write
    static constexpr std::size_t kRingSlots = 5;
    static constexpr std::size_t kUnsolicitedSlots = 5;
    static constexpr std::size_t kFilterSlots = 3;
    static constexpr std::size_t kPatternCompareBytes = 140;
    // A frame identical to the one before, arriving within this time, is the sender's repetition.
    static constexpr std::chrono::milliseconds kRepeatWindow{1500};

    // WM_FBUS_INDICATION wParam values beside the unsolicited-queue count (at most 5): the unit
    // announced a restart (lParam 1), and the device went away (unplugged, peer closed).
    static constexpr core::WParam kRestartIndication = 0xFF;
    static constexpr core::WParam kDeviceLostIndication = 0xFE;

    using TraceSink = std::function<void(std::string_view line)>;

    struct Counters {
        std::uint64_t goodFrames = 0;
        std::uint64_t badFrames = 0;
        std::uint64_t droppedFragments = 0;
        std::uint64_t ringOverflows = 0;         // delivered messages dropped: ring full
        std::uint64_t unsolicitedOverflows = 0;  // accepted messages dropped: queue full
        std::uint64_t repeatedFrames = 0;        // retransmissions acknowledged, not delivered
    };

    FbusLink();
    FbusLink(const FbusLink&) = delete;
    FbusLink& operator=(const FbusLink&) = delete;
    ~FbusLink() override;

    // Trace lines (every frame written and read, with a time stamp) go to sink; from any thread.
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
    static const FbusMessage* replyPattern(const FbusMessage& request);
    // Repeats the handshake when the unit has restarted (returns false), otherwise takes the
    // oldest unsolicited message. lastError receives 0xE0000041 when the handshake failed.
    bool poll(FbusMessage* message, std::uint32_t* lastError = nullptr);
    // -1 accept every message, 0 accept none, 1 add pattern, 2 remove pattern.
    bool setFilter(int operation, const FbusMessage* pattern, FbusStatus& status);
    void close();

    bool isOpen() const;
    // The device went away while the port was open: every exchange fails at once until the
    // next open.
    bool deviceLost() const;
    Counters counters() const;

private:
    // Reader thread.
    void readerLoop();
    void frameReceived(const FrameView& frame) override;
    void badFrame(std::span<const std::uint8_t> raw) override;
    // Puts a delivered message into the ring and queues; returns the indication to post.
    std::optional<core::Message> deliver(const FbusFrameBuffer& message);

    // Sending side, with m_sendMutex held.
    bool sendLocked(const FbusMessage* message, const FbusMessage* expected, FbusMessage* reply,
                    FbusStatus& status);
    bool sendHandshake();
    bool sendFrameWithAck(std::span<const std::uint8_t> frame);
    bool writeFrame(std::span<const std::uint8_t> frame);
    bool waitForReply(const FbusMessage* expected, FbusMessage* reply);
    void closeLocked();
    bool setFilterLocked(int operation, const FbusMessage* pattern, FbusStatus& status);

    void trace(std::string_view what, std::span<const std::uint8_t> bytes = {}) const;
    static bool matches(const FbusMessage& pattern, std::uint8_t type,
                        std::span<const std::uint8_t> payload);
    static void fail(FbusStatus& status, FbusCode code, long a = 0, long b = 0);

    std::mutex m_sendMutex;  // one exchange at a time
    SerialPort m_port;
    std::thread m_reader;
    int m_wakeRead = -1;  // pipe that ends the reader's wait on close
    int m_wakeWrite = -1;
    ConfiguredDevice m_configured;
    core::BusyIndicator* m_busy = nullptr;
    int m_replyTimeout = 0;       // s
    SequenceCounter m_sequence;   // sending side
    bool m_firstExchange = true;  // cleared by the first identification and by close

    // Reader thread only.
    FbusParser m_parser{*this};
    FbusReassembler m_reassembler;
    // The last data frame received, to recognise the unit's retransmission of a frame whose
    // acknowledgement it missed.
    std::array<std::uint8_t, kHeaderSize + kMaxReceivedBody> m_lastReceived{};
    std::size_t m_lastReceivedLength = 0;
    std::chrono::steady_clock::time_point m_lastReceivedAt;

    // Shared between the threads, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_portOpen = false;
    bool m_closing = false;
    core::WindowHandle m_window;
    AckState m_ackState = AckState::Idle;
    std::array<std::uint8_t, kMaxSentFrame> m_lastSent{};
    std::size_t m_lastSentLength = 0;
    std::array<FbusFrameBuffer, kRingSlots> m_ring;
    std::size_t m_ringHead = 0;  // oldest entry
    std::size_t m_ringCount = 0;
    bool m_restartPending = false;
    bool m_deviceLost = false;
    std::array<std::optional<FbusMessage>, kFilterSlots> m_filters;
    int m_filterCount = 0;  // -1 accept all, 0 none, n patterns
    std::array<FbusMessage, kUnsolicitedSlots> m_unsolicited;
    std::size_t m_unsolicitedCount = 0;
    Counters m_counters;

    mutable std::mutex m_traceMutex;
    TraceSink m_trace;
};

}  // namespace orvento::link
