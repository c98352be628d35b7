#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Message.h"
#include "link/FbusErrors.h"
#include "link/FbusFrame.h"
#include "link/FbusParser.h"

namespace orvento::link {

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

// The computer's side of one FBUS link with no I/O, threads or clock of its own: bytes from the
// unit go in through receive(), bytes for the unit come out of output(), and the time comes from
// the caller with every call, so the same session runs behind a serial port or under a test's
// virtual clock.
//
// It runs one exchange at a time: the handshake, a message with its reply, or the opening
// handshake and identification. Each data frame it sends waits for its acknowledgement: the frame
// is written up to three times, each write followed by a 300 ms wait, and an acknowledgement of an
// earlier write that arrives late still counts; a failed write is treated like a missing
// acknowledgement. The reply wait has one deadline, the reply timeout after the last fragment was
// acknowledged. Whatever the unit sends is acknowledged at once, joined, put into the receive ring
// (whose entries answer a waiting exchange) and, when the filters accept it, into the unsolicited
// queue. The unit's restart indication leaves a handshake pending. Events for the indication
// window come out of takeIndications().
//
// An exchange is over only when all it queued for writing has been written: the acknowledgement
// of an answer is on its way before the answer reaches the caller.
class FbusSession final : private FbusParserSink {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Trace = std::function<void(std::string_view line)>;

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

    // The parameters of one WM_FBUS_INDICATION for the indication window.
    struct Indication {
        core::WParam wParam = 0;
        core::LParam lParam = 0;
        bool operator==(const Indication&) const = default;
    };

    // One piece to write as an uninterrupted whole. A data frame's write outcome decides its
    // acknowledgement wait; the outcome of other writes (acknowledgements, the preamble) is not
    // looked at.
    struct Output {
        std::span<const std::uint8_t> bytes;
        bool dataFrame = false;
    };

    // Where the running exchange stands.
    enum class Phase {
        Idle,       // no exchange
        Handshake,  // the handshake frame waits for its acknowledgement
        Frames,     // the message's fragments, one after the other, each waiting for its own
        Reply,      // every fragment acknowledged, the reply is awaited
        Done,       // over; finishExchange() tells the outcome
    };

    struct Counters {
        std::uint64_t goodFrames = 0;
        std::uint64_t badFrames = 0;
        std::uint64_t droppedFragments = 0;
        std::uint64_t ringOverflows = 0;         // delivered messages dropped: ring full
        std::uint64_t unsolicitedOverflows = 0;  // accepted messages dropped: queue full
        std::uint64_t repeatedFrames = 0;        // retransmissions acknowledged, not delivered
    };

    FbusSession();
    FbusSession(const FbusSession&) = delete;
    FbusSession& operator=(const FbusSession&) = delete;
    ~FbusSession() override = default;

    // Trace lines (every frame written and read, retransmissions, what was dropped); none by
    // default, and nothing is formatted then.
    void setTrace(Trace trace);

    // ---- the port's life

    // The port is up: receiving starts afresh, no exchange and no unsolicited message is left, no
    // restart is pending, and the filters accept nothing. replyTimeoutSeconds is 0..10.
    void open(int replyTimeoutSeconds);
    // The port goes down: the acknowledgement state returns to Idle, a running exchange is
    // forgotten, and the first-exchange flag is cleared for good.
    void close();
    // The device went away: waits end now, later exchanges fail at once, and the indication
    // window hears of it.
    void deviceGone(TimePoint now);
    bool isOpen() const { return m_open; }
    bool deviceLost() const { return m_deviceLost; }

    // ---- bytes and time

    // Bytes read from the port by now.
    void receive(std::span<const std::uint8_t> bytes, TimePoint now);
    // Runs what is due by now: a rewrite after an acknowledgement wait, the end of a reply wait.
    void advance(TimePoint now);
    // When advance() next has something to do; nothing when only bytes, writes or a new exchange
    // can change anything.
    std::optional<TimePoint> nextDeadline() const;
    // The next piece to write, or nothing; it stays next until written() reports it.
    std::optional<Output> output() const;
    bool hasOutput() const { return m_nextSegment < m_segments.size(); }
    // The piece output() gave has been written (ok) or could not be.
    void written(bool ok, TimePoint now);
    // Indications produced since the last call, oldest first, into out (cleared first).
    void takeIndications(std::vector<Indication>& out);

    // ---- exchanges, one at a time

    // "UU", the handshake (its outcome is not looked at: it shows in what follows) and the
    // identification request, whose reply's text finishExchange() gives.
    void startIdentification();
    // Sends message fragment by fragment and waits for the reply: the first message received when
    // expected is null (never the restart indication), otherwise the first whose type and leading
    // payload bytes equal expected's. A pending restart gets its handshake first. False, with the
    // failure in status, when the exchange cannot start.
    bool startSend(const FbusMessage* message, const FbusMessage* expected, FbusStatus& status);
    // The handshake alone, when a restart is pending (cleared then); false when none is.
    bool startRestartHandshake();
    // Ends the waits of the running exchange now, as the link is closing: an acknowledgement wait
    // ends as unacknowledged once its frame has been written, a reply wait as unanswered.
    void cancel(TimePoint now);
    Phase phase() const { return m_phase; }
    // The exchange is over and all it wrote is out.
    bool exchangeOver() const { return m_phase == Phase::Done && !hasOutput(); }
    // The outcome of the exchange that is over: true with the reply (when one is wanted) or the
    // identification text in status, false with the failure in status. The session is then ready
    // for the next exchange.
    bool finishExchange(FbusMessage* reply, FbusStatus& status);

