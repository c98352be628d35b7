// The unit's side of the link under a virtual clock: the test plays the computer, frame by frame.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "UnitLink.h"
#include "core/Hex.h"
#include "link/FbusParser.h"

namespace orvento::sim {
namespace {

using namespace std::chrono_literals;
using namespace link;

Bytes hex(std::string_view text) {
    return core::parseHex(text).value();
}

// The computer's end: numbers and frames its messages as the link library does, and parses what
// the unit writes.
class Computer final : private FbusParserSink {
public:
    // The frames of one message, each preceded by "UU" as the computer writes them.
    std::vector<Bytes> frames(std::uint8_t type, const Bytes& payload, std::uint8_t flags = 0) {
        std::vector<Bytes> out;
        for (std::size_t i = 0; i < fragmentCount(payload.size()); ++i) {
            std::array<std::uint8_t, kMaxSentFrame> data{};
            const std::size_t n = fragmentData(payload, i, flags, kComputerPrefix, data);
            data[n - 1] = m_sequence.next(data[n - 1]);
            std::array<std::uint8_t, kMaxSentFrame> frame{};
            const std::size_t length =
                encodeFrame(kAddrUnit, kAddrComputer, type, std::span(data).first(n), frame);
            Bytes bytes(kPreamble.begin(), kPreamble.end());
            bytes.insert(bytes.end(), frame.begin(), frame.begin() + static_cast<long>(length));
            out.push_back(bytes);
        }
        return out;
    }

    void read(std::span<const std::uint8_t> bytes) {
        raw.insert(raw.end(), bytes.begin(), bytes.end());
        m_parser.feed(bytes);
    }
    std::uint64_t badFrames() const { return m_parser.badFrames(); }
    std::uint64_t droppedBytes() const { return m_parser.droppedBytes(); }

    std::vector<Bytes> acks;
    std::vector<Bytes> dataFrames;
    std::vector<Bytes> messages;     // joined: type, then payload
    std::vector<Bytes> pendingAcks;  // acknowledgements the computer owes the unit
    Bytes raw;

private:
    void frameReceived(const ReceivedFrame& frame) override {
        const Bytes bytes(frame.raw.begin(), frame.raw.end());
        if (frame.type() == kTypeAck) {
            acks.push_back(bytes);
            return;
        }
        dataFrames.push_back(bytes);
        const auto ack = encodeAck(frame.dest(), frame.src(), frame.type(), frame.sequence());
        pendingAcks.emplace_back(ack.begin(), ack.end());
        if (const FbusFrameBuffer* joined = m_reassembler.add(frame)) {
            Bytes m{joined->type()};
            m.insert(m.end(), joined->payload().begin(), joined->payload().end());
            messages.push_back(m);
        }
    }

    FbusParser m_parser{*this};
    FbusReassembler m_reassembler;
    SequenceCounter m_sequence;
};

class UnitLinkTest : public ::testing::Test {
protected:
    void make(std::string_view faultList = "", UnitLink::Options options = {}) {
        std::string error;
        faults = std::make_unique<FaultInjector>(*FaultPlan::parse(faultList, error), 3);
        ASSERT_TRUE(error.empty()) << error;
        link = std::make_unique<UnitLink>(model, *faults, options);
    }
    void SetUp() override { make(); }

    // Hands the unit's output to the computer; with autoAck the computer acknowledges every data
    // frame at once, as the real link's reader thread does.
    void pump() {
        for (;;) {
            const Bytes out = link->takeOutput();
            if (out.empty()) break;
            computer->read(out);
            if (!autoAck) continue;
            for (const Bytes& ack : std::exchange(computer->pendingAcks, {}))
                link->receive(ack, now);
        }
    }
    void feed(const Bytes& bytes) {
        link->receive(bytes, now);
        pump();
    }
    // Sends a whole message from the computer, every fragment.
    void send(std::uint8_t type, const Bytes& payload, std::uint8_t flags = 0) {
        for (const Bytes& f : computer->frames(type, payload, flags))
            feed(f);
    }
    void send(std::string_view message) {
        const Bytes m = hex(message);
        send(m[0], Bytes(m.begin() + 1, m.end()));
    }
    void after(std::chrono::milliseconds d) {
        now += d;
        link->advance(now);
        pump();
    }
    void ackAll() {
        for (const Bytes& ack : std::exchange(computer->pendingAcks, {}))
            link->receive(ack, now);
        pump();
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Bytes& m : computer->messages)
            out.push_back(core::toHex(m));
        return out;
    }

