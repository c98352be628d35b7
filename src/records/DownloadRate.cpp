/*
 * Measures how fast a download runs and how long it still needs. start fixes the starting time and
 * the bytes already present, update moves the time and byte count forward, and the rate and time
 * left are computed from those two points alone. The two static functions turn a rate or a number
 * of seconds into display text.
 */
#include "records/DownloadRate.h"

#include <cmath>
#include <cstdio>

namespace orvento::records {

void DownloadRate::start(Clock now, std::uint32_t from) {
    m_started = true;
    m_start = now;
    m_now = now;
    m_from = from;
    // The byte count starts at from, so the rate stays empty until update reports bytes beyond the
    // resumed part.
    m_bytes = from;
}

double DownloadRate::seconds() const {
    // Clock counts milliseconds, so the count divided by 1000 gives seconds, and 0 before start.
    return m_started ? static_cast<double>((m_now - m_start).count()) / 1000.0 : 0.0;
}

std::optional<double> DownloadRate::bytesPerSecond() const {
    const double elapsed = seconds();
    // Too early to say: the first answers alone would give a wild figure.
    if (!m_started || elapsed < 0.5 || m_bytes <= m_from) return std::nullopt;
    // Only bytes sent since start count: with from 1000, 6000 bytes reported and 2 s elapsed,
    // (6000 - 1000) / 2 gives 2500 B/s.
    return static_cast<double>(m_bytes - m_from) / elapsed;
}

std::optional<double> DownloadRate::secondsLeft(std::uint32_t total) const {
    const auto rate = bytesPerSecond();
    if (!rate || *rate <= 0.0) return std::nullopt;
    // The comparison keeps the unsigned subtraction from wrapping once everything is sent: with
    // total 10000, 6000 bytes sent and 2500 B/s, 4000 / 2500 gives 1.6 s.
    return total > m_bytes ? static_cast<double>(total - m_bytes) / *rate : 0.0;
}

std::string DownloadRate::rateText(double bytesPerSecond) {
    char text[32];
    // 9800 gives "9.8 kB/s" and 512 gives "512 B/s"; 999.6 rounds to "1000 B/s" because the switch
    // tests the unrounded value.
    if (bytesPerSecond >= 1000.0)
        std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1000.0);
    else
        std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
    return text;
}

std::string DownloadRate::durationText(double seconds) {
    // Negative input counts as 0 and fractions round up: 7.2 s shows as "0:08".
    const auto total = static_cast<long>(std::ceil(seconds < 0 ? 0 : seconds));
    char text[32];
    // An hour or more adds an hour part: 3723 s gives "1:02:03".
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, (total / 60) % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

}  // namespace orvento::records
