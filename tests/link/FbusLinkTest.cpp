/*
 * Tests FbusLink, the framing layer, directly against a ScriptedUnit on a pseudo-terminal, plus
 * the port-advice helper and the plain library interface. The fixture opens the link with an
 * IndicationWindow that records every WM_FBUS_INDICATION the link posts; the TestLoop must run for
 * those to arrive. Tests check the unit's view of the line (raw bytes, data frames,
 * acknowledgements, reassembled messages) and the caller's view. The caller's view covers
 * sendMessage's reply, status code and timing, and what setFilter and poll leave queued. Other
 * tests cover the busy indicator, port error texts and the counters.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "ScriptedUnit.h"
#include "core/Hex.h"
#include "core/MessageWindow.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "link/FbusLibrary.h"
#include "link/FbusLink.h"

namespace orvento::link {
namespace {

using test::Bytes;
using test::ScriptedUnit;
using namespace std::chrono_literals;

// Builds a message of the given type over the payload; the scripts answer with it.
FbusMessage message(std::uint8_t type, const Bytes& payload) {
    FbusMessage m;
    m.assign(type, payload);
    return m;
}

// Hex of the payload bytes only; the type is not part of it.
std::string hexOf(const FbusMessage& m) {
    return core::toHex(m.bytes());
}

// Records every message the indication window receives.
struct IndicationWindow : core::MessageWindow {
    using MessageWindow::MessageWindow;
    // Each pair is (wParam, lParam): the queue count and message type for a queued message, or FF
    // and 1 for a restart.
    std::vector<std::pair<core::WParam, core::LParam>> indications;
    core::LResult onMessage(core::Message& msg) override {
        // Any other message is ignored and answered with 0.
        if (msg.id == core::WM_FBUS_INDICATION) indications.emplace_back(msg.wParam, msg.lParam);
        return 0;
    }
};

class FbusLinkTest : public ::testing::Test {
protected:
    // The timeout is in seconds, default 1; values above 10 are rejected (see ParameterErrors).
    // The outcome is left in status.
    bool open(int timeout = 1) {
        return link.open(window.handle(), PortSpec::ofDevice(unit.device()), timeout, status);
    }
    // Data frames the unit received that carry the given message type.
    std::vector<Bytes> framesOfType(std::uint8_t type) const {
        // Byte 3 of a data frame is its message type.
        std::vector<Bytes> out;
        for (const auto& f : unit.dataFrames())
            if (f[3] == type) out.push_back(f);
        return out;
    }

    // The window is built from the loop, so the loop comes first. The link is declared after the
    // unit, so it is closed and destroyed before the unit goes away.
    core::TestLoop loop;
    IndicationWindow window{loop};
    ScriptedUnit unit;
    FbusLink link;
    FbusStatus status;
};

// A successful open leaves the unit's identification in status.text and error 0.
TEST_F(FbusLinkTest, OpenHandshakesAndIdentifiesTheUnit) {
    ASSERT_TRUE(open()) << status.text;
    EXPECT_EQ(status.text, "LMU test unit 1.0");
    EXPECT_EQ(status.lastError, 0u);
    const Bytes raw = unit.rawInput();
    // "UU" after opening, then "UU" and the handshake frame, then "UU" and the identification.
    const std::string expectedStart = "55 55 55 55 1E 00 10 D0 00 03 04 01 60 00 6A D2 55 55 1E";
    // Only this fixed prefix of the raw input is compared.
    EXPECT_EQ(core::toHex(raw).substr(0, expectedStart.size()), expectedStart);
    const auto ident = framesOfType(kTypeIdentRequest);
    ASSERT_EQ(ident.size(), 1u);
    // First exchange: the identification carries the counter reset, so its number is 0.
    EXPECT_EQ(core::toHex(ident[0]), "1E 00 10 D1 00 07 00 01 00 03 00 01 60 00 " +
                                         core::toHex(std::span(ident[0]).last(2)));
    EXPECT_TRUE(link.isOpen());
}

TEST_F(FbusLinkTest, AnswersComeBackAndLaterFramesAreNumbered) {
    // Any message is answered with the same type and a fixed payload, so each request has exactly
    // one answer.
    unit.setScript([](const FbusMessage& m) {
        return std::vector<FbusMessage>{
            message(m.type, {0x09, 0x18, 0x01, 0x00, 0x30, 0x05, 0x42})};
    });
    ASSERT_TRUE(open()) << status.text;
    FbusMessage reply;
    for (int i = 0; i < 2; ++i) {
        const auto request = message(0x84, {0x09, 0x17, 0x01, 0x00, 0x30, 0x05});
        ASSERT_TRUE(link.sendMessage(&request, nullptr, &reply, status)) << status.text;
        EXPECT_EQ(reply.type, 0x84);
        EXPECT_EQ(hexOf(reply), "09 18 01 00 30 05 42");
    }
    const auto sent = framesOfType(0x84);
    ASSERT_EQ(sent.size(), 2u);
    // After the first exchange the counter runs on: 1, then 2; first fragment flag only.
    EXPECT_EQ(sent[0][kHeaderSize + sent[0][5] - 1], 0x41);
    EXPECT_EQ(sent[1][kHeaderSize + sent[1][5] - 1], 0x42);
    // Every frame from the unit was acknowledged: identification and two answers.
    EXPECT_TRUE(unit.waitFor([&] { return unit.ackFrames().size() == 3; }));
}

TEST_F(FbusLinkTest, LongMessagesTravelInFragmentsBothWays) {
    // 118 bytes and 2047, the largest payload allowed. Bytes are i times 7 truncated, so
    // misordered fragments would change the reassembled payload.
    for (std::size_t size : {std::size_t{118}, std::size_t{2047}}) {
        Bytes payload(size);
        for (std::size_t i = 0; i < size; ++i)
            payload[i] = static_cast<std::uint8_t>(i * 7);
        // The payload is captured by value, so each size is answered with its own bytes.
        unit.setScript([payload](const FbusMessage&) {
            return std::vector<FbusMessage>{message(0x84, payload)};
        });
        // The link opens only on the first pass and stays open for the second.
        if (!link.isOpen()) {
            ASSERT_TRUE(open()) << status.text;
        }
        // The frame count before the request, so each size counts only its own fragments against
        // fragmentCount.
        const auto before = framesOfType(0x84).size();
        const auto request = message(0x84, payload);
        FbusMessage reply;
        ASSERT_TRUE(link.sendMessage(&request, nullptr, &reply, status)) << size << status.text;
        EXPECT_EQ(Bytes(reply.bytes().begin(), reply.bytes().end()), payload) << size;
        const auto frames = framesOfType(0x84);
        EXPECT_EQ(frames.size() - before, fragmentCount(size)) << size;
        // The unit reassembled the fragments it received back into the same payload.
        const auto received = unit.messages().back();
        EXPECT_EQ(Bytes(received.bytes().begin(), received.bytes().end()), payload) << size;
    }
    // 2047 bytes: 18 frames, the last carrying 41 payload bytes (N = 41 + 2).
    EXPECT_EQ(framesOfType(0x84).back()[5], 43);
}

// With acknowledgements off, the frame is written three times and the send fails with SendFailed,
// its fixed error code and text. The three frames are byte-identical, the calls take at least 850
// ms in all, and the port stays open.
TEST_F(FbusLinkTest, UnacknowledgedFrameIsWrittenThreeTimesThenFails) {
    ASSERT_TRUE(open()) << status.text;
    unit.setAcknowledge(false);
    const auto request = message(0x84, {0x09, 0x17, 0x01, 0x00, 0x30, 0x05});
    FbusMessage reply;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.sendMessage(&request, nullptr, &reply, status));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status.code(), FbusCode::SendFailed);
    EXPECT_EQ(status.lastError, 0xE0000032u);
    EXPECT_EQ(status.text, "Communication error: Message send failed");
    const auto frames = framesOfType(0x84);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], frames[1]);  // retransmissions resend the stored bytes
    EXPECT_EQ(frames[1], frames[2]);
    // Each write has its own "UU" in front.
    const std::string raw = core::toHex(unit.rawInput());
    const std::string frameHex = "55 55 " + core::toHex(frames[0]);
    std::size_t count = 0;
    // Searching again from one past each hit counts every occurrence of the prefixed frame once;
    // three writes give three.
    for (auto at = raw.find(frameHex); at != std::string::npos; at = raw.find(frameHex, at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
    EXPECT_GE(took, 850ms);
    EXPECT_TRUE(link.isOpen());  // the port stays open after a failed send
}

// Acknowledged but never answered, the send waits out its one-second timeout and fails with
// NoResponse, within 3 s.
TEST_F(FbusLinkTest, AcknowledgedButUnansweredTimesOut) {
    ASSERT_TRUE(open(1)) << status.text;
    const auto request = message(0x84, {0x09, 0x17});
    FbusMessage reply;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.sendMessage(&request, nullptr, &reply, status));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status.code(), FbusCode::NoResponse);
    EXPECT_EQ(status.text, "Communication error: No response from phone");
    EXPECT_GE(took, 1000ms);
    EXPECT_LT(took, 3000ms);
}

// The chatter thread runs until stop is set and is joined before the checks, so it cannot write
// after the test body ends.
TEST_F(FbusLinkTest, ReplyWaitEndsOnTimeWhateverElseArrives) {
    // The unit chatters every 300 ms with messages that do not match: the wait must still end
    // one timeout after it began.
    ASSERT_TRUE(open(1)) << status.text;
    std::atomic<bool> stop{false};
    std::thread chatter([&] {
        while (!stop) {
            unit.send(0x83, {0x00, 0x99});
            std::this_thread::sleep_for(300ms);
        }
    });
    const auto request = message(0x84, {0x09, 0x17});
    const auto expected = message(0x84, {0x09, 0x18});
    FbusMessage reply;
    const auto start = std::chrono::steady_clock::now();
    // Every chatter message is type 83 and so fails the pattern; the wait must still fail with
    // NoResponse before 2.5 s.
    EXPECT_FALSE(link.sendMessage(&request, &expected, &reply, status));
    const auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    chatter.join();
    EXPECT_EQ(status.code(), FbusCode::NoResponse);
    EXPECT_LT(took, 2500ms);
}

TEST_F(FbusLinkTest, PatternSkipsUnrelatedMessages) {
    // The unit answers three messages. The 83 message and 84 09 99 fail the pattern; 84 09 18 07
    // passes, because its payload begins with the pattern's 09 18.
    unit.setScript([](const FbusMessage&) {
        return std::vector<FbusMessage>{message(0x83, {0x00, 0x22, 0x00, 0x05}),
                                        message(0x84, {0x09, 0x99}),
                                        message(0x84, {0x09, 0x18, 0x07})};
    });
    ASSERT_TRUE(open()) << status.text;
    const auto request = message(0x84, {0x09, 0x17});
    const auto expected = message(0x84, {0x09, 0x18});
    FbusMessage reply;
    ASSERT_TRUE(link.sendMessage(&request, &expected, &reply, status)) << status.text;
    EXPECT_EQ(hexOf(reply), "09 18 07");
}

TEST_F(FbusLinkTest, ParameterErrors) {
    struct Case {
        const char* name;
        std::function<bool(FbusStatus&)> call;
        FbusCode code;
        const char* text;
    };
    // Only the length is set, to 2048; the length check must reject it without reading any
    // payload.
    FbusMessage tooLong;
    tooLong.type = 0x84;
    tooLong.length = 2048;
    FbusMessage longest;
    longest.length = 2047;
    const auto small = message(0x84, {0x01});
    // Checks that come before the port is open: a timeout of 11, a send, and a filter change.
    const Case closed[] = {
        {"timeout above 10",
         [&](FbusStatus& s) { return link.open({}, PortSpec::ofDevice(unit.device()), 11, s); },
         FbusCode::InvalidTimeout, "Parameter error: Invalid time out 11 (> 10)"},
        {"send before open",
         [&](FbusStatus& s) { return link.sendMessage(&small, nullptr, nullptr, s); },
         FbusCode::NotInitialised, "Initialization error: Init must be called prior this function"},
        {"filter before open",
         [&](FbusStatus& s) { return link.setFilter(FilterOperation::AcceptNone, nullptr, s); },
         FbusCode::NotInitialised, "Initialization error: Init must be called prior this function"},
    };
    // Each call must fail and leave the listed code and text in its own status.
    for (const auto& c : closed) {
        FbusStatus s;
        EXPECT_FALSE(c.call(s)) << c.name;
        EXPECT_EQ(s.code(), c.code) << c.name;
        EXPECT_EQ(s.text, c.text) << c.name;
    }
    ASSERT_TRUE(open()) << status.text;
    // Checks that need an open port. They cover a null message, a message and a pattern each of
    // 2048 bytes, and operation 3, which is no known FilterOperation. They also cover an Add
    // without a pattern and a Remove of a pattern never added.
    const Case opened[] = {
        {"no message",
         [&](FbusStatus& s) { return link.sendMessage(nullptr, nullptr, nullptr, s); },
         FbusCode::NullPointer, "Parameter error: NULL pointer"},
        {"2048 payload bytes",
         [&](FbusStatus& s) { return link.sendMessage(&tooLong, nullptr, nullptr, s); },
         FbusCode::MessageTooLong, "Parameter error: Message too long - must be < 2048 bytes"},
        {"2048-byte pattern",
         [&](FbusStatus& s) { return link.sendMessage(&small, &tooLong, nullptr, s); },
         FbusCode::MessageTooLong, "Parameter error: Message too long - must be < 2048 bytes"},
        {"unknown filter operation", [&](FbusStatus& s) { return link.setFilter(3, &small, s); },
         FbusCode::InvalidParameter, "Parameter error: Invalid parameter"},
        {"add filter without pattern",
         [&](FbusStatus& s) { return link.setFilter(FilterOperation::Add, nullptr, s); },
         FbusCode::NullPointer, "Parameter error: NULL pointer"},
        {"remove a pattern that is not there",
         [&](FbusStatus& s) { return link.setFilter(FilterOperation::Remove, &small, s); },
         FbusCode::FilterNotFound, "<?>"},
    };
    for (const auto& c : opened) {
        FbusStatus s;
        EXPECT_FALSE(c.call(s)) << c.name;
        EXPECT_EQ(s.code(), c.code) << c.name;
        EXPECT_EQ(s.text, c.text) << c.name;
    }
    (void)longest;
}

// Three patterns fill the table and a fourth is refused with a registration error. Removing 02
// frees a slot, so 04 then fits.
TEST_F(FbusLinkTest, FilterTableHoldsThreePatterns) {
    ASSERT_TRUE(open()) << status.text;
    const FbusMessage patterns[] = {message(0x83, {1}), message(0x83, {2}), message(0x83, {3})};
    for (const auto& p : patterns)
        EXPECT_TRUE(link.setFilter(FilterOperation::Add, &p, status)) << status.text;
    const auto fourth = message(0x83, {4});
    EXPECT_FALSE(link.setFilter(FilterOperation::Add, &fourth, status));
    EXPECT_EQ(status.text, "Message registration error: Too many messages registered");
    EXPECT_TRUE(link.setFilter(FilterOperation::Remove, &patterns[1], status));
    EXPECT_TRUE(link.setFilter(FilterOperation::Add, &fourth, status));

    // Only messages matching a pattern are queued: 83 02 was removed.
    for (std::uint8_t b = 1; b <= 5; ++b)
        unit.send(0x83, {b, 0xAA});
    ASSERT_TRUE(loop.runUntil([&] { return window.indications.size() == 3; }));
    std::string taken;
    FbusMessage m;
    // Each poll hands out the oldest queued message until none is left.
    while (link.poll(&m))
        taken += hexOf(m) + "|";
    EXPECT_EQ(taken, "01 AA|03 AA|04 AA|");
}

// AcceptAll queues every unsolicited message. Of seven sent, the first five are kept and the last
// two dropped: the indications count 1 to 5 with type 83, and both overflow counters reach 2.
// Polling returns 01 to 05, the oldest.
TEST_F(FbusLinkTest, FullQueuesKeepTheirOldestEntries) {
    ASSERT_TRUE(open()) << status.text;
    ASSERT_TRUE(link.setFilter(FilterOperation::AcceptAll, nullptr, status));
    for (std::uint8_t i = 1; i <= 7; ++i)
        unit.send(0x83, {i});
    ASSERT_TRUE(loop.runUntil([&] {
        return window.indications.size() == 5 && link.counters().unsolicitedOverflows == 2;
    }));
    const auto counters = link.counters();
    EXPECT_EQ(counters.unsolicitedOverflows, 2u);
    EXPECT_EQ(counters.ringOverflows, 2u);  // nobody read the ring: 5 kept, 2 dropped
    // Indications carry the queue count and the message type.
    EXPECT_EQ(window.indications.front(), (std::pair<core::WParam, core::LParam>{1, 0x83}));
    EXPECT_EQ(window.indications.back(), (std::pair<core::WParam, core::LParam>{5, 0x83}));
    std::string taken;
    FbusMessage m;
    while (link.poll(&m))
        taken += hexOf(m) + " ";
    EXPECT_EQ(taken, "01 02 03 04 05 ");
}

TEST_F(FbusLinkTest, RestartDuringAReplyWaitIsInTheRingAndPollHandshakesAgain) {
    // Each read is answered by a handshake-type message and then by the real answer.
    unit.setScript([](const FbusMessage& m) {
        if (m.type != 0x84) return std::vector<FbusMessage>{};
        return std::vector<FbusMessage>{message(kTypeHandshake, {}), message(0x84, {0x09, 0x18})};
    });
    ASSERT_TRUE(open()) << status.text;
    // The restart indication is type D0 with first data byte 01: the unit's prefix bytes 01 00.
    // It is never an answer, even without a pattern: the message after it is.
    const auto request = message(0x84, {0x09, 0x17});
    FbusMessage reply;
    ASSERT_TRUE(link.sendMessage(&request, nullptr, &reply, status)) << status.text;
    EXPECT_EQ(reply.type, 0x84);
    EXPECT_EQ(hexOf(reply), "09 18");
    ASSERT_TRUE(loop.runUntil([&] { return !window.indications.empty(); }));
    // The restart reached the window as (FF, 1) even though it arrived during the reply wait.
    EXPECT_EQ(window.indications[0], (std::pair<core::WParam, core::LParam>{0xFF, 1}));

    const auto handshakesBefore = framesOfType(kTypeHandshake).size();
    // Preset to 1 so the test sees poll write 0.
    std::uint32_t error = 1;
    // With nothing queued, poll returns false, and its first call handles the pending restart by
    // sending one more handshake frame; the second call sends none.
    EXPECT_FALSE(link.poll(nullptr, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(framesOfType(kTypeHandshake).size(), handshakesBefore + 1);
    EXPECT_FALSE(link.poll(nullptr, &error));  // restart handled once
    EXPECT_EQ(framesOfType(kTypeHandshake).size(), handshakesBefore + 1);
}

// A unit that restarts instead of answering: an ordinary request fails within the reply time
// (and the restart still reaches the indication window), rather than taking the indication as its
// answer; a reset request is answered by the restart.
TEST_F(FbusLinkTest, ARestartAnswersOnlyAResetRequest) {
    // Each read is answered only by a handshake-type message.
    unit.setScript([](const FbusMessage& m) {
        if (m.type != 0x84) return std::vector<FbusMessage>{};
        return std::vector<FbusMessage>{message(kTypeHandshake, {})};
    });
    ASSERT_TRUE(open(1)) << status.text;
    const auto read = message(0x84, {0x09, 0x17});
    FbusMessage reply;
    // A plain read has no reply pattern, and the restart alone never counts as its answer, so the
    // send fails with NoResponse while the window still gets the indication.
    EXPECT_EQ(FbusLink::replyPattern(read), nullptr);
    EXPECT_FALSE(link.sendMessage(&read, FbusLink::replyPattern(read), &reply, status));
    EXPECT_EQ(status.code(), FbusCode::NoResponse);
    EXPECT_TRUE(loop.runUntil([&] { return !window.indications.empty(); }));

    const auto reset = message(0x84, {0x0D, 0x36, 0x00});
    // This reset request does have a pattern, and the restart message matches it as the reply.
    ASSERT_NE(FbusLink::replyPattern(reset), nullptr);
    EXPECT_TRUE(link.sendMessage(&reset, FbusLink::replyPattern(reset), &reply, status))
        << status.text;
    EXPECT_EQ(reply.type, kTypeHandshake);
}

// A write the device does not take is written again like an unacknowledged one: output held
// back (flow control off) until the first write has failed, then let go.
TEST_F(FbusLinkTest, AFailedWriteIsWrittenAgain) {
    // A second descriptor on the same device suspends output with TCOOFF, so the link's first
    // write fails. The trace callback counts the failure and resumes output, letting the next
    // write through. Exactly one failed write is expected, and the reply still arrives.
    unit.setScript([](const FbusMessage& m) {
        if (m.type != 0x84) return std::vector<FbusMessage>{};
        return std::vector<FbusMessage>{message(0x84, {0x09, 0x18})};
    });
    ASSERT_TRUE(open()) << status.text;
    const int flow = ::open(unit.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(flow, 0);
    std::atomic<int> failedWrites{0};
    link.setTrace([&](std::string_view line) {
        if (line.find("write failed") == std::string_view::npos) return;
        ++failedWrites;
        ::tcflow(flow, TCOON);
    });
    ASSERT_EQ(::tcflow(flow, TCOOFF), 0);
    const auto request = message(0x84, {0x09, 0x17});
    FbusMessage reply;
    EXPECT_TRUE(link.sendMessage(&request, nullptr, &reply, status)) << status.text;
    EXPECT_EQ(failedWrites, 1);
    EXPECT_EQ(hexOf(reply), "09 18");
    // The callback refers to flow and failedWrites, so it is removed before they go out of scope;
    // output is resumed and the descriptor closed.
    link.setTrace({});
    ::tcflow(flow, TCOON);
    ::close(flow);
}

// The acknowledgement of the unit's last answer leaves before the port closes; purging it would
// make the unit repeat its answer to nobody.
TEST_F(FbusLinkTest, TheLastAnswerIsAcknowledgedBeforeThePortCloses) {
    unit.setScript([](const FbusMessage& m) {
        if (m.type != 0x84) return std::vector<FbusMessage>{};
        // The answer echoes the request's third byte, the run number, so each run's answer
        // differs.
        return std::vector<FbusMessage>{message(0x84, {0x09, 0x18, m.payload[2]})};
    });
    // The unit looks away right after answering, as a busy unit would: the acknowledgement must
    // still be in the line when it reads again.
    unit.setPauseAfterAnswer(20ms);
    // Counts acknowledgements whose first data byte is 84, i.e. those for the unit's answers.
    const auto answerAcks = [&] {
        std::size_t n = 0;
        for (const auto& a : unit.ackFrames())
            n += a[kHeaderSize] == 0x84 ? 1u : 0u;
        return n;
    };
    // Fifty rounds of open, send and close. After each close, the unit must see one more answer
    // acknowledgement within 500 ms; with the unit pausing 20 ms after answering, that
    // acknowledgement must still be in the line when it reads again.
    for (std::uint8_t run = 0; run < 50; ++run) {
        ASSERT_TRUE(open()) << status.text;
        const auto request = message(0x84, {0x09, 0x17, run});
        FbusMessage reply;
        ASSERT_TRUE(link.sendMessage(&request, nullptr, &reply, status)) << status.text;
        link.close();
        EXPECT_TRUE(unit.waitFor([&] { return answerAcks() == run + 1u; }, 500ms))
            << "run " << int{run};
    }
}

// Records the busy pointer the link asks for.
struct BusyLog final : core::BusyIndicator {
    // begin and end take the lock, so calls may be recorded from any thread.
    std::mutex mutex;
    std::vector<std::string> calls;
    void begin(core::BusyKind kind) override {
        std::lock_guard lock(mutex);
        calls.emplace_back(kind == core::BusyKind::Wait ? "wait" : "background");
    }
    void end() override {
        std::lock_guard lock(mutex);
        calls.emplace_back("end");
    }
};

// Opening is bracketed by wait and end, and a send by background and end. After close, a failing
// send and a failing open are bracketed the same way.
TEST_F(FbusLinkTest, BusyPointerWhileThePortOpensAndWhileAMessageIsSent) {
    using Calls = std::vector<std::string>;
    unit.setScript([](const FbusMessage& m) {
        if (m.type != 0x84) return std::vector<FbusMessage>{};
        return std::vector<FbusMessage>{message(0x84, {0x09, 0x18})};
    });
    BusyLog busy;
    link.setBusyIndicator(&busy);
    ASSERT_TRUE(open()) << status.text;
    EXPECT_EQ(busy.calls, (Calls{"wait", "end"}));
    const auto request = message(0x84, {0x09, 0x17});
    FbusMessage reply;
    ASSERT_TRUE(link.sendMessage(&request, nullptr, &reply, status)) << status.text;
    EXPECT_EQ(busy.calls, (Calls{"wait", "end", "background", "end"}));
    link.close();
    EXPECT_FALSE(link.sendMessage(&request, nullptr, &reply, status));  // failures too
    EXPECT_FALSE(link.open(window.handle(), PortSpec::ofDevice("/nonexistent/tty"), 1, status));
    EXPECT_EQ(busy.calls,
              (Calls{"wait", "end", "background", "end", "background", "end", "wait", "end"}));
    // The link outlives this local log, so the pointer is cleared before busy is destroyed.
    link.setBusyIndicator(nullptr);
}

TEST_F(FbusLinkTest, FramesThatWantNoAcknowledgementGetNone) {
    ASSERT_TRUE(open()) << status.text;
    ASSERT_TRUE(link.setFilter(FilterOperation::AcceptAll, nullptr, status));
    // The identification answer is the first acknowledged frame; waiting for it keeps it out of
    // the counts below.
    ASSERT_TRUE(unit.waitFor([&] { return unit.ackFrames().size() == 1; }));  // identification
    unit.send(0x83, {0x00, 0x42}, kSeqNoAck);
    unit.send(0x83, {0x00, 0x43});
    ASSERT_TRUE(loop.runUntil([&] { return window.indications.size() == 2; }));
    ASSERT_TRUE(unit.waitFor([&] { return unit.ackFrames().size() == 2; }));
    // Gives a stray acknowledgement for the no-acknowledge frame time to show up before the count
    // is checked.
    std::this_thread::sleep_for(50ms);
    const auto acks = unit.ackFrames();
    ASSERT_EQ(acks.size(), 2u);
    // The acknowledgement is for the second frame: the unit numbered its frames 1, 2, 3.
    EXPECT_EQ(core::toHex(std::span(acks.back()).subspan(6, 2)), "83 03");
    std::string taken;
    FbusMessage m;
    // Both frames are delivered, even the one that was not acknowledged.
    while (link.poll(&m))
        taken += hexOf(m) + "|";
    EXPECT_EQ(taken, "00 42|00 43|");
}

TEST_F(FbusLinkTest, ARepeatedFrameIsAcknowledgedAgainButDeliveredOnce) {
    ASSERT_TRUE(open()) << status.text;
    ASSERT_TRUE(link.setFilter(FilterOperation::AcceptAll, nullptr, status));
    ASSERT_TRUE(unit.waitFor([&] { return unit.ackFrames().size() == 1; }));  // identification
    std::array<std::uint8_t, 32> frame{};
    const Bytes data = {0x01, 0x00, 0x00, 0x31, 0x07, 0x01, 0x42};
    // The frame is encoded directly, so both copies carry the same sequence byte.
    const std::size_t n = encodeFrame(kAddrComputer, kAddrUnit, 0x83, data, frame);
    const Bytes bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
    unit.writeRaw(bytes);
    unit.writeRaw(bytes);  // the unit missed our acknowledgement and writes the frame again
    unit.send(0x83, {0x00, 0x32});
    ASSERT_TRUE(loop.runUntil([&] { return window.indications.size() == 2; }));
    // Four acknowledgements: identification, both copies of the repeated frame, and the last
    // message. The repeat counter shows one, and poll delivers the repeated frame only once.
    ASSERT_TRUE(unit.waitFor([&] { return unit.ackFrames().size() == 4; }));
    EXPECT_EQ(link.counters().repeatedFrames, 1u);
    std::string taken;
    FbusMessage m;
    while (link.poll(&m))
        taken += hexOf(m) + "|";
    EXPECT_EQ(taken, "00 31 07|00 32|");
}

// A missing device fails with CannotOpenPort, ENOENT and a fixed text. A second link on a device
// the first holds gets EBUSY, and that error's explanation mentions "in use". Once the first link
// closes, the second opens.
TEST_F(FbusLinkTest, PortFailures) {
    FbusStatus s;
    EXPECT_FALSE(link.open({}, PortSpec::ofDevice("/nonexistent/ttyX"), 1, s));
    EXPECT_EQ(s.code(), FbusCode::CannotOpenPort);
    EXPECT_EQ(s.systemError, ENOENT);
    EXPECT_EQ(s.text,
              "Initialization error: Can not open port /nonexistent/ttyX - may be already in use");

    ASSERT_TRUE(open()) << status.text;
    FbusLink second;
    EXPECT_FALSE(second.open({}, PortSpec::ofDevice(unit.device()), 1, s));
    EXPECT_EQ(s.systemError, EBUSY);
    EXPECT_NE(SerialOpenFailure({EBUSY, unit.device()}).explain().find("in use"),
              std::string::npos);
    link.close();
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(second.open({}, PortSpec::ofDevice(unit.device()), 1, s)) << s.text;
}

// Advice for a refused device names a group only when that group may read and write it.
TEST(SerialPortAdviceTest, PermissionAdviceNamesAGroupOnlyWhenItGrantsAccess) {
    // The test's own group, or group 20 when running as the superuser's group 0; names fall back
    // to numbers when no entry exists.
    const group* g = ::getgrgid(::getgid() != 0 ? ::getgid() : 20);
    const std::string name = g != nullptr ? g->gr_name : "20";
    const unsigned gid = g != nullptr ? g->gr_gid : 20;
    const passwd* p = ::getpwuid(0);
    const std::string rootName = p != nullptr ? p->pw_name : "0";
    struct Case {
        const char* name;
        DeviceOwnership owner;
        std::string expectedPart;
        std::string notExpected;
    };
    // Modes are octal st_mode values: a character device with the listed permission bits. A group
    // is named only at 660 with a group other than 0; owner-only, read-only group and the
    // superuser's group all get owner-only advice.
    const Case cases[] = {
        {"group may read and write", {0020660, 0, gid}, "group '" + name + "'", "owner"},
        {"owner only", {0020600, 0, gid}, "only its owner '" + rootName + "'", "usermod"},
        {"group may only read", {0020640, 0, gid}, "only its owner", "usermod"},
        {"the superuser's group", {0020660, 0, 0}, "only its owner", "usermod"},
    };
    for (const auto& c : cases) {
        const std::string advice = permissionAdvice("/dev/ttyUSB0", c.owner);
        EXPECT_NE(advice.find(c.expectedPart), std::string::npos) << c.name << ": " << advice;
        EXPECT_EQ(advice.find(c.notExpected), std::string::npos) << c.name << ": " << advice;
        // rfind at position 0 checks that the advice starts with the denial line.
        EXPECT_EQ(advice.rfind("permission denied on /dev/ttyUSB0", 0), 0u) << c.name;
    }
}

TEST_F(FbusLinkTest, IdentificationTextIsBoundedToTheCallersBuffer) {
    // A 400-character identification is cut to 127 characters in status.text.
    ScriptedUnit chatty(std::string(400, 'x'));
    FbusLink other;
    FbusStatus s;
    ASSERT_TRUE(other.open({}, PortSpec::ofDevice(chatty.device()), 1, s)) << s.text;
    EXPECT_EQ(s.text, std::string(127, 'x'));
}

TEST_F(FbusLinkTest, FailedIdentificationLeavesThePortOpen) {
    // With identification unanswered, open with timeout 0 fails with NoResponse but leaves the
    // port open.
    unit.setAnswerIdentification(false);
    EXPECT_FALSE(open(0));
    EXPECT_EQ(status.code(), FbusCode::NoResponse);
    EXPECT_TRUE(link.isOpen());
}

// The plain interface drives the process-wide link and resolves port numbers through the per-user
// link folder.
TEST(FbusLibraryTest, PlainInterfaceOverAPortNumber) {
    // A per-process folder under the temp directory serves as XDG_RUNTIME_DIR. Its orvento/COM7
    // link points at the unit, so port 7 resolves to the link. Port 8 has no link and falls back
    // to /dev/ttyS7, one below its number. A dangling COM9 link is still returned.
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvento-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "orvento");
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ScriptedUnit unit("plain unit");
    std::filesystem::create_symlink(unit.device(), folder / "orvento" / "COM7");
    EXPECT_EQ(resolvePort(7), (folder / "orvento" / "COM7").string());
    EXPECT_EQ(resolvePort(8), "/dev/ttyS7");
    // A link whose device has gone still names the port: opening it fails instead of silently
    // reaching /dev/ttyS8.
    std::filesystem::create_symlink("/dev/pts/does-not-exist", folder / "orvento" / "COM9");
    EXPECT_EQ(resolvePort(9), (folder / "orvento" / "COM9").string());

    char text[kFbusTextSize];
    // The plain interface returns 1 on success and 0 on failure, and FbusGetLastError gives the
    // code; timeout 11 is refused with its text.
    EXPECT_EQ(FbusOpen({}, 7, 11, text), 0);
    EXPECT_EQ(FbusGetLastError(), 0xE0000002u);
    EXPECT_STREQ(text, "Parameter error: Invalid time out 11 (> 10)");
    ASSERT_EQ(FbusOpen({}, 7, 1, text), 1) << text;
    EXPECT_STREQ(text, "plain unit");
    EXPECT_EQ(FbusGetLastError(), 0u);
    FbusMessage request;
    request.assign(0x84, std::array<std::uint8_t, 1>{0x01});
    // The unit has no script, so the send fails and poll finds nothing. After FbusClose, a send
    // fails with a different code.
    EXPECT_EQ(FbusSendMessage(&request, nullptr, nullptr, text), 0);  // the unit does not answer
    EXPECT_EQ(FbusGetLastError(), 0xE0000031u);
    EXPECT_EQ(FbusPoll(nullptr), 0);
    EXPECT_EQ(FbusClose(), 1);
    EXPECT_EQ(FbusSendMessage(&request, nullptr, nullptr, text), 0);
    EXPECT_EQ(FbusGetLastError(), 0xE0000011u);
    EXPECT_STREQ(FbusVersionText(), "FBus Driver Library V:0.65 for TARN tester");
    // The folder and the variable are removed so later tests resolve ports as before.
    std::filesystem::remove_all(folder);
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace orvento::link