    UnitModel model;
    std::unique_ptr<FaultInjector> faults;
    std::unique_ptr<UnitLink> link;
    std::unique_ptr<Computer> computer = std::make_unique<Computer>();
    bool autoAck = true;
    UnitLink::TimePoint now = UnitLink::TimePoint{} + 1h;
};

using Lines = std::vector<std::string>;

TEST_F(UnitLinkTest, HandshakeIsAcknowledgedAndNotAnswered) {
    Bytes bytes(kPreamble.begin(), kPreamble.end());
    bytes.insert(bytes.end(), kHandshakeFrame.begin(), kHandshakeFrame.end());
    feed(bytes);
    EXPECT_EQ(core::toHex(computer->raw), "1E 10 00 7F 00 02 D0 00 CE 6D");
    EXPECT_TRUE(computer->dataFrames.empty());
    EXPECT_TRUE(link->idle());
}

TEST_F(UnitLinkTest, IdentificationIsAnsweredWithTheText) {
    make("", {.idText = "LMU-T 2"});
    send(kTypeIdentRequest, {0x00, 0x03, 0x00}, kSeqReset);
    ASSERT_EQ(computer->acks.size(), 1u);
    EXPECT_EQ(core::toHex(computer->acks[0]), core::toHex(encodeAck(0x00, 0x10, 0xD1, 0x60)));
    EXPECT_EQ(messages(), Lines{"D2 00 03 4C 4D 55 2D 54 20 32 00"});
    // From the unit to the computer, the unit's own prefix, a single first fragment numbered 1.
    const Bytes& frame = computer->dataFrames.at(0);
    EXPECT_EQ(core::toHex(Bytes(frame.begin(), frame.begin() + 8)), "1E 10 00 D2 00 0E 01 00");
    EXPECT_EQ(frame[kHeaderSize + frame[5] - 1], 0x41);
    // The unit never writes "UU".
    EXPECT_EQ(core::toHex(computer->raw).find("55 55"), std::string::npos);
}

TEST_F(UnitLinkTest, OneFrameIsInFlightUntilItIsAcknowledged) {
    autoAck = false;
    send("84 09 17 01 00 30 05");
    send("84 07 17 01 00 20 05");
    EXPECT_EQ(computer->dataFrames.size(), 1u);
    ackAll();
    EXPECT_EQ(computer->dataFrames.size(), 2u);
    ackAll();
    EXPECT_EQ(messages(), (Lines{"84 09 18 01 00 30 05 0A 00 56 41 5A 4F 5A 00",
                                 "84 07 18 01 00 20 05 06 00 00 00"}));
    EXPECT_TRUE(link->idle());
}

TEST_F(UnitLinkTest, UnacknowledgedFrameIsWrittenThreeTimesThenAbandoned) {
    autoAck = false;
    send("84 09 17 01 00 30 05");
    ASSERT_EQ(computer->dataFrames.size(), 1u);
    after(299ms);
    EXPECT_EQ(computer->dataFrames.size(), 1u);
    after(1ms);
    EXPECT_EQ(computer->dataFrames.size(), 2u);
    after(300ms);
    ASSERT_EQ(computer->dataFrames.size(), 3u);
    EXPECT_EQ(computer->dataFrames[0], computer->dataFrames[1]);  // the stored bytes, unchanged
    EXPECT_EQ(computer->dataFrames[1], computer->dataFrames[2]);
    after(300ms);
    after(5s);
    EXPECT_EQ(computer->dataFrames.size(), 3u);
    EXPECT_EQ(link->counters().abandoned, 1u);
    EXPECT_TRUE(link->idle());
    // The link goes on: the next answer is sent.
    computer->pendingAcks.clear();
    autoAck = true;
    send("84 05 17 01 00 20 04");
    EXPECT_EQ(computer->dataFrames.size(), 4u);
}

TEST_F(UnitLinkTest, ARetransmittedFrameIsAcknowledgedAgainButTakenOnce) {
    send("83 00 21 03");
    const auto frames = computer->frames(0x84, hex("07 05 20 05 04 01 2C 01 2C"));
    const auto changes = model.changeCount();
    feed(frames[0]);
    feed(frames[0]);  // the computer missed the acknowledgement and wrote it again
    EXPECT_EQ(computer->acks.size(), 3u);
    EXPECT_EQ(messages(), (Lines{"83 00 22 00 01", "84 07 06 20 05 00"}));
    EXPECT_EQ(model.changeCount(), changes + 1);
    EXPECT_EQ(link->counters().repeatedFrames, 1u);
    // The same request sent anew carries the next sequence number: it is taken.
    send("84 07 05 20 05 04 01 2C 01 2C");
    EXPECT_EQ(messages().size(), 3u);
}

TEST_F(UnitLinkTest, FramesNotFromTheComputerToTheUnitAreIgnored) {
    const Bytes payload{0x00, 0x01, 0x09, 0x17, 0x01, 0x00, 0x30, 0x05, 0x01, 0x41};
    for (const auto& [dest, src] : {std::pair{0x05, 0x10}, std::pair{0x00, 0x00}}) {
        std::array<std::uint8_t, kMaxSentFrame> frame{};
        const std::size_t n = encodeFrame(static_cast<std::uint8_t>(dest),
                                          static_cast<std::uint8_t>(src), 0x84, payload, frame);
        feed(Bytes(frame.begin(), frame.begin() + static_cast<long>(n)));
    }
    EXPECT_TRUE(computer->raw.empty());
}

TEST_F(UnitLinkTest, AFrameThatWantsNoAcknowledgementIsTakenUnacknowledged) {
    send(0x84, hex("09 17 01 00 30 05"), kSeqNoAck);
    EXPECT_TRUE(computer->acks.empty());
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(UnitLinkTest, LongAnswersGoInFragmentsEachAcknowledged) {
    const std::string text(300, 'x');
    make("", {.idText = text});
    autoAck = false;
    send(kTypeIdentRequest, {0x00, 0x03, 0x00});
    // 303 payload bytes: three fragments of 118, 118 and 67; one at a time.
    EXPECT_EQ(computer->dataFrames.size(), 1u);
    ackAll();
    EXPECT_EQ(computer->dataFrames.size(), 2u);
    ackAll();
    ASSERT_EQ(computer->dataFrames.size(), 3u);
    ackAll();
    const std::uint8_t remaining[] = {3, 2, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        const Bytes& f = computer->dataFrames[i];
        const std::size_t n = f[5];
        EXPECT_EQ(f[kHeaderSize + n - 2], remaining[i]) << i;
        EXPECT_EQ((f[kHeaderSize + n - 1] & kSeqFirst) != 0, i == 0) << i;
    }
    ASSERT_EQ(computer->messages.size(), 1u);
    Bytes expected{0xD2, 0x00, 0x03};
    // Grown in place: g++ 12 at -O3 falsely warns about the bounds of a reallocating insert.
    expected.reserve(expected.size() + text.size() + 1);
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(0);
    EXPECT_EQ(computer->messages[0], expected);
}

TEST_F(UnitLinkTest, LongRequestsAreJoinedAndAnsweredOnce) {
    send("83 00 21 03");
    // A setup string of 254 characters and its NUL: 261 bytes, three fragments; too long.
    Bytes payload{0x04, 0x05, 0x20, 0x0C, 0xFF};
    payload.reserve(payload.size() + 254 + 1);  // grown in place, as above
    payload.insert(payload.end(), 254, 'a');
    payload.push_back(0);
    send(0x84, payload);
    EXPECT_EQ(computer->acks.size(), 4u);
    EXPECT_EQ(messages(), (Lines{"83 00 22 00 01", "84 04 06 20 0C 04"}));
}

TEST_F(UnitLinkTest, ResetRebootsQuietlyThenAnnouncesTheRestart) {
    make("", {.bootTime = 300ms});
    send("83 00 21 03");
    send("84 07 12 00 01");
    send("84 07 05 20 05 04 01 2C 01 2C");
    const auto acksBefore = computer->acks.size();
    const auto messagesBefore = computer->messages.size();
    send("84 0D 36 00");
    EXPECT_EQ(computer->acks.size(), acksBefore + 1);  // acknowledged, never answered
    EXPECT_TRUE(link->booting());
    after(100ms);
    send("84 09 17 01 00 30 05");  // a rebooting unit hears nothing
    EXPECT_EQ(computer->acks.size(), acksBefore + 1);
    after(199ms);
    EXPECT_EQ(computer->messages.size(), messagesBefore);
    after(1ms);
    EXPECT_FALSE(link->booting());
    ASSERT_EQ(computer->messages.size(), messagesBefore + 1);
    EXPECT_EQ(core::toHex(computer->messages.back()), "D0 01");
    // Its frame: the unit's prefix, so the first data byte is 0x01; counter restarted at 0.
    EXPECT_EQ(core::toHex(computer->dataFrames.back()),
              "1E 10 00 D0 00 05 01 00 01 01 60 00 7E C4");
    EXPECT_EQ(model.mode(), kDefaultPowerUpMode);
    EXPECT_FALSE(model.transactionOpen());
    // Numbering runs on from the restart.
    send("83 00 21 00");
    const Bytes& next = computer->dataFrames.back();
    EXPECT_EQ(next[kHeaderSize + next[5] - 1], 0x41);
}

TEST_F(UnitLinkTest, ANewLinkForgetsStagedWritesAndUnsentAnswers) {
    make("delay=800");
    send("83 00 21 03");
    after(800ms);
    send("84 07 12 00 01");
    after(800ms);
    send("84 07 05 20 05 04 01 2C 01 2C");  // answer due in 800 ms
    ASSERT_TRUE(model.transactionOpen());
    Bytes handshake(kHandshakeFrame.begin(), kHandshakeFrame.end());
    feed(handshake);
    after(2s);
    EXPECT_FALSE(model.transactionOpen());
    EXPECT_EQ(messages(), (Lines{"83 00 22 00 01", "84 07 13 00 01 00"}));
    EXPECT_TRUE(link->idle());
}

TEST_F(UnitLinkTest, ReceivedFrameFaults) {
    // drop-frame: not acknowledged, not carried out; drop-ack: carried out, not acknowledged.
    // Either way the computer's retransmission gets the acknowledgement and one answer.
    for (const char* fault : {"drop-frame#1", "drop-ack#1"}) {
        SCOPED_TRACE(fault);
        computer = std::make_unique<Computer>();
        make(fault);
        const auto frame = computer->frames(0x84, hex("09 17 01 00 30 05"))[0];
        feed(frame);
        EXPECT_TRUE(computer->acks.empty());
        const bool dropFrame = std::string_view(fault).starts_with("drop-frame");
        EXPECT_EQ(computer->messages.size(), dropFrame ? 0u : 1u);
        feed(frame);
        EXPECT_EQ(computer->acks.size(), 1u);
        EXPECT_EQ(computer->messages.size(), 1u);
        EXPECT_EQ(link->counters().faults, 1u);
    }
}

TEST_F(UnitLinkTest, CorruptFrameFailsItsChecksumAndIsWrittenAgain) {
    make("corrupt#1");
    send("84 09 17 01 00 30 05");
    EXPECT_EQ(computer->badFrames(), 1u);
    EXPECT_TRUE(computer->dataFrames.empty());
    after(300ms);
    EXPECT_EQ(messages(), Lines{"84 09 18 01 00 30 05 0A 00 56 41 5A 4F 5A 00"});
}

TEST_F(UnitLinkTest, NoiseBeforeAFrameIsSkippedByTheReceiver) {
    make("noise");
    send("84 09 17 01 00 30 05");
    EXPECT_EQ(messages().size(), 1u);
    const auto noise = computer->droppedBytes();
    EXPECT_GE(noise, 1u);
    EXPECT_LE(noise, 8u);
    EXPECT_NE(computer->raw[10], kFrameId);  // after the 10-byte acknowledgement: noise first
    EXPECT_EQ(computer->badFrames(), 0u);
}

TEST_F(UnitLinkTest, DelayedAnswerLeavesLate) {
    make("delay=800/8409");
    send("84 09 17 01 00 30 05");
    after(799ms);
    EXPECT_TRUE(computer->messages.empty());
    after(1ms);
    EXPECT_EQ(computer->messages.size(), 1u);
    send("84 07 17 01 00 20 05");  // not matched: at once
    EXPECT_EQ(computer->messages.size(), 2u);
}

TEST_F(UnitLinkTest, AnswerFaultsStandInForTheUnit) {
    struct Case {
        const char* fault;
        Lines answers;
        const char* storedAfter;
    };
    const Case cases[] = {
        {"", {"84 07 06 20 05 00"}, "01 2C 01 2C"},
        {"withhold/840705", {}, "01 2C 01 2C"},  // lost on the way back: it did take effect
        {"reject/8407", {"84 07 F0 05"}, "00 00 00 00"},
        {"status=05/8407052005", {"84 07 06 20 05 05"}, "00 00 00 00"},
        {"status=05/8407052002", {"84 07 06 20 05 00"}, "01 2C 01 2C"},  // another item
        {"truncate=4/8407", {"84 07 06 20"}, "01 2C 01 2C"},             // a short answer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        model = UnitModel{};
        model.setMode(link::kModeCommissioning);
        computer = std::make_unique<Computer>();
        make(c.fault);
        send("84 07 05 20 05 04 01 2C 01 2C");
        after(1s);
        EXPECT_EQ(messages(), c.answers);
        EXPECT_EQ(core::toHex(*model.stored({0x07, 0x2005})), c.storedAfter);
    }
}

TEST_F(UnitLinkTest, AckWaitCoversTheLineTimeAtLowRates) {
    make("", {.lineRate = 9600});
    autoAck = false;
    send("84 09 17 01 00 30 05");
    // 26-byte frame and 10-byte acknowledgement at 9600 baud: 37.5 ms more than 300.
    after(320ms);
    EXPECT_EQ(computer->dataFrames.size(), 1u);
    after(20ms);
    EXPECT_EQ(computer->dataFrames.size(), 2u);
}

}  // namespace
}  // namespace orvento::sim
