/*
 * Runs the FBUS protocol for one port with no threads or I/O of its own. The caller passes read
 * bytes to receive() and the time to advance(), writes each piece output() gives, reports it with
 * written(), and sleeps until nextDeadline(). An exchange (identification, send or restart
 * handshake) begins with a start call and moves through the Handshake, Frames and Reply phases by
 * way of checkAck, frameDone and takeReply. It is collected with finishExchange once it is Done.
 * Incoming bytes pass the parser to frameReceived, which queues acknowledgements, drops repeats
 * and hands joined messages to deliver. From there they fill the reply ring, the filtered
 * unsolicited queue and the indication list that takeIndications empties.
 */
#include "link/FbusSession.h"

#include <algorithm>

#include "core/Hex.h"
#include "link/UnitProtocol.h"

namespace orvento::link {

namespace {

bool isRestartIndication(const FbusFrameBuffer& message) {
    // A handshake-type message whose first data byte is 1. takeReply skips it while no reply
    // pattern is set, and deliver never puts it in the unsolicited queue.
    return message.type() == kTypeHandshake && message.firstDataByte() == 0x01;
}

constexpr std::array<std::uint8_t, 3> kIdentRequest = {0x00, 0x03, 0x00};
constexpr std::array<std::uint8_t, 2> kIdentReplyStart = {0x00, 0x03};

}  // namespace

FbusSession::FbusSession() {
    // Room for the usual output, so that writing allocates nothing once running.
    m_out.reserve(1024);
    m_segments.reserve(32);
    m_indications.reserve(2 * kUnsolicitedSlots);
}

void FbusSession::setTrace(Trace trace) {
    m_trace = std::move(trace);
    // The parser's lines go through this session's sink, so setting or clearing the trace here
    // covers both.
    if (m_trace)
        m_parser.setTrace([this](std::string_view line) { m_trace(line); });
    else
        m_parser.setTrace({});
}

void FbusSession::trace(std::string_view what, std::span<const std::uint8_t> bytes) const {
    if (m_trace) m_trace(core::withHex(what, bytes));
}

void FbusSession::fail(FbusStatus& status, FbusCode code, long a, long b) {
    // Both the numeric error and the text come from the one code; a and b are passed on to the
    // text.
    status.lastError = fbusLastError(code);
    status.text = fbusErrorText(code, a, b);
}

// ---------------------------------------------------------------- the port's life

void FbusSession::open(int replyTimeoutSeconds) {
    // Resets everything a previous port left behind: the exchange, pending output, a half-parsed
    // frame or half-joined message, the ring, the unsolicited queue, a pending restart and all
    // filters, so filtering starts at 0 (accept none).
    m_open = true;
    m_deviceLost = false;
    // A negative timeout becomes 0, which ends a reply wait at its first check unless the answer
    // is already in the ring.
    m_replyTimeout = std::clamp(replyTimeoutSeconds, 0, kMaxReplyTimeout);
    m_phase = Phase::Idle;
    m_ack = AckState::Idle;
    m_writePending = false;
    m_out.clear();
    m_segments.clear();
    m_nextSegment = 0;
    m_parser.reset();
    m_reassembler.reset();
    m_lastReceivedLength = 0;
    m_ringCount = 0;
    m_unsolicitedCount = 0;
    m_restartPending = false;
    m_filters.fill(std::nullopt);
    m_filterCount = 0;
}

void FbusSession::close() {
    // Only link and exchange state is dropped; queues and filters stay until the next open, but
    // takeUnsolicited and setFilter refuse while closed. With m_writePending cleared, a written()
    // report that comes after close leaves everything alone.
    m_open = false;
    m_ack = AckState::Idle;
    m_phase = Phase::Idle;
    m_writePending = false;
    m_firstExchange = false;
}

void FbusSession::deviceGone(TimePoint now) {
    trace("device lost");
    m_deviceLost = true;
    m_indications.push_back({kDeviceLostIndication, 0});
    // Both checks run so a waiting exchange ends now. An acknowledgement wait becomes a write
    // error (at the write's report if one is still pending) and a reply wait ends with NoResponse.
    checkAck(now);
    checkReply(now);
}

// ---------------------------------------------------------------- bytes and time

void FbusSession::receive(std::span<const std::uint8_t> bytes, TimePoint now) {
    // frameReceived and acknowledgement use this time for repeat detection and the acknowledgement
    // check.
    m_now = now;
    trace("read ", bytes);
    m_parser.feed(bytes);
    advance(now);
}

void FbusSession::advance(TimePoint now) {
    checkAck(now);
    checkReply(now);
}

std::optional<FbusSession::TimePoint> FbusSession::nextDeadline() const {
    // The acknowledgement deadline is only set by written(), so it counts only once the latest
    // write has been reported; until then the caller waits for that report. Idle and Done have no
    // deadline.
    if ((m_phase == Phase::Handshake || m_phase == Phase::Frames) && m_ack == AckState::Waiting &&
        !m_writePending)
        return m_ackDeadline;
    if (m_phase == Phase::Reply) return m_replyDeadline;
    return std::nullopt;
}

std::optional<FbusSession::Output> FbusSession::output() const {
    if (!hasOutput()) return std::nullopt;
    // Segments store end offsets into m_out. With a 10-byte acknowledgement followed by a preamble
    // and frame ending at 40, the first output is bytes 0 to 10 and the next 10 to 40.
    const std::size_t begin = m_nextSegment == 0 ? 0 : m_segments[m_nextSegment - 1].end;
    const Segment& segment = m_segments[m_nextSegment];
    return Output{std::span(m_out).subspan(begin, segment.end - begin), segment.dataFrame};
}

void FbusSession::written(bool ok, TimePoint now) {
    if (!hasOutput()) return;
    const bool dataFrame = m_segments[m_nextSegment].dataFrame;
    // Once every segment is written the buffers are emptied and kept for reuse.
    if (++m_nextSegment == m_segments.size()) {
        m_out.clear();
        m_segments.clear();
        m_nextSegment = 0;
    }
    // Acknowledgements and the lone preamble take no part in the exchange.
    if (!dataFrame) return;
    if (!ok) trace("write failed");
    // Cleared by close or open, so the report belongs to no running exchange.
    if (!m_writePending) return;  // its exchange is gone
    m_writePending = false;
    ++m_writes;
    m_lastWriteOk = ok;
    // The wait counts from the report, not from queueing. checkAck finishes the frame at once if
    // the acknowledgement already came while the write was pending.
    m_ackDeadline = now + kAckWait;
    checkAck(now);
}

void FbusSession::takeIndications(std::vector<Indication>& out) {
    out.clear();
    // After the swap the caller holds the indications, and the session keeps the caller's emptied
    // buffer.
    out.swap(m_indications);
}

void FbusSession::queue(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                        bool dataFrame) {
    m_out.insert(m_out.end(), first.begin(), first.end());
    m_out.insert(m_out.end(), second.begin(), second.end());
    // Both spans make one segment, so a preamble and its frame are given out as one piece.
    m_segments.push_back({m_out.size(), dataFrame});
}

// ---------------------------------------------------------------- exchanges

void FbusSession::startExchange(Kind kind) {
    // Clears what the last exchange left; the caller sets the phase.
    m_kind = kind;
    m_restartChecked = false;
    m_cancelled = false;
    m_hasExpected = false;
    m_result = FbusCode::None;
}

void FbusSession::startIdentification() {
    startExchange(Kind::Identification);
    m_request.assign(kTypeIdentRequest, kIdentRequest);
    m_expected.assign(kTypeIdentReply, kIdentReplyStart);
    m_hasExpected = true;
    trace("write", kPreamble);
    // A preamble goes out alone first, then the handshake frame with its own preamble.
    // Identification continues in beginMessage whether or not the handshake was acknowledged.
    queue(kPreamble, {}, false);
    m_phase = Phase::Handshake;
    sendHandshake();
}

bool FbusSession::startSend(const FbusMessage* message, const FbusMessage* expected,
                            FbusStatus& status) {
    if (!m_open) {
        fail(status, FbusCode::NotInitialised);
        return false;
    }
    if (m_deviceLost) {
        fail(status, FbusCode::SendFailed);
        return false;
    }
    if (message == nullptr) {
        fail(status, FbusCode::NullPointer);
        return false;
    }
    // A length equal to kMaxPayload is already refused; an expected pattern is bounded the same
    // way.
    if (message->length >= kMaxPayload ||
        (expected != nullptr && expected->length >= kMaxPayload)) {
        fail(status, FbusCode::MessageTooLong, static_cast<long>(kMaxPayload));
        return false;
    }
    startExchange(Kind::Send);
    m_request = *message;
    // When expected is null, m_expected keeps the previous pattern, and only m_hasExpected says
    // that none applies.
    if (expected != nullptr) m_expected = *expected;
    m_hasExpected = expected != nullptr;
    beginMessage();
    return true;
}

bool FbusSession::startRestartHandshake() {
    // Runs only when deliver saw a restart indication that no exchange has handled yet; otherwise
    // beginMessage handles it first.
    if (!m_open || !m_restartPending) return false;
    m_restartPending = false;
    trace("unit restarted, handshaking again");
    startExchange(Kind::Handshake);
    m_phase = Phase::Handshake;
    sendHandshake();
    return true;
}

void FbusSession::cancel(TimePoint now) {
    // Takes effect through the checks: a reply wait ends with NoResponse and an acknowledgement
    // wait as NoAck or WriteError, at the write's report if one is still pending.
    m_cancelled = true;
    checkAck(now);
    checkReply(now);
}

bool FbusSession::finishExchange(FbusMessage* reply, FbusStatus& status) {
    // Called before the exchange is Done, it reports InvalidParameter and leaves the exchange
    // running.
    if (m_phase != Phase::Done) {
        fail(status, FbusCode::InvalidParameter);
        return false;
    }
    m_phase = Phase::Idle;
    if (m_result != FbusCode::None) {
        fail(status, m_result);
        return false;
    }
    status.lastError = 0;
    if (m_kind == Kind::Identification) {
        // The text follows the two leading bytes; it ends at its NUL and fits the caller's buffer.
        const auto text = m_reply.bytes().subspan(std::min<std::size_t>(2, m_reply.length));
        const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
        status.text = fbusBoundedText(std::string(text.begin(), end));
        // Only a successful identification clears m_firstExchange, so until then every fragment
        // carries the reset flag.
        m_firstExchange = false;
    } else if (m_kind == Kind::Send && reply != nullptr) {
        *reply = m_reply;
    }
    return true;
}

void FbusSession::finish(FbusCode result) {
    m_phase = Phase::Done;
    m_result = result;
}

void FbusSession::beginMessage() {
    if (!m_open) {
        finish(FbusCode::NotInitialised);
        return;
    }
    if (m_deviceLost) {
        finish(FbusCode::SendFailed);
        return;
    }
    // A restart announced while another exchange ran: the unit gets its handshake first.
    if (!m_restartChecked) {
        // Checked once per exchange: after the handshake frame is done, frameDone calls here again
        // and the message itself goes out.
        m_restartChecked = true;
        if (m_restartPending) {
            m_restartPending = false;
            m_phase = Phase::Handshake;
            sendHandshake();
            return;
        }
    }
    // Messages that reached the ring before the request are forgotten. Those arriving while its
    // fragments are acknowledged stay for beginReply.
    m_ringCount = 0;  // whatever came before the request is not its answer
    m_fragments = fragmentCount(m_request.length);
    m_fragment = 0;
    m_phase = Phase::Frames;
    sendFragment();
}

void FbusSession::sendHandshake() {
    // Advances the sequence counter with the first and reset flags; kHandshakeFrame itself is sent
    // unchanged.
    m_sequence.next(kSeqFirst | kSeqReset);  // the fixed frame carries sequence number 0
    sendFrame(kHandshakeFrame);
}

void FbusSession::sendFragment() {
    const std::uint8_t flags = m_firstExchange ? kSeqReset : 0;
    std::array<std::uint8_t, kMaxSentFrame> data{};
    const std::size_t n = fragmentData(m_request.bytes(), m_fragment, flags, kComputerPrefix, data);
    std::array<std::uint8_t, kMaxSentFrame> frame{};
    // fragmentData leaves the flags in the last data byte; m_sequence.next turns it into the
    // sequence byte before the frame is encoded from the computer to the unit with the request's
    // type.
    const std::size_t length = n == 0 ? 0
                                      : (data[n - 1] = m_sequence.next(data[n - 1]),
                                         encodeFrame(kAddrUnit, kAddrComputer, m_request.type,
                                                     std::span(data).first(n), frame));
    if (length == 0) {  // cannot happen for a payload below kMaxPayload
        finish(FbusCode::SendFailed);
        return;
    }
    sendFrame(std::span(frame).first(length));
}

void FbusSession::sendFrame(std::span<const std::uint8_t> frame) {
    // The copy serves rewrites and acknowledgement matching. m_writes counts from zero for each
    // new frame.
    std::copy(frame.begin(), frame.end(), m_lastSent.begin());
    m_lastSentLength = frame.size();
    m_ack = AckState::Waiting;
    m_writes = 0;
    writeFrame();
}

void FbusSession::writeFrame() {
    const auto frame = std::span(m_lastSent).first(m_lastSentLength);
    trace("write", frame);
    // Every write, first or repeated, is preceded by the preamble.
    queue(kPreamble, frame, true);
    m_writePending = true;
}

// The acknowledgement wait, once the frame's latest write has been reported: over when the frame
// is acknowledged, the device is lost or the link closes; otherwise, when the wait after a write
// has passed, the frame is written again, up to kFrameWrites writes. The last write's outcome
// tells a missing acknowledgement (NoAck) from a failed write (WriteError).
void FbusSession::checkAck(TimePoint now) {
    // Nothing is decided until the latest write is reported, because the deadline and
    // m_lastWriteOk come from that report. If kFrameWrites were 3, the frame would be written up
    // to three times, each kAckWait after the previous report, and the wait would end kAckWait
    // after the third report.
    if ((m_phase != Phase::Handshake && m_phase != Phase::Frames) || m_writePending) return;
    if (m_ack == AckState::Waiting) {
        if (m_deviceLost) {
            m_ack = AckState::WriteError;
        } else if (m_cancelled || (now >= m_ackDeadline && m_writes >= kFrameWrites)) {
            m_ack = m_lastWriteOk ? AckState::NoAck : AckState::WriteError;
        } else if (now >= m_ackDeadline) {
            trace(m_lastWriteOk ? "no acknowledgement, writing again" : "writing again");
            writeFrame();
            return;
        } else {
            return;
        }
    }
    // Idle means the acknowledgement came; NoAck and WriteError both count as unacknowledged.
    frameDone(m_ack == AckState::Idle, now);
}

void FbusSession::frameDone(bool acknowledged, TimePoint now) {
    if (m_phase == Phase::Handshake) {
        if (m_kind == Kind::Handshake) {
            finish(acknowledged ? FbusCode::None : FbusCode::ResetTimedOut);
            return;
        }
        // A handshake's failure does not end an identification or send; its message still follows.
        beginMessage();  // the handshake's outcome shows in the exchange that follows
        return;
    }
    if (!acknowledged) {
        // One unacknowledged fragment fails the whole send, and later fragments are never written.
        finish(FbusCode::SendFailed);
        return;
    }
    if (++m_fragment < m_fragments) {
        sendFragment();
        return;
    }
    beginReply(now);
}

void FbusSession::beginReply(TimePoint now) {
    // One fixed deadline for the whole wait, however many unrelated messages arrive meanwhile.
    m_phase = Phase::Reply;
    // With a timeout of 0 the deadline is now, so checkReply ends the wait at once unless
    // takeReply already found the answer in the ring.
    m_replyDeadline = now + std::chrono::seconds(m_replyTimeout);
    takeReply();
    checkReply(now);
}

void FbusSession::takeReply() {
    if (m_phase != Phase::Reply) return;
    // Entries are consumed whether they match or not, so a non-matching message is gone from the
    // ring; deliver has already queued it as unsolicited if the filters accepted it.
    while (m_ringCount > 0) {
        const FbusFrameBuffer& entry = m_ring[m_ringHead];
        m_ringHead = (m_ringHead + 1) % kRingSlots;
        --m_ringCount;
        // The unit's restart indication answers nothing unless asked for (a reset): the request
        // it interrupted is answered within the reply time, or fails.
        if (!m_hasExpected && isRestartIndication(entry)) continue;
        if (!m_hasExpected || matches(m_expected, entry.type(), entry.payload())) {
            m_reply = entry.toMessage();
            finish(FbusCode::None);
            return;
        }
    }
}

void FbusSession::checkReply(TimePoint now) {
    if (m_phase != Phase::Reply) return;
    if (m_cancelled || m_deviceLost || now >= m_replyDeadline) finish(FbusCode::NoResponse);
}

const FbusMessage* FbusSession::replyPattern(const FbusMessage& request) {
    static const FbusMessage kRestart = [] {
        FbusMessage m;
        m.assign(kTypeHandshake, std::span<const std::uint8_t>{});
        return m;
    }();
    const auto p = request.bytes();
    // A parameter message whose first two payload bytes name the reset object and the reset
    // operation. kRestart has no payload, so matches compares no bytes and any handshake-type
    // message answers it.
    const bool reset = request.type == kParameterMessage && p.size() >= 2 && p[0] == kResetObject &&
                       p[1] == requestOperation(UnitOp::Reset);
    return reset ? &kRestart : nullptr;
}

bool FbusSession::matches(const FbusMessage& pattern, std::uint8_t type,
                          std::span<const std::uint8_t> payload) {
    if (pattern.type != type) return false;
    // A pattern of length 0 matches every message of its type. At most kPatternCompareBytes
    // leading bytes are compared, and a shorter payload fails.
    const std::size_t n = std::min<std::size_t>(pattern.length, kPatternCompareBytes);
    return payload.size() >= n &&
           std::equal(pattern.payload.begin(),
                      pattern.payload.begin() + static_cast<std::ptrdiff_t>(n), payload.begin());
}

// ---------------------------------------------------------------- unsolicited messages

bool FbusSession::takeUnsolicited(FbusMessage* message) {
    if (!m_open || m_unsolicitedCount == 0) return false;
    if (message != nullptr) *message = m_unsolicited[0];
    // The queue keeps arrival order at the front of the array: taking shifts the rest down and
    // clears the freed slot. A null message just discards the oldest.
    std::move(m_unsolicited.begin() + 1,
              m_unsolicited.begin() + static_cast<std::ptrdiff_t>(m_unsolicitedCount),
              m_unsolicited.begin());
    --m_unsolicitedCount;
    m_unsolicited[m_unsolicitedCount] = FbusMessage{};
    return true;
}

bool FbusSession::setFilter(int operation, const FbusMessage* pattern, FbusStatus& status) {
    if (!m_open) {
        fail(status, FbusCode::NotInitialised);
        return false;
    }
    switch (operation) {
        case -1:
        case 0:
            m_filters.fill(std::nullopt);
            // m_filterCount becomes -1 (every message is queued) or 0 (none); a positive value
            // counts stored patterns.
            m_filterCount = operation;
            return true;
        case 1: {
            if (pattern == nullptr) break;
            // Adding after accept-all switches to pattern matching, starting with this pattern. An
            // equal pattern added twice takes two slots.
            if (m_filterCount < 0) m_filterCount = 0;
            const auto slot = std::find(m_filters.begin(), m_filters.end(), std::nullopt);
            if (slot == m_filters.end()) {
                fail(status, FbusCode::TooManyFilters);
                return false;
            }
            *slot = *pattern;
            ++m_filterCount;
            return true;
        }
        case 2: {
            if (pattern == nullptr) break;
            // Removal needs the same type, length and payload, and only the first equal pattern is
            // removed.
            const auto slot = std::find_if(m_filters.begin(), m_filters.end(), [&](const auto& f) {
                return f && f->type == pattern->type && f->length == pattern->length &&
                       std::equal(f->payload.begin(), f->payload.begin() + f->length,
                                  pattern->payload.begin());
            });
            if (m_filterCount <= 0 || slot == m_filters.end()) {
                fail(status, FbusCode::FilterNotFound);
                return false;
            }
            *slot = std::nullopt;
            --m_filterCount;
            return true;
        }
        default:
            fail(status, FbusCode::InvalidParameter);
            return false;
    }
    // Add or remove was called without a pattern.
    fail(status, FbusCode::NullPointer);
    return false;
}

// ---------------------------------------------------------------- receiving

void FbusSession::badFrame(std::span<const std::uint8_t> raw) {
    (void)raw;  // the parser traces it
    ++m_counters.badFrames;
}

void FbusSession::frameReceived(const ReceivedFrame& frame) {
    ++m_counters.goodFrames;
    if (frame.type() == kTypeAck) {
        acknowledgement(frame);
        return;
    }
    // Every frame without the no-acknowledgement flag is acknowledged, a repeated copy too, before
    // any other check.
    if ((frame.sequence() & kSeqNoAck) == 0) {
        const auto ack = encodeAck(frame.dest(), frame.src(), frame.type(), frame.sequence());
        trace("write", ack);
        queue(ack, {}, false);
    }
    // The sender writes a frame again when our acknowledgement came late or got lost: acknowledged
    // once more above, it must not be delivered twice (a second copy of an answer would be taken
    // as the answer to the next request).
    const bool repeated = frame.raw.size() == m_lastReceivedLength &&
                          std::equal(frame.raw.begin(), frame.raw.end(), m_lastReceived.begin()) &&
                          m_now - m_lastReceivedAt < kRepeatWindow;
    // The stored copy and time are refreshed even for a repeat, so a third copy is measured from
    // the second.
    std::copy(frame.raw.begin(), frame.raw.end(), m_lastReceived.begin());
    m_lastReceivedLength = frame.raw.size();
    m_lastReceivedAt = m_now;
    if (repeated) {
        trace("repeated frame, not delivered again");
        ++m_counters.repeatedFrames;
        return;
    }
    const FbusFrameBuffer* message = m_reassembler.add(frame);
    // Copied from the reassembler so that the session's counters show it.
    m_counters.droppedFragments = m_reassembler.droppedFragments();
    if (message != nullptr) deliver(*message);
}

void FbusSession::acknowledgement(const ReceivedFrame& frame) {
    // Only an acknowledgement that is awaited counts. A sent frame shorter than a header plus one
    // byte leaves nothing to compare.
    if (m_ack != AckState::Waiting || m_lastSentLength < kHeaderSize + 1) return;
    const std::size_t sentData = m_lastSent[5];
    // The sequence byte is the last data byte of the sent frame: with a low length byte of 4 it is
    // byte 6 + 4 - 1 = 9.
    const std::uint8_t sentSequence = m_lastSent[kHeaderSize + sentData - 1];
    // The acknowledgement travels the other way (its destination is our source), names the sent
    // type and carries the same sequence number; flag bits outside kSeqNumberMask are ignored.
    if (frame.dest() == m_lastSent[2] && frame.src() == m_lastSent[1] && frame.data.size() >= 2 &&
        frame.data[0] == m_lastSent[3] &&
        (frame.data[1] & kSeqNumberMask) == (sentSequence & kSeqNumberMask)) {
        m_ack = AckState::Idle;
        // If the write is still unreported, checkAck returns here and written() completes the
        // frame.
        checkAck(m_now);
    }
}

void FbusSession::deliver(const FbusFrameBuffer& message) {
    // A full ring keeps its unread entries: the newest message is dropped.
    if (m_ringCount == kRingSlots) {
        ++m_counters.ringOverflows;
        trace("receive ring full, message dropped");
    } else {
        m_ring[(m_ringHead + m_ringCount) % kRingSlots] = message;
        ++m_ringCount;
    }

    if (isRestartIndication(message)) {
        // Marked for the next exchange's handshake and announced with lParam 1.
        m_restartPending = true;
        m_indications.push_back({kRestartIndication, 1});
    } else if (message.dest() == kAddrComputer && m_filterCount != 0) {
        const auto payload = message.payload();
        const bool accepted = m_filterCount < 0 ||
                              std::any_of(m_filters.begin(), m_filters.end(), [&](const auto& f) {
                                  return f && matches(*f, message.type(), payload);
                              });
        if (accepted && m_unsolicitedCount == kUnsolicitedSlots) {
            ++m_counters.unsolicitedOverflows;
            trace("unsolicited queue full, message dropped");
        } else if (accepted) {
            m_unsolicited[m_unsolicitedCount++] = message.toMessage();
            // wParam is the queue length after adding, lParam the message type.
            m_indications.push_back({m_unsolicitedCount, message.type()});
        }
    }
    // An exchange waiting in Reply may be answered by this message.
    takeReply();
}

}  // namespace orvento::link
