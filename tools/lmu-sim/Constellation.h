#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "GpsSky.h"

namespace orvento::sim {

// The unit's constellation statistics: for 0 to 12 visible satellites the seconds spent with that
// many in view since the unit started, a quality verdict from them, and the same per UTC day for
// the last seven days in a ring of day records (the current day included, as it accumulates).
class Constellation {
public:
    static constexpr int kCounts = 13;
    static constexpr int kDays = 7;
    // The verdict waits for this much time.
    static constexpr std::uint32_t kInitialisingSeconds = 60;

    struct Day {
        std::array<std::uint32_t, kCounts> durations{};
        std::uint16_t year = 0;
        std::uint8_t month = 0;
        std::uint8_t day = 0;
    };

    // start: when counting begins; historyDays (0..6): full days before it to preload (the unit
    // has then been counting since the start of the day).
    explicit Constellation(WallClock::time_point start, int historyDays = 0);

    // Counts the time up to now in this sky, second by second from where it stopped.
    void advance(WallClock::time_point now, const GpsSky& sky);

    // 0 good, 1 sufficient, 2 bad, 255 still initialising.
    std::uint8_t quality() const;
    const std::array<std::uint32_t, kCounts>& durations() const { return m_durations; }
    const std::array<Day, kDays>& days() const { return m_days; }

    // The statistics answer (83 13 33) and the history answer (83 12 31).
    Bytes statisticsAnswer() const;
    Bytes historyAnswer() const;

private:
    Day& dayRecord(std::chrono::sys_days day);
    void count(std::chrono::sys_seconds second, int visible);

    std::chrono::sys_seconds m_counted;
    std::array<std::uint32_t, kCounts> m_durations{};
    std::array<Day, kDays> m_days{};
};

}  // namespace orvento::sim