    // ---- what the unit sent on its own

    bool restartPending() const { return m_restartPending; }
    // Takes the oldest unsolicited message (into message, when given); false when there is none.
    bool takeUnsolicited(FbusMessage* message);
    // -1 accept every message, 0 accept none, 1 add pattern, 2 remove pattern.
    bool setFilter(int operation, const FbusMessage* pattern, FbusStatus& status);

    // ---- state, for the port and for tests

    AckState ackState() const { return m_ack; }
    // Writes of the frame awaiting acknowledgement so far.
    int frameWrites() const { return m_writes; }
    bool firstExchange() const { return m_firstExchange; }
    const Counters& counters() const { return m_counters; }

    // The pattern of the answer a request waits for: the restart indication for a reset request
    // (84 0D 36: the unit restarts instead of answering), nothing for any other request.
    static const FbusMessage* replyPattern(const FbusMessage& request);
    static bool matches(const FbusMessage& pattern, std::uint8_t type,
                        std::span<const std::uint8_t> payload);

private:
    enum class Kind { Identification, Send, Handshake };
    struct Segment {
        std::size_t end = 0;  // in m_out
        bool dataFrame = false;
    };

    // Receiving.
    void frameReceived(const ReceivedFrame& frame) override;
    void badFrame(std::span<const std::uint8_t> raw) override;
    void acknowledgement(const ReceivedFrame& frame);
    void deliver(const FbusFrameBuffer& message);

    // Sending.
    void queue(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
               bool dataFrame);
    void sendHandshake();
    void sendFragment();
    void sendFrame(std::span<const std::uint8_t> frame);
    void writeFrame();
    void checkAck(TimePoint now);
    void frameDone(bool acknowledged, TimePoint now);
    void beginMessage();
    void beginReply(TimePoint now);
    void takeReply();
    void checkReply(TimePoint now);
    void finish(FbusCode result);
    void startExchange(Kind kind);

    void trace(std::string_view what, std::span<const std::uint8_t> bytes = {}) const;
    static void fail(FbusStatus& status, FbusCode code, long a = 0, long b = 0);

    Trace m_trace;
    bool m_open = false;
    bool m_deviceLost = false;
    int m_replyTimeout = 0;       // s
    SequenceCounter m_sequence;   // sending side
    bool m_firstExchange = true;  // cleared by the first identification and by close

    // The running exchange.
    Phase m_phase = Phase::Idle;
    Kind m_kind = Kind::Send;
    bool m_restartChecked = false;  // a pending restart was looked at before the message
    bool m_cancelled = false;
    FbusMessage m_request;
    FbusMessage m_expected;
    bool m_hasExpected = false;
    std::size_t m_fragment = 0;
    std::size_t m_fragments = 0;
    TimePoint m_replyDeadline{};
    FbusCode m_result = FbusCode::None;
    FbusMessage m_reply;

    // The acknowledgement wait of the data frame last sent.
    AckState m_ack = AckState::Idle;
    std::array<std::uint8_t, kMaxSentFrame> m_lastSent{};
    std::size_t m_lastSentLength = 0;
    int m_writes = 0;
    bool m_writePending = false;  // queued, its outcome not yet reported
    bool m_lastWriteOk = true;
    TimePoint m_ackDeadline{};

    // Output: pieces in order, their bytes back to back.
    std::vector<std::uint8_t> m_out;
    std::vector<Segment> m_segments;
    std::size_t m_nextSegment = 0;

    // Receiving.
    TimePoint m_now{};  // of the bytes being parsed
    FbusParser m_parser{*this};
    FbusReassembler m_reassembler;
    // The last data frame received, to recognise the unit's retransmission of a frame whose
    // acknowledgement it missed.
    std::array<std::uint8_t, kHeaderSize + kMaxReceivedBody> m_lastReceived{};
    std::size_t m_lastReceivedLength = 0;
    TimePoint m_lastReceivedAt{};
    std::array<FbusFrameBuffer, kRingSlots> m_ring;
    std::size_t m_ringHead = 0;  // oldest entry
    std::size_t m_ringCount = 0;
    bool m_restartPending = false;
    std::array<std::optional<FbusMessage>, kFilterSlots> m_filters;
    int m_filterCount = 0;  // -1 accept all, 0 none, n patterns
    std::array<FbusMessage, kUnsolicitedSlots> m_unsolicited;
    std::size_t m_unsolicitedCount = 0;
    std::vector<Indication> m_indications;
    Counters m_counters;
};

}  // namespace orvento::link
