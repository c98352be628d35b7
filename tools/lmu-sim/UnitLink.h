#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Faults.h"
#include "SessionReplay.h"
#include "UnitModel.h"
#include "link/FbusFrame.h"
#include "link/FbusParser.h"

namespace orvento::sim {

// The unit's side of the FBUS link over any byte stream, with no I/O of its own: bytes from the
// computer go in through receive(), bytes for the computer come out of takeOutput(), and time
// comes from the caller, so the same link runs on a pseudo-terminal, inside a service or under a
// test's virtual clock.
//
// The unit is address 0x00. It acknowledges every data frame the computer sends (unless the
// frame asks for none), takes a frame that repeats the last one (a retransmission after a lost
// acknowledgement) only once, joins fragments, answers identification and hands every other
// message to the model. It sends one frame at a time with its own sequence counter and writes a
// frame up to three times until the computer acknowledges it; a message whose frame stays
// unacknowledged is abandoned. It never writes the "UU" preamble.
class UnitLink final : private link::FbusParserSink {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Trace = std::function<void(std::string_view line)>;

    // The unit's own two bytes where the computer puts its message prefix.
    static constexpr std::array<std::uint8_t, link::kPrefixSize> kUnitPrefix = {0x01, 0x00};
    static constexpr std::size_t kMaxIdText = 1000;

    struct Options {
        std::string idText = "LMU-SIM 1.0";
        std::chrono::milliseconds bootTime{300};
        std::chrono::milliseconds ackWait{300};  // after each write of a frame
        int frameWrites = 3;
        // Baud rate of the line (0: none): the wait for an acknowledgement also covers the time
        // the frame and its acknowledgement spend on the line.
        unsigned lineRate = 0;
    };

    struct Counters {
        std::uint64_t framesReceived = 0;
        std::uint64_t badFrames = 0;
        std::uint64_t repeatedFrames = 0;  // retransmissions recognised and not taken again
        std::uint64_t framesSent = 0;      // writes of data frames, retransmissions included
        std::uint64_t retransmissions = 0;
        std::uint64_t abandoned = 0;  // messages given up after unacknowledged writes
        std::uint64_t faults = 0;     // faults that fired
    };

    UnitLink(UnitModel& model, FaultInjector& faults, Options options);

    void setTrace(Trace trace) { m_trace = std::move(trace); }
    // Answers unit messages as a recorded unit did where the recording knows them; not owned,
    // null for none.
    void setReplay(SessionReplay* replay) { m_replay = replay; }

    // Bytes that arrived from the computer by now.
    void receive(std::span<const std::uint8_t> bytes, TimePoint now);
    // Runs what is due by now: retransmissions, delayed answers, the end of a reboot.
    void advance(TimePoint now);
    // When advance() next has something to do; nothing when only new bytes can change anything.
    std::optional<TimePoint> nextDeadline() const;
    // Bytes to write to the computer, in order.
    Bytes takeOutput();
    bool hasOutput() const { return !m_output.empty(); }

    // Reboots as a reset message does: silent for the boot time, then the restart indication.
    void restart(TimePoint now);
    // The line went away: whatever the computer had staged is forgotten, nothing more is sent.
    void linkLost();

    bool booting() const { return m_bootUntil.has_value(); }
    // Nothing queued, in flight or rebooting.
    bool idle() const { return !m_current && m_queue.empty() && !m_bootUntil; }
    const Counters& counters() const { return m_counters; }

private:
    struct Outgoing {
        Bytes message;  // type, then payload
        TimePoint readyAt;
        std::uint8_t sequenceFlags = 0;
    };
    struct Transmission {
        Outgoing outgoing;
        std::size_t fragment = 0;
        std::size_t fragments = 0;
        std::array<std::uint8_t, link::kMaxSentFrame> frame{};
        std::size_t frameLength = 0;
        int writes = 0;
        TimePoint ackDeadline;
    };

    void frameReceived(const link::ReceivedFrame& frame) override;
    void badFrame(std::span<const std::uint8_t> raw) override;
    void acknowledgement(const link::ReceivedFrame& frame);
    void dataFrame(const link::ReceivedFrame& frame);
    void message(std::span<const std::uint8_t> message);
    void answer(std::span<const std::uint8_t> request, std::vector<Bytes> answers);

    void queue(Bytes message, TimePoint readyAt, std::uint8_t sequenceFlags = 0);
    void clearSending();
    void pump();
    void startFragment();
    void writeFrame();
    void startBoot(TimePoint now);
    void finishBootIfDue();

    // The fault of that kind that fires for message (traced and counted), or null.
    const FaultRule* fires(FaultKind kind, std::span<const std::uint8_t> message);
    std::chrono::microseconds lineTime(std::size_t bytes) const;
    void trace(std::string_view what, std::span<const std::uint8_t> bytes = {}) const;

    UnitModel& m_model;
    FaultInjector& m_faults;
    Options m_options;
    Trace m_trace;
    SessionReplay* m_replay = nullptr;

    link::FbusParser m_parser{*this};
    link::FbusReassembler m_reassembler;
    link::SequenceCounter m_sequence;

    TimePoint m_now{};
    Bytes m_output;
    std::deque<Outgoing> m_queue;
    std::optional<Transmission> m_current;
    std::optional<TimePoint> m_bootUntil;
    bool m_restartWhenSent = false;  // restart once the queued answers are out
    Bytes m_lastFrame;               // the last data frame taken, to recognise its retransmission
    Counters m_counters;
};

}  // namespace orvento::sim
