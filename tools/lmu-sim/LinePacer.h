#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace orvento::sim {

// One direction of a serial line at a given speed: bytes go in when they are sent and come out
// when their last bit would have arrived, 10 bits a byte (start, 8 data, stop), one after the
// other. A pseudo-terminal moves bytes at once; pacing both directions through one of these makes
// transfer times what a real line would give. A rate of 0 passes bytes straight through.
class LinePacer {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    explicit LinePacer(unsigned baud = 0);

    bool paced() const { return m_byteTime.count() > 0; }
    // Bytes put on the line at now; they follow whatever is still on it.
    void push(std::span<const std::uint8_t> bytes, TimePoint now);
    // Bytes that have fully arrived by now, in order.
    std::vector<std::uint8_t> pop(TimePoint now);
    // When the next byte arrives; nothing when the line is empty.
    std::optional<TimePoint> nextArrival() const;
    // When everything on the line now has arrived; nothing when the line is empty. The unit and
    // the computer act on whole frames, so waking up then (and not for each byte) loses nothing.
    std::optional<TimePoint> lastArrival() const;
    bool empty() const { return m_bytes.empty(); }

private:
    std::chrono::nanoseconds m_byteTime{0};
    std::deque<std::pair<TimePoint, std::uint8_t>> m_bytes;  // arrival time, byte
    TimePoint m_lastArrival{};                               // of the last byte pushed
};

// Asks the system to wake the calling thread at its deadlines without the usual timer slack (50 µs
// on Linux), so that a paced line keeps its rate: a serving loop wakes several times an exchange.
void wakeOnTime();

}  // namespace orvento::sim
