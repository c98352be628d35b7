#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Commands.h"
#include "Faults.h"
#include "LinePacer.h"
#include "StateFile.h"
#include "UnitLink.h"
#include "UnitModel.h"

namespace orvento::sim {

// One simulated unit served over a non-blocking byte-stream descriptor (a pseudo-terminal's
// master side): the model, its faults and its link, with both directions paced as a serial line
// when a line rate is set, and the state file saved after every applied change. It does no waiting
// of its own: the caller polls the descriptor for pollEvents(), at most pollTimeout() long, and
// hands the result to onPoll(); so one thread can serve it together with other descriptors.
class UnitHost {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Sink = std::function<void(std::string_view line)>;

    struct Options {
        UnitOptions unit{};
        UnitLink::Options link{};
        FaultPlan faults{};
        std::uint32_t seed = 1;
        unsigned lineRate = 0;  // baud; 0: bytes move at once
    };

    explicit UnitHost(Options options);

    // The descriptor to serve; not owned, must be non-blocking.
    void attach(int fd) { m_fd = fd; }
    // Frames and messages, one line each; null for none.
    void setTrace(Sink trace);
    // Answers from a session recording where it knows the request; not owned, null for none.
    void setReplay(SessionReplay* replay) { m_link->setReplay(replay); }
    // Saves the model to file after every applied change; a failed save is told to onError.
    void setStateFile(const StateFile* file, Sink onError);

    short pollEvents() const;
    // Milliseconds poll may sleep from now (-1: until the descriptor is ready).
    int pollTimeout(TimePoint now) const;
    // The same to the microsecond (negative: until the descriptor is ready), for a ppoll(): at
    // serial-line speeds a millisecond's rounding on every frame and acknowledgement would slow
    // an exchange by several per cent.
    std::chrono::microseconds pollWait(TimePoint now) const;
    // Reads and writes as revents allow, then runs what is due by now.
    void onPoll(short revents, TimePoint now);
    // Runs what is due by now (timers, paced bytes, saving).
    void advance(TimePoint now);

    CommandResult command(std::string_view line, TimePoint now);

    UnitModel& model() { return m_model; }
    const UnitLink& link() const { return *m_link; }

private:
    void readAvailable(TimePoint now);
    void flush();
    void saveIfChanged();

    Options m_options;
    UnitModel m_model;
    FaultInjector m_faults;
    std::unique_ptr<UnitLink> m_link;
    LinePacer m_inbound;   // computer -> unit
    LinePacer m_outbound;  // unit -> computer
    Bytes m_writeBuffer;   // arrived on the line, not yet taken by the descriptor
    int m_fd = -1;

    const StateFile* m_stateFile = nullptr;
    Sink m_stateError;
    std::uint64_t m_savedChanges = 0;
};

}  // namespace orvento::sim
