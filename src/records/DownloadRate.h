#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orvento::records {

// How fast a download goes and how long it still takes, from the bytes sent and the time since the
// first segment. The dialog and the command line show the same figures.
class DownloadRate {
public:
    using Clock = std::chrono::milliseconds;  // a loop's clock

    // The first segment goes out now with `from` bytes already at the unit (a resumed download).
    void start(Clock now, std::uint32_t from);
    void update(Clock now, std::uint32_t bytesSent) {
        m_now = now;
        m_bytes = bytesSent;
    }
    bool started() const { return m_started; }

    // Bytes per second since the start; none before a second's worth of data is in.
    std::optional<double> bytesPerSecond() const;
    // Seconds to send the rest of total; none while the rate is unknown.
    std::optional<double> secondsLeft(std::uint32_t total) const;
    double seconds() const;

    // "9.8 kB/s", "512 B/s".
    static std::string rateText(double bytesPerSecond);
    // "0:07", "12:45", "1:02:03".
    static std::string durationText(double seconds);

private:
    bool m_started = false;
    Clock m_start{};
    Clock m_now{};
    std::uint32_t m_from = 0;
    std::uint32_t m_bytes = 0;
};

}  // namespace orvento::records
