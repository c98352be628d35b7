/*
 * Implements the unit's end of the FBUS exchange as a state machine fed entirely from outside.
 * Received bytes go to the parser, which calls back frameReceived or badFrame. Acknowledgements
 * advance the frame in flight, while data frames are acknowledged, deduplicated, reassembled and
 * passed to message. message answers identification itself and otherwise consults faults, the
 * replay and then the model. Answers wait in a queue with a ready time; pump moves one at a time
 * into m_current, startFragment encodes each fragment, and writeFrame outputs it with a deadline
 * that advance uses to rewrite or abandon it. While a reboot is pending nothing is parsed or sent.
 */
#include "UnitLink.h"

#include <algorithm>

#include "core/Hex.h"

namespace orvento::sim {

namespace {

using namespace link;

// The bytes a received frame's faults are matched against: its type, then its payload bytes
// (behind the message prefix on a first fragment, without the trailer).
Bytes matchBytes(const ReceivedFrame& frame) {
    // Fault rules are matched on the message type followed by its payload, stripped of the
    // computer's prefix on a first fragment and of the trailing bytes, so a rule written against
    // message bytes fires on the frame that carries them.
    Bytes out{frame.type()};
    auto body =
        frame.data.size() >= kTrailerSize ? frame.data.first(frame.data.size() - 2) : frame.data;
    if ((frame.sequence() & kSeqFirst) && body.size() >= kPrefixSize)
        body = body.subspan(kPrefixSize);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

constexpr std::uint8_t kRestarted = 0x01;  // first payload byte of the restart indication
constexpr std::array<std::uint8_t, 2> kIdentPrefix = {0x00, 0x03};

}  // namespace

UnitLink::UnitLink(UnitModel& model, FaultInjector& faults, Options options)
    : m_model(model), m_faults(faults), m_options(std::move(options)) {
    // Clamped to kMaxIdText characters so the identification reply stays bounded.
    if (m_options.idText.size() > kMaxIdText) m_options.idText.resize(kMaxIdText);
}

void UnitLink::trace(std::string_view what, std::span<const std::uint8_t> bytes) const {
    if (m_trace) m_trace(core::withHex(what, bytes));
}

const FaultRule* UnitLink::fires(FaultKind kind, std::span<const std::uint8_t> message) {
    // A rule that fires is counted and traced before the caller acts on it.
    const FaultRule* rule = m_faults.fire(kind, message);
    if (rule == nullptr) return nullptr;
    ++m_counters.faults;
    trace("fault " + rule->text + " on", message);
    return rule;
}

std::chrono::microseconds UnitLink::lineTime(std::size_t bytes) const {
    if (m_options.lineRate == 0) return {};
    // Ten bits per byte on the line: at 9600 baud, 20 bytes take 20 * 10 * 1,000,000 / 9600 =
    // 20833 microseconds; with no rate set, time on the line is zero.
    return std::chrono::microseconds(bytes * 10u * 1'000'000u / m_options.lineRate);
}

Bytes UnitLink::takeOutput() {
    // Swapping hands over the buffer and leaves m_output empty for the next round.
    Bytes out;
    out.swap(m_output);
    return out;
}

// ---------------------------------------------------------------- time

void UnitLink::receive(std::span<const std::uint8_t> bytes, TimePoint now) {
    m_now = now;
    // A reboot that has run its course ends before the bytes are looked at; bytes arriving while
    // still booting are dropped unparsed.
    finishBootIfDue();
    if (booting()) {
        trace("rebooting, ignored", bytes);
        return;
    }
    m_parser.feed(bytes);
    advance(now);
}

void UnitLink::advance(TimePoint now) {
    m_now = now;
    finishBootIfDue();
    // Each write gets its own deadline; with the default of three writes, the message is dropped
    // at the deadline after the third.
    if (m_current && m_now >= m_current->ackDeadline) {
        if (m_current->writes < m_options.frameWrites) {
            trace("no acknowledgement, writing again");
            ++m_counters.retransmissions;
            writeFrame();
        } else {
            trace("no acknowledgement after every write, message abandoned",
                  m_current->outgoing.message);
            ++m_counters.abandoned;
            m_current.reset();
        }
    }
    pump();
}

std::optional<UnitLink::TimePoint> UnitLink::nextDeadline() const {
    // A pending reboot comes first because nothing else runs until it ends; next comes the frame
    // awaiting acknowledgement, and only then the first queued answer's ready time, which may
    // already be past.
    if (m_bootUntil) return m_bootUntil;
    if (m_current) return m_current->ackDeadline;
    if (!m_queue.empty()) return m_queue.front().readyAt;
    return std::nullopt;
}

void UnitLink::restart(TimePoint now) {
    m_now = now;
    startBoot(now);
}

void UnitLink::linkLost() {
    trace("link lost");
    // The model is told just as when the computer opens the link; partial fragments, the
    // retransmission record and everything queued or in flight are dropped.
    m_model.linkOpened();
    m_reassembler.reset();
    m_lastFrame.clear();
    clearSending();
}

void UnitLink::startBoot(TimePoint now) {
    trace("reset: rebooting");
    m_restartWhenSent = false;
    m_bootUntil = now + m_options.bootTime;
    // Queued answers and the frame in flight are discarded, and a pending restart-after-answers is
    // cancelled because the reboot is already under way.
    clearSending();
}

void UnitLink::finishBootIfDue() {
    if (!m_bootUntil || m_now < *m_bootUntil) return;
    m_bootUntil.reset();
    m_model.boot();
    // Clearing parser, reassembler and last frame means the restarted unit keeps nothing it saw
    // before.
    m_parser.reset();
    m_reassembler.reset();
    m_lastFrame.clear();
    trace("restarted");
    // The restart indication starts the unit's frame numbering afresh.
    queue(Bytes{kTypeHandshake, kRestarted}, m_now, kSeqReset);
}

// ---------------------------------------------------------------- receiving

void UnitLink::badFrame(std::span<const std::uint8_t> raw) {
    ++m_counters.badFrames;
    trace("rx bad checksum", raw);
}

void UnitLink::frameReceived(const ReceivedFrame& frame) {
    ++m_counters.framesReceived;
    trace(frame.type() == kTypeAck ? "rx ack" : "rx frame", frame.raw);
    if (frame.type() == kTypeAck)
        acknowledgement(frame);
    else
        dataFrame(frame);
}

void UnitLink::acknowledgement(const ReceivedFrame& frame) {
    // An acknowledgement with nothing in flight is ignored.
    if (!m_current) return;
    const auto sent = std::span(m_current->frame).first(m_current->frameLength);
    // The sequence byte is the last data byte of the frame written; only its number bits are
    // compared, and the acknowledgement must run the opposite way between the same two addresses
    // and name the same type.
    const std::uint8_t sentSequence = sent[kHeaderSize + sent[5] - 1];
    const bool matches = frame.dest() == sent[2] && frame.src() == sent[1] &&
                         frame.data.size() >= 2 && frame.data[0] == sent[3] &&
                         (frame.data[1] & kSeqNumberMask) == (sentSequence & kSeqNumberMask);
    if (!matches) return;
    // Each acknowledged fragment starts the next; after the last one the message is done and pump
    // may send the next queued answer.
    if (++m_current->fragment < m_current->fragments) {
        startFragment();
        return;
    }
    m_current.reset();
    pump();
}

void UnitLink::dataFrame(const ReceivedFrame& frame) {
    if (frame.dest() != kAddrUnit || frame.src() != kAddrComputer) {
        trace("frame not from the computer to this unit, ignored");
        return;
    }
    const Bytes faultKey = matchBytes(frame);
    // A dropped frame is neither acknowledged nor taken, as if it never arrived.
    if (fires(FaultKind::DropFrame, faultKey)) return;
    // The acknowledgement goes out before the duplicate check below, so a retransmitted frame is
    // acknowledged again, which is what ends the computer's retries.
    if ((frame.sequence() & kSeqNoAck) == 0 && !fires(FaultKind::DropAck, faultKey)) {
        const auto ack = encodeAck(frame.dest(), frame.src(), frame.type(), frame.sequence());
        trace("tx ack", ack);
        m_output.insert(m_output.end(), ack.begin(), ack.end());
    }
    // A frame equal to the last one taken is its retransmission: the acknowledgement got lost.
    // Every new frame differs from the one before in its sequence number.
    if (std::equal(frame.raw.begin(), frame.raw.end(), m_lastFrame.begin(), m_lastFrame.end())) {
        ++m_counters.repeatedFrames;
        trace("repeated frame, already taken");
        return;
    }
    m_lastFrame.assign(frame.raw.begin(), frame.raw.end());
    // The reassembler returns a joined message only once its last fragment is in; until then
    // nothing more happens.
    if (const FbusFrameBuffer* joined = m_reassembler.add(frame)) {
        const auto payload = joined->payload();
        Bytes received{joined->type()};
        received.insert(received.end(), payload.begin(), payload.end());
        message(received);
    }
}

void UnitLink::message(std::span<const std::uint8_t> request) {
    trace("rx message", request);
    const std::uint8_t type = request[0];
    const auto payload = request.subspan(1);

    if (type == kTypeHandshake) {
        // The computer opened the link anew: answers meant for the old one have nobody to go to.
        trace("link opened by the computer");
        m_model.linkOpened();
        clearSending();
        return;
    }
    if (type == kTypeIdentRequest) {
        // The four-iterator compare is false when the payload is shorter than two bytes, so a
        // short request is ignored.
        if (!std::equal(kIdentPrefix.begin(), kIdentPrefix.end(), payload.begin(),
                        payload.begin() + std::min<std::ptrdiff_t>(
                                              2, static_cast<std::ptrdiff_t>(payload.size())))) {
            trace("identification request not understood, ignored");
            return;
        }
        Bytes reply{kTypeIdentReply, kIdentPrefix[0], kIdentPrefix[1]};
        reply.insert(reply.end(), m_options.idText.begin(), m_options.idText.end());
        // The identification text ends with a zero byte.
        reply.push_back(0);
        answer(request, {std::move(reply)});
        return;
    }
    // These types are replies and are never answered.
    if (type == kTypeAck || type == kTypeIdentReply) return;

    // A unit message: faults may stand in for the model.
    if (fires(FaultKind::Reject, request)) {
        answer(request, {UnitModel::rejection(request)});
        return;
    }
    // A non-empty status answer built with a placeholder status marks this as an item request, and
    // only then may a Status fault replace the answer with the rule's value; image results are
    // tested the same way below.
    if (!UnitModel::itemStatusAnswer(request, 0x01).empty()) {
        if (const FaultRule* rule = fires(FaultKind::Status, request)) {
            answer(request,
                   {UnitModel::itemStatusAnswer(request, static_cast<std::uint8_t>(rule->value))});
            return;
        }
    }
    if (const Bytes result = SoftwareImages::resultAnswer(request, 0); !result.empty()) {
        if (const FaultRule* rule = fires(FaultKind::Status, request)) {
            answer(request, {SoftwareImages::resultAnswer(
                                request, static_cast<std::uint16_t>(rule->value))});
            return;
        }
    }
    // The replay stands in for the model only where it has an answer; requests it does not know
    // fall through to the model.
    if (m_replay != nullptr) {
        if (auto recorded = m_replay->answer(request)) {
            trace("answered from the recording");
            answer(request, std::move(*recorded));
            return;
        }
        trace("not in the recording: the unit model answers");
    }
    UnitModel::Reply reply = m_model.handle(request);
    // A reset reboots at once, dropping everything queued, while restartAfterAnswers waits until
    // pump finds every answer sent or given up.
    if (reply.restart) startBoot(m_now);
    m_restartWhenSent = m_restartWhenSent || reply.restartAfterAnswers;
    answer(request, std::move(reply.answers));
}

void UnitLink::answer(std::span<const std::uint8_t> request, std::vector<Bytes> answers) {
    if (answers.empty()) return;
    // Faults apply in order: withholding drops every answer, truncation cuts each to the rule's
    // length, and a delay shifts the ready time so pump holds them until then.
    if (fires(FaultKind::Withhold, request)) return;
    if (const FaultRule* cut = fires(FaultKind::Truncate, request))
        for (Bytes& a : answers)
            a.resize(std::min<std::size_t>(a.size(), cut->value));
    TimePoint readyAt = m_now;
    if (const FaultRule* delay = fires(FaultKind::Delay, request))
        readyAt += std::chrono::milliseconds(delay->value);
    for (Bytes& a : answers)
        queue(std::move(a), readyAt);
    pump();
}

// ---------------------------------------------------------------- sending

void UnitLink::queue(Bytes message, TimePoint readyAt, std::uint8_t sequenceFlags) {
    trace("tx message", message);
    m_queue.push_back({std::move(message), readyAt, sequenceFlags});
}

void UnitLink::clearSending() {
    m_queue.clear();
    m_current.reset();
}

void UnitLink::pump() {
    // An activation's answer is out (acknowledged or given up): the unit restarts on its new image.
    if (m_restartWhenSent && !m_bootUntil && !m_current && m_queue.empty()) {
        m_restartWhenSent = false;
        startBoot(m_now);
        return;
    }
    // startFragment normally sets m_current, ending the loop after one message; only when it drops
    // an overlong message does the loop go on to the next.
    while (!m_bootUntil && !m_current && !m_queue.empty() && m_queue.front().readyAt <= m_now) {
        Transmission t;
        t.outgoing = std::move(m_queue.front());
        m_queue.pop_front();
        // Fragments are counted over the payload alone, without the type byte.
        t.fragments = fragmentCount(t.outgoing.message.size() - 1);
        m_current = std::move(t);
        startFragment();
    }
}

void UnitLink::startFragment() {
    Transmission& t = *m_current;
    const auto payload = std::span(t.outgoing.message).subspan(1);
    std::array<std::uint8_t, kMaxSentFrame> data{};
    const std::size_t n =
        fragmentData(payload, t.fragment, t.outgoing.sequenceFlags, kUnitPrefix, data);
    // fragmentData returns zero when the message cannot be split into frames; the message is then
    // dropped and pump moves on.
    if (n == 0) {
        trace("message too long to send, dropped", t.outgoing.message);
        m_current.reset();
        return;
    }
    // The sequence byte is the fragment's last data byte; the counter gives it the unit's next
    // number, starting from the byte fragmentData produced.
    data[n - 1] = m_sequence.next(data[n - 1]);
    t.frameLength = encodeFrame(kAddrComputer, kAddrUnit, t.outgoing.message[0],
                                std::span(data).first(n), t.frame);
    // The write count restarts for each fragment, so each fragment gets the full number of writes.
    t.writes = 0;
    writeFrame();
}

void UnitLink::writeFrame() {
    Transmission& t = *m_current;
    const auto frame = std::span(t.frame).first(t.frameLength);
    const auto& message = t.outgoing.message;
    if (fires(FaultKind::Noise, message)) {
        // Noise goes into the output ahead of the frame.
        const std::size_t count = 1 + m_faults.below(8);
        Bytes noise;
        for (std::size_t i = 0; i < count; ++i) {
            // Never the frame identifier: noise that opened a frame would swallow the real one's
            // header, which no receiver can recover from but by retransmission.
            auto b = static_cast<std::uint8_t>(m_faults.below(255));
            noise.push_back(b >= kFrameId ? static_cast<std::uint8_t>(b + 1) : b);
        }
        trace("tx noise", noise);
        m_output.insert(m_output.end(), noise.begin(), noise.end());
    }
    Bytes written(frame.begin(), frame.end());
    if (fires(FaultKind::Corrupt, message)) {
        // A byte after the header: the frame keeps its length and fails its checksum.
        const std::size_t at =
            kHeaderSize + m_faults.below(static_cast<std::uint32_t>(frame.size() - kHeaderSize));
        // Never into a frame identifier, which would open a frame inside this one.
        std::uint8_t changed = written[at];
        // The loop runs at least once, since changed starts equal to the original; XOR with a
        // non-zero value changes the byte, and a result equal to the frame identifier is tried
        // again.
        while (changed == written[at] || changed == kFrameId)
            changed = static_cast<std::uint8_t>(written[at] ^ (1 + m_faults.below(255)));
        written[at] = changed;
    }
    trace("tx frame", written);
    m_output.insert(m_output.end(), written.begin(), written.end());
    ++t.writes;
    ++m_counters.framesSent;
    // The deadline leaves ackWait after the frame and its acknowledgement have crossed the line;
    // with no line rate it is just ackWait.
    t.ackDeadline = m_now + m_options.ackWait + lineTime(frame.size() + kAckFrameSize);
}

}  // namespace orvento::sim
