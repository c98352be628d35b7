/*
 * Exercises the link session's sending, acknowledgement, reply and receive logic without a real
 * port, against a virtual clock that moves only when a test moves it. The Rig stands in for the
 * port: after each call into the session it drains the session's output pieces, records them with
 * the current time, reports each write's outcome back through written(), and collects indications.
 * Most tests build a table of cases and run each on a fresh Rig, so no state carries over between
 * cases. A typical exchange is open, startSend, acknowledge, then a unit frame or a clock move,
 * and finally finishExchange for the result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Hex.h"
#include "link/FbusSession.h"

namespace orvento::link {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using TimePoint = FbusSession::TimePoint;
using Phase = FbusSession::Phase;
using Indication = FbusSession::Indication;

// Dereferences the parse result unchecked, so every hex literal passed in the tests must parse.
Bytes hex(const char* text) {
    return *core::parseHex(text);
}

FbusMessage message(std::uint8_t type, const Bytes& payload) {
    FbusMessage m;
    m.assign(type, payload);
    return m;
}

// Renders a message as type, colon, payload, e.g. "84:09 18"; an empty payload leaves just the
// type and colon, as in "D0:".
std::string describe(const FbusMessage& m) {
    return core::toHex(std::array{m.type}) + ":" + core::toHex(m.bytes());
}

// A session, the port's part around it and the unit's end of the line, on a virtual clock that
// moves only when the test moves it.
class Rig {
public:
    // One recorded write: the bytes as written (preamble included), whether the session marked it
    // a data frame, and the virtual time it went out.
    struct Write {
        Bytes bytes;
        bool dataFrame = false;
        TimePoint at;
    };

    FbusSession session;
    // The clock starts well past its zero point and changes only through at(), so every recorded
    // time is exact and comparable.
    TimePoint now = TimePoint{} + 100h;
    // Outcomes of the data-frame writes to come, in turn; writes succeed once it is empty.
    std::deque<bool> writeOutcomes;
    // Every piece written, in order; dataFrames(), acks() and dataFrameTimes() are all filtered
    // views of this list.
    std::vector<Write> writes;
    // Indications gathered after each flush, in the order the session gave them.
    std::vector<Indication> indications;

    // The session is open (without identification) and waits for the request's acknowledgement.
    void openAndSend(int replyTimeout = 2, const FbusMessage* expected = nullptr,
                     const FbusMessage& request = message(0x84, hex("09 17"))) {
        // The reply timeout is passed to open() in seconds; the ReplyWait cases trace 2 to 2000 ms
        // and 0 to no wait at all.
        session.open(replyTimeout);
        send(request, expected);
    }
    // Fails the test if the session refuses the request, then writes the first frame at once so
    // the acknowledgement wait starts at the current time.
    void send(const FbusMessage& request, const FbusMessage* expected = nullptr) {
        FbusStatus status;
        ASSERT_TRUE(session.startSend(&request, expected, status)) << status.text;
        flush();
    }

    // What the port does: writes every piece the session gives, now.
    void flush() {
        // Each piece is reported as written at the same virtual instant, so a session that hands
        // out a follow-up piece in response to written() is drained in the same call.
        while (const auto piece = session.output()) {
            bool ok = true;
            // Outcomes are consumed only by data frames; preambles and acknowledgements always
            // succeed, so a case's outcome list lines up with its data-frame writes.
            if (piece->dataFrame && !writeOutcomes.empty()) {
                ok = writeOutcomes.front();
                writeOutcomes.pop_front();
            }
            writes.push_back(
                {Bytes(piece->bytes.begin(), piece->bytes.end()), piece->dataFrame, now});
            session.written(ok, now);
        }
        // Indications are read only after all output is written, matching the session's rule that
        // an answer counts once its acknowledgement is out.
        std::vector<Indication> more;
        session.takeIndications(more);
        indications.insert(indications.end(), more.begin(), more.end());
    }
    // Moving the clock lets the session act on expired waits (rewrites, timeouts) and writes
    // whatever that produces at the new time.
    void at(TimePoint t) {
        now = t;
        session.advance(now);
        flush();
    }
    void receive(const Bytes& bytes) {
        session.receive(bytes, now);
        flush();
    }

    // A message from the unit in one frame, numbered by the unit's own counter.
    Bytes unitFrame(std::uint8_t type, const Bytes& payload, std::uint8_t dest = kAddrComputer) {
        // The payload is wrapped as 01 00, payload, 1, sequence byte; the sequence byte is always
        // last, which ackOfLastFrame relies on to find it.
        Bytes data = {0x01, 0x00};
        data.insert(data.end(), payload.begin(), payload.end());
        data.push_back(1);
        // Each call takes the next number from the unit's own counter, so two calls with the same
        // payload give two distinct frames, not a repeat.
        data.push_back(m_unitSequence.next(kSeqFirst));
        std::array<std::uint8_t, 300> out{};
        const std::size_t n = encodeFrame(dest, kAddrUnit, type, data, out);
        return Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
    }
    void unitSends(std::uint8_t type, const Bytes& payload) { receive(unitFrame(type, payload)); }

    // The data frames written, without their preamble, and the acknowledgements written.
    std::vector<Bytes> dataFrames() const {
        // Skipping two bytes drops the preamble, so index 3 is the message type and index 5 the
        // data length, as the tests read them.
        std::vector<Bytes> out;
        for (const auto& w : writes)
            if (w.dataFrame) out.emplace_back(w.bytes.begin() + 2, w.bytes.end());
        return out;
    }
    std::vector<Bytes> acks() const {
        // Acknowledgements are told apart from preambles only by size, since neither is a data
        // frame.
        std::vector<Bytes> out;
        for (const auto& w : writes)
            if (!w.dataFrame && w.bytes.size() == kAckFrameSize) out.push_back(w.bytes);
        return out;
    }
    std::vector<TimePoint> dataFrameTimes() const {
        std::vector<TimePoint> out;
        for (const auto& w : writes)
            if (w.dataFrame) out.push_back(w.at);
        return out;
    }
    // The unit's acknowledgement of the data frame written last.
    Bytes ackOfLastFrame() const {
        // Index 5 is read as the data length, so kHeaderSize + f[5] - 1 is the last data byte, the
        // sequence byte; f[1] and f[2] are passed in the same order as encodeFrame's destination
        // and source, leaving any swap to encodeAck.
        const Bytes f = dataFrames().back();
        const auto ack = encodeAck(f[1], f[2], f[3], f[kHeaderSize + f[5] - 1]);
        return Bytes(ack.begin(), ack.end());
    }
    // Answers whichever frame was written last, so after a rewrite it matches every copy, since
    // all copies carry the same bytes.
    void acknowledge() { receive(ackOfLastFrame()); }

    // ok reports whether finishExchange succeeded; the returned status carries the error code and
    // text the tests compare.
    FbusStatus finish(bool& ok, FbusMessage* reply = nullptr) {
        FbusStatus status;
        ok = session.finishExchange(reply, status);
        return status;
    }
    std::string unsolicited() {
        // Drains the unsolicited queue completely, each message followed by "|", so a second call
        // right after returns an empty string.
        std::string out;
        FbusMessage m;
        while (session.takeUnsolicited(&m))
            out += describe(m) + "|";
        return out;
    }

private:
    // Numbers the unit's frames independently of the session's own counter.
    SequenceCounter m_unitSequence;
};

// ---------------------------------------------------------------- opening

TEST(FbusSessionTest, IdentificationWritesPreambleHandshakeAndRequestThenGivesTheText) {
    // Identification writes a lone preamble as a non-data piece, then the handshake; the
    // identification request follows only once the handshake is acknowledged.
    Rig r;
    r.session.open(2);
    r.session.startIdentification();
    r.flush();
    ASSERT_EQ(r.writes.size(), 2u);
    EXPECT_EQ(core::toHex(r.writes[0].bytes), "55 55");
    EXPECT_FALSE(r.writes[0].dataFrame);
    EXPECT_EQ(core::toHex(r.writes[1].bytes), "55 55 1E 00 10 D0 00 03 04 01 60 00 6A D2");
    EXPECT_TRUE(r.writes[1].dataFrame);

    // Acknowledging the handshake releases the identification request.
    r.acknowledge();
    // The first exchange restarts the numbering: sequence byte 0x60, number 0.
    EXPECT_EQ(core::toHex(r.dataFrames().back()).substr(0, 41),
              "1E 00 10 D1 00 07 00 01 00 03 00 01 60 00");
    r.acknowledge();
    EXPECT_EQ(r.session.phase(), Phase::Reply);
    r.unitSends(kTypeIdentReply, hex("00 03 4C 4D 55 20 31 00 58"));
    ASSERT_TRUE(r.session.exchangeOver());
    bool ok = false;
    const FbusStatus status = r.finish(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(status.lastError, 0u);
    EXPECT_EQ(status.text, "LMU 1");  // up to its NUL
    EXPECT_FALSE(r.session.firstExchange());

    // Later frames are numbered on: 1, first fragment only.
    r.send(message(0x84, hex("09 17")));
    // The request is read back from the written bytes, so the check covers what actually went out
    // on the line.
    const Bytes request = r.dataFrames().back();
    EXPECT_EQ(request[kHeaderSize + request[5] - 1], 0x41);
}

TEST(FbusSessionTest, AnUnacknowledgedHandshakeStillLetsTheIdentificationGoOut) {
    // The handshake gets three writes 300 ms apart (at 0, 300 and 600 ms); when the third wait
    // runs out at 900 ms the identification request goes out as the fourth data frame and waits
    // for its own acknowledgement.
    Rig r;
    r.session.open(2);
    r.session.startIdentification();
    r.flush();
    const TimePoint start = r.now;
    r.at(start + 300ms);
    r.at(start + 600ms);
    r.at(start + 900ms);
    const auto frames = r.dataFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2][3], kTypeHandshake);
    EXPECT_EQ(frames[3][3], kTypeIdentRequest);
    EXPECT_EQ(r.session.phase(), Phase::Frames);
}

// ---------------------------------------------------------------- acknowledgement wait

TEST(FbusSessionTest, AcknowledgementWaitAndRewrites) {
    // One data-frame write: whether the port reports it written, and after how long the unit
    // acknowledges, counted from that write.
    struct WriteStep {
        bool ok;
        std::optional<std::chrono::milliseconds> ackAfter;  // none: the wait runs out
    };
    struct Case {
        const char* name;
        std::vector<WriteStep> steps;
        bool sent;  // acknowledged: the reply wait began
        AckState state;
    };
    const auto none = std::nullopt;
    // Each write waits 300 ms and there are at most three writes. For "an earlier write
    // acknowledged late", the first write at 0 ms goes unanswered, the second at 300 ms fails, and
    // an acknowledgement at 400 ms still matches the same bytes and ends the wait. Whether the
    // outcome is NoAck or WriteError depends only on the last write.
    const Case cases[] = {
        {"acknowledged after the first write", {{true, 0ms}}, true, AckState::Idle},
        {"acknowledged just before the wait ends", {{true, 299ms}}, true, AckState::Idle},
        {"the second write acknowledged", {{true, none}, {true, 5ms}}, true, AckState::Idle},
        {"acknowledged in the last wait",
         {{true, none}, {true, none}, {true, 299ms}},
         true,
         AckState::Idle},
        {"never acknowledged", {{true, none}, {true, none}, {true, none}}, false, AckState::NoAck},
        {"every write fails",
         {{false, none}, {false, none}, {false, none}},
         false,
         AckState::WriteError},
        {"a failed write is written again", {{false, none}, {true, 10ms}}, true, AckState::Idle},
        {"an earlier write acknowledged late, after a failed write",
         {{true, none}, {false, 100ms}},
         true,
         AckState::Idle},
        {"the last write fails",
         {{true, none}, {true, none}, {false, none}},
         false,
         AckState::WriteError},
        {"unacknowledged after a failed first write",
         {{false, none}, {true, none}, {true, none}},
         false,
         AckState::NoAck},
    };
    // Outcomes are queued before sending so that the very first write already uses them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        for (const auto& s : c.steps)
            r.writeOutcomes.push_back(s.ok);
        r.openAndSend();
        const TimePoint start = r.now;
        // The step loop stops at the first acknowledged write; steps without an acknowledgement
        // move the clock to the wait's end, which triggers the next write or ends the exchange.
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            ASSERT_EQ(r.dataFrames().size(), i + 1);
            EXPECT_EQ(r.session.frameWrites(), static_cast<int>(i) + 1);
            const TimePoint written = r.now;
            // The deadline is measured from each write, even a failed one, so failures do not
            // speed up the rewrites.
            ASSERT_EQ(r.session.nextDeadline(), written + 300ms);
            if (c.steps[i].ackAfter) {
                r.at(written + *c.steps[i].ackAfter);
                r.acknowledge();
                break;
            }
            // Stops 1 us short of the deadline to show that a rewrite waits for the whole 300 ms.
            r.at(written + 300ms - 1us);
            EXPECT_EQ(r.dataFrames().size(), i + 1) << "written again before the wait passed";
            r.at(written + 300ms);
        }
        EXPECT_EQ(r.session.ackState(), c.state);
        const auto frames = r.dataFrames();
        ASSERT_EQ(frames.size(), c.steps.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i], frames[0]) << "write " << i;  // the stored bytes, unchanged
            // Write i goes out at start + 300 ms times i: 0, 300 and 600 ms for three writes.
            EXPECT_EQ(r.dataFrameTimes()[i], start + 300ms * static_cast<int>(i)) << "write " << i;
        }
        if (c.sent) {
            EXPECT_EQ(r.session.phase(), Phase::Reply);
            continue;
        }
        // Three unacknowledged or failed writes end at 900 ms, three waits of 300 ms each.
        ASSERT_TRUE(r.session.exchangeOver());
        EXPECT_EQ(r.now, start + 900ms);
        bool ok = true;
        const FbusStatus status = r.finish(ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(status.code(), FbusCode::SendFailed);
        EXPECT_EQ(status.text, "Communication error: Message send failed");
    }
}

TEST(FbusSessionTest, AnAcknowledgementMustMatchTheFrame) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        bool counts;
    };
    // Each change is made to a correct acknowledgement. Byte 7 holds the sequence number and byte
    // 6 the type, and swapping bytes 1 and 2 reverses the addresses; only the 0x01 change in the
    // sequence number, the type change and the swap stop it counting.
    const Case cases[] = {
        {"the matching acknowledgement", [](Bytes&) {}, true},
        {"another sequence number", [](Bytes& a) { a[7] ^= 0x01; }, false},
        {"another message type", [](Bytes& a) { a[6] = 0x83; }, false},
        {"addresses not swapped", [](Bytes& a) { std::swap(a[1], a[2]); }, false},
        {"only the sequence number counts, not the flags", [](Bytes& a) { a[7] |= 0x40; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.openAndSend();
        Bytes ack = r.ackOfLastFrame();
        c.change(ack);
        // The checksum is recomputed after the change, so a mismatch can only come from the
        // changed field and never from a bad checksum.
        const auto checksum = frameChecksum(std::span(ack).first(ack.size() - 2));
        ack[ack.size() - 2] = checksum[0];
        ack[ack.size() - 1] = checksum[1];
        r.receive(ack);
        EXPECT_EQ(r.session.phase(), c.counts ? Phase::Reply : Phase::Frames);
        EXPECT_EQ(r.session.ackState(), c.counts ? AckState::Idle : AckState::Waiting);
    }
}

TEST(FbusSessionTest, EachFragmentWaitsForItsOwnAcknowledgement) {
    // A 2047-byte payload with varied bytes needs 18 fragments, and each one is written only after
    // the previous one is acknowledged.
    Rig r;
    Bytes payload(2047);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7);
    r.openAndSend(2, nullptr, message(0x84, payload));
    // Before each acknowledgement exactly i frames have gone out and the session is still sending,
    // so no fragment goes out ahead of its turn.
    for (std::size_t i = 1; i <= 18; ++i) {
        ASSERT_EQ(r.dataFrames().size(), i);
        EXPECT_EQ(r.session.phase(), Phase::Frames);
        r.acknowledge();
    }
    EXPECT_EQ(r.dataFrames().size(), 18u);
    EXPECT_EQ(r.dataFrames().back()[5], 43);  // the last carries 41 payload bytes
    EXPECT_EQ(r.session.phase(), Phase::Reply);
}

// ---------------------------------------------------------------- reply wait

TEST(FbusSessionTest, ReplyWait) {
    // A frame the unit sends during the reply wait, timed from the moment the request was
    // acknowledged.
    struct Arrival {
        std::chrono::milliseconds at;  // after the request was acknowledged
        std::uint8_t type;
        Bytes payload;
    };
    struct Case {
        const char* name;
        int timeout;
        std::optional<FbusMessage> expected;
        std::vector<Arrival> arrivals;
        std::optional<std::string> reply;  // none: unanswered
        std::chrono::milliseconds endsAt;
    };
    // A request whose reply pattern, taken from replyPattern, is satisfied by the unit's restart
    // indication; a 0x84 "0D 37" arriving at 10 ms does not end that wait.
    const FbusMessage reset = message(0x84, hex("0D 36 00"));
    std::vector<Arrival> chatter;
    // Six unrelated messages, at 300 ms through 1800 ms, all inside a 2 s wait; it still ends at
    // 2000 ms, so arrivals never push the deadline back.
    for (int i = 1; i <= 6; ++i)
        chatter.push_back({300ms * i, 0x83, hex("00 99")});
    // The timeout is given in seconds and the deadline follows from it: 2 ends at 2000 ms, 1 at
    // 1000 ms, 10 accepts an answer at 9999 ms, and 0 ends at the acknowledgement itself with
    // nothing received.
    const Case cases[] = {
        {"an answer within the reply time",
         2,
         {},
         {{1999ms, 0x84, hex("09 18")}},
         "84:09 18",
         1999ms},
        {"no answer: unanswered when the reply time is up", 2, {}, {}, {}, 2000ms},
        {"unrelated messages do not move the deadline",
         2,
         message(0x84, hex("09 18")),
         chatter,
         {},
         2000ms},
        {"the pattern skips unrelated messages",
         2,
         message(0x84, hex("09 18")),
         {{10ms, 0x83, hex("00 22 00 05")},
          {20ms, 0x84, hex("09 99")},
          {30ms, 0x84, hex("09 18 07")}},
         "84:09 18 07",
         30ms},
        {"without a pattern the first message answers, whatever its type",
         2,
         {},
         {{10ms, 0x83, hex("00 22")}},
         "83:00 22",
         10ms},
        {"a restart indication answers no request without a pattern",
         2,
         {},
         {{10ms, kTypeHandshake, {}}, {20ms, 0x84, hex("09 18")}},
         "84:09 18",
         20ms},
        {"a restart indication alone leaves the request unanswered",
         1,
         {},
         {{10ms, kTypeHandshake, {}}},
         {},
         1000ms},
        {"the restart indication answers a reset",
         2,
         *FbusSession::replyPattern(reset),
         {{10ms, 0x84, hex("0D 37")}, {500ms, kTypeHandshake, {}}},
         "D0:",
         500ms},
        {"a reply timeout of 0 takes only what has come", 0, {}, {}, {}, 0ms},
        {"the longest reply timeout", 10, {}, {{9999ms, 0x84, hex("09 18")}}, "84:09 18", 9999ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        // A case without a pattern passes null, and then the first message that is not a restart
        // indication answers the request.
        r.openAndSend(c.timeout, c.expected ? &*c.expected : nullptr);
        r.acknowledge();
        // Arrival times and the expected end are measured from here, not from when the request was
        // written.
        const TimePoint acknowledged = r.now;
        for (const auto& a : c.arrivals) {
            ASSERT_FALSE(r.session.exchangeOver());
            r.at(acknowledged + a.at);
            r.unitSends(a.type, a.payload);
        }
        const TimePoint end = acknowledged + c.endsAt;
        // An exchange still open after the arrivals must stay open until 1 us before its end and
        // close exactly at the end.
        if (!r.session.exchangeOver()) {
            r.at(end - 1us);
            EXPECT_FALSE(r.session.exchangeOver()) << "over before its time";
            r.at(end);
        }
        ASSERT_TRUE(r.session.exchangeOver());
        EXPECT_EQ(r.now, end);
        FbusMessage reply;
        bool ok = false;
        const FbusStatus status = r.finish(ok, &reply);
        EXPECT_EQ(ok, c.reply.has_value());
        if (c.reply) {
            EXPECT_EQ(describe(reply), *c.reply);
        } else {
            EXPECT_EQ(status.code(), FbusCode::NoResponse);
            EXPECT_EQ(status.text, "Communication error: No response from phone");
        }
    }
}

// What reaches the ring before the request is not its answer; what arrives before the request's
// acknowledgement is.
TEST(FbusSessionTest, TheRingAroundTheRequest) {
    struct Case {
        const char* name;
        bool beforeRequest;
        bool answered;
    };
    const Case cases[] = {
        {"a message before the request", true, false},
        {"an answer before the request's acknowledgement", false, true},
    };
    // Two cases: a message received before the request is kept out of the answer search, while one
    // received after the request was written, even before its acknowledgement, is kept and answers
    // it once the acknowledgement arrives.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        // A one-second reply timeout, though the clock is never moved here.
        r.session.open(1);
        if (c.beforeRequest) r.unitSends(0x84, hex("09 18"));
        r.send(message(0x84, hex("09 17")));
        if (!c.beforeRequest) r.unitSends(0x84, hex("09 18"));
        r.acknowledge();
        EXPECT_EQ(r.session.exchangeOver(), c.answered);
        EXPECT_EQ(r.session.phase(), c.answered ? Phase::Done : Phase::Reply);
    }
}

TEST(FbusSessionTest, TheAnswerIsSeenOnlyOnceItsAcknowledgementIsWritten) {
    // Calls session.receive directly, with no flush, to look at the session between receiving the
    // answer and writing its acknowledgement.
    Rig r;
    r.openAndSend();
    r.acknowledge();
    const Bytes answer = r.unitFrame(0x84, hex("09 18"));
    // The phase is already Done, but exchangeOver stays false while the acknowledgement of the
    // answer is still unwritten.
    r.session.receive(answer, r.now);  // the port has not written anything yet
    EXPECT_EQ(r.session.phase(), Phase::Done);
    EXPECT_FALSE(r.session.exchangeOver());
    const auto piece = r.session.output();
    ASSERT_TRUE(piece.has_value());
    EXPECT_FALSE(piece->dataFrame);
    const auto ack =
        encodeAck(answer[1], answer[2], answer[3], answer[kHeaderSize + answer[5] - 1]);
    EXPECT_EQ(Bytes(piece->bytes.begin(), piece->bytes.end()), Bytes(ack.begin(), ack.end()));
    // Writing the pending acknowledgement is what lets the exchange end.
    r.flush();
    EXPECT_TRUE(r.session.exchangeOver());
}

// ---------------------------------------------------------------- frames from the unit

TEST(FbusSessionTest, RepeatedFramesAreAcknowledgedButDeliveredOnce) {
    struct Case {
        const char* name;
        std::chrono::microseconds gap;
        bool sameFrame;
        std::size_t delivered;
    };
    // A frame is a repeat when the same bytes arrive again less than 1.5 s later: 1500 ms minus 1
    // us is still a repeat, exactly 1500 ms is not.
    const Case cases[] = {
        {"the same frame again at once", 0us, true, 1},
        {"the same frame again just inside 1.5 s", 1500ms - 1us, true, 1},
        {"the same frame again after 1.5 s", 1500ms, true, 2},
        {"the next frame at once", 0us, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.session.open(2);
        FbusStatus status;
        // Operation -1 queues every message to the computer, so each delivery shows up as an
        // indication.
        ASSERT_TRUE(r.session.setFilter(-1, nullptr, status));
        const Bytes first = r.unitFrame(0x83, hex("00 31"));
        r.receive(first);
        r.at(r.now + c.gap);
        r.receive(c.sameFrame ? first : r.unitFrame(0x83, hex("00 31")));
        // Both frames are acknowledged whether repeated or not.
        EXPECT_EQ(r.acks().size(), 2u);
        EXPECT_EQ(r.indications.size(), c.delivered);
        // The counter and the deliveries always add up to two frames.
        EXPECT_EQ(r.session.counters().repeatedFrames, 2 - c.delivered);
    }
}

TEST(FbusSessionTest, FramesThatWantNoAcknowledgementGetNone) {
    // A frame whose sequence byte carries kSeqNoAck is counted as good but causes no write at all.
    Rig r;
    r.session.open(2);
    Bytes data = hex("01 00 00 42 01");
    data.push_back(kSeqFirst | kSeqNoAck | 1);
    std::array<std::uint8_t, 32> out{};
    const std::size_t n = encodeFrame(kAddrComputer, kAddrUnit, 0x83, data, out);
    r.receive(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_TRUE(r.writes.empty());
    EXPECT_EQ(r.session.counters().goodFrames, 1u);
}

TEST(FbusSessionTest, FullRingAndQueueKeepTheirOldestEntries) {
    // Seven unsolicited messages with no exchange under way overflow both the ring and the queue,
    // and the oldest five are kept.
    Rig r;
    r.session.open(2);
    FbusStatus status;
    ASSERT_TRUE(r.session.setFilter(-1, nullptr, status));
    // Payloads 1 to 7 make it possible to see which entries survive.
    for (std::uint8_t i = 1; i <= 7; ++i)
        r.unitSends(0x83, {i});
    const auto& counters = r.session.counters();
    EXPECT_EQ(counters.ringOverflows, 2u);  // nobody waits for an answer: 5 kept, 2 dropped
    EXPECT_EQ(counters.unsolicitedOverflows, 2u);
    ASSERT_EQ(r.indications.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(r.indications[i], (Indication{i + 1, 0x83}));
    EXPECT_EQ(r.unsolicited(), "83:01|83:02|83:03|83:04|83:05|");
    r.unitSends(0x83, {8});
    // Once the queue is emptied there is room again, so message 8 is kept and reported with a
    // length of 1.
    EXPECT_EQ(r.indications.back(), (Indication{1, 0x83}));
    EXPECT_EQ(r.unsolicited(), "83:08|");
}

TEST(FbusSessionTest, FiltersPickTheUnsolicitedMessages) {
    // A filter operation with its optional pattern; the cases use -1 for every message, 0 for
    // none, 1 to add a pattern and 2 to remove one.
    struct Op {
        int operation;
        std::optional<FbusMessage> pattern;
    };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::string queued;
    };
    // Every case receives the same five frames. A pattern matches the type plus the leading
    // payload bytes, so 83:01 matches "01 AA" but not "02 AA". A frame addressed elsewhere and the
    // restart indication are never queued in any case.
    const Case cases[] = {
        {"none, as opened", {}, ""},
        {"every message to the computer", {{-1, {}}}, "83:01 AA|83:02 AA|84:01 AA|"},
        {"a pattern matches type and leading payload bytes",
         {{1, message(0x83, {1})}},
         "83:01 AA|"},
        {"a pattern of a type alone", {{1, message(0x83, {})}}, "83:01 AA|83:02 AA|"},
        {"a removed pattern matches no more",
         {{1, message(0x83, {1})}, {1, message(0x84, {})}, {2, message(0x83, {1})}},
         "84:01 AA|"},
        {"none after every", {{-1, {}}, {0, {}}}, ""},
        {"a pattern after every narrows it", {{-1, {}}, {1, message(0x84, {})}}, "84:01 AA|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.session.open(2);
        for (const auto& op : c.ops) {
            FbusStatus status;
            EXPECT_TRUE(
                r.session.setFilter(op.operation, op.pattern ? &*op.pattern : nullptr, status))
                << status.text;
        }
        r.unitSends(0x83, hex("01 AA"));
        r.unitSends(0x83, hex("02 AA"));
        r.unitSends(0x84, hex("01 AA"));
        r.receive(r.unitFrame(0x83, hex("01 AB"), 0x11));  // to another address
        r.unitSends(kTypeHandshake, {});                   // the restart indication
        EXPECT_EQ(r.unsolicited(), c.queued);
    }
}

// ---------------------------------------------------------------- restarts

TEST(FbusSessionTest, ARestartIndicationLeavesAHandshakeForTheNextSend) {
    // A restart indication from the unit is reported at once and sets a pending flag that the next
    // send consumes.
    Rig r;
    r.session.open(2);
    // The handshake type from the unit is taken as its restart indication.
    r.unitSends(kTypeHandshake, {});
    EXPECT_EQ(r.indications, (std::vector<Indication>{{FbusSession::kRestartIndication, 1}}));
    EXPECT_TRUE(r.session.restartPending());

    // The handshake goes first; its outcome is not looked at: unacknowledged, the request
    // follows all the same.
    r.send(message(0x84, hex("09 17")));
    EXPECT_FALSE(r.session.restartPending());
    ASSERT_EQ(r.dataFrames().size(), 1u);
    EXPECT_EQ(core::toHex(r.dataFrames()[0]), "1E 00 10 D0 00 03 04 01 60 00 6A D2");
    // The handshake's three writes at 0, 300 and 600 ms go unanswered, and at 900 ms the request
    // becomes the fourth data frame.
    const TimePoint start = r.now;
    for (int i = 1; i <= 3; ++i)
        r.at(start + 300ms * i);
    ASSERT_EQ(r.dataFrames().size(), 4u);
    EXPECT_EQ(r.dataFrames()[3][3], 0x84);
    r.acknowledge();
    r.unitSends(0x84, hex("09 18"));
    EXPECT_TRUE(r.session.exchangeOver());
}

TEST(FbusSessionTest, PollsRestartHandshake) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> then;
        bool ok;
        std::chrono::milliseconds endsAt;
    };
    // Three ways the handshake can end: acknowledged at once, after three unanswered 300 ms waits
    // at 900 ms, or at once when the device is lost.
    const Case cases[] = {
        {"acknowledged", [](Rig& r) { r.acknowledge(); }, true, 0ms},
        {"never acknowledged",
         [](Rig& r) {
             for (int i = 1; i <= 3; ++i)
                 r.at(r.now + 300ms);
         },
         false, 900ms},
        {"the device is lost", [](Rig& r) { r.session.deviceGone(r.now); }, false, 0ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.session.open(2);
        // With no restart pending there is no handshake to start, and the call reports that.
        EXPECT_FALSE(r.session.startRestartHandshake()) << "no restart pending";
        r.unitSends(kTypeHandshake, {});
        const TimePoint start = r.now;
        ASSERT_TRUE(r.session.startRestartHandshake());
        EXPECT_FALSE(r.session.restartPending());
        r.flush();
        EXPECT_EQ(r.dataFrames().back()[3], kTypeHandshake);
        // Each case finishes the handshake its own way before the result is checked.
        c.then(r);
        ASSERT_TRUE(r.session.exchangeOver());
        EXPECT_EQ(r.now, start + c.endsAt);
        // ok starts at the opposite of the expected value, so the check shows that finish actually
        // wrote it.
        bool ok = !c.ok;
        const FbusStatus status = r.finish(ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(status.lastError, c.ok ? 0u : 0xE0000041u);
    }
}

// ---------------------------------------------------------------- waits that end at once

TEST(FbusSessionTest, ALostDeviceOrAClosingLinkEndsTheWaitAtOnce) {
    struct Case {
        const char* name;
        bool acknowledged;  // the request's acknowledgement came: the reply wait runs
        bool deviceLost;    // otherwise the link closes
        FbusCode code;
        AckState state;
    };
    const Case cases[] = {
        {"device lost in the acknowledgement wait", false, true, FbusCode::SendFailed,
         AckState::WriteError},
        {"device lost in the reply wait", true, true, FbusCode::NoResponse, AckState::Idle},
        {"closing in the acknowledgement wait", false, false, FbusCode::SendFailed,
         AckState::NoAck},
        {"closing in the reply wait", true, false, FbusCode::NoResponse, AckState::Idle},
    };
    // Both deviceGone and cancel end the wait at once: in the acknowledgement wait the send fails,
    // in the reply wait the request goes unanswered. Only the choice between them decides
    // WriteError or NoAck.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.openAndSend();
        if (c.acknowledged) r.acknowledge();
        // The case flag picks between losing the device and closing the link.
        if (c.deviceLost)
            r.session.deviceGone(r.now);
        else
            r.session.cancel(r.now);
        r.flush();
        ASSERT_TRUE(r.session.exchangeOver());
        EXPECT_EQ(r.dataFrames().size(), 1u);
        EXPECT_EQ(r.session.ackState(), c.state);
        bool ok = true;
        EXPECT_EQ(r.finish(ok).code(), c.code);
        // Only a lost device produces an indication; closing produces none.
        EXPECT_EQ(r.indications.size(), c.deviceLost ? 1u : 0u);
        if (c.deviceLost) {
            EXPECT_EQ(r.indications[0], (Indication{FbusSession::kDeviceLostIndication, 0}));
        }
    }
}

TEST(FbusSessionTest, AfterTheDeviceIsLostSendsFailWithoutWriting) {
    // The lost-device state persists across sends until the session is opened again.
    Rig r;
    r.session.open(2);
    r.session.deviceGone(r.now);
    EXPECT_TRUE(r.session.deviceLost());
    const auto request = message(0x84, hex("09 17"));
    FbusStatus status;
    // The refusal comes from startSend itself, and nothing reaches the port.
    EXPECT_FALSE(r.session.startSend(&request, nullptr, status));
    EXPECT_EQ(status.code(), FbusCode::SendFailed);
    r.flush();
    EXPECT_TRUE(r.writes.empty());
    r.session.open(2);  // a new port
    EXPECT_FALSE(r.session.deviceLost());
}

TEST(FbusSessionTest, ClosingDuringTheOpeningHandshakeWritesTheRequestOnceThenFails) {
    // Closing while the opening handshake waits still lets the identification request go out once,
    // and then the exchange fails.
    Rig r;
    r.session.open(2);
    r.session.startIdentification();
    r.flush();
    // Cancelling during the handshake's wait releases the request at once instead of after the
    // remaining rewrites.
    r.session.cancel(r.now);
    r.flush();
    ASSERT_TRUE(r.session.exchangeOver());
    const auto frames = r.dataFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1][3], kTypeIdentRequest);
    bool ok = true;
    EXPECT_EQ(r.finish(ok).code(), FbusCode::SendFailed);
    // A failed identification leaves the first-exchange flag set, unlike the successful one.
    EXPECT_TRUE(r.session.firstExchange());
}

}  // namespace
}  // namespace orvento::link
