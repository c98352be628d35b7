#include "Constellation.h"

#include <algorithm>
#include <numeric>

#include "link/UnitProtocol.h"

namespace orvento::sim {

namespace {

// How often the visible count is looked at while counting: satellites rise and set over minutes.
constexpr std::chrono::seconds kSampleStep{10};
// Catching up more than this (a clock jump) counts only the last stretch.
constexpr std::chrono::hours kMaxCatchUp{24 * 7};

void putU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
}

// A typical day's durations for a preloaded history: mostly 7 to 10 satellites.
std::array<std::uint32_t, Constellation::kCounts> typicalDay(int seed) {
    std::array<std::uint32_t, Constellation::kCounts> d{};
    d[5] = 1200 + 100 * static_cast<std::uint32_t>(seed);
    d[6] = 6000;
    d[7] = 24000;
    d[8] = 28000;
    d[9] = 18000;
    d[10] = 7200;
    const std::uint32_t sum = std::accumulate(d.begin(), d.end(), 0u);
    d[4] = 86400 - sum;
    return d;
}

}  // namespace

Constellation::Constellation(WallClock::time_point start, int historyDays)
    : m_counted(std::chrono::floor<std::chrono::seconds>(start)) {
    const auto today = std::chrono::floor<std::chrono::days>(m_counted);
    historyDays = std::clamp(historyDays, 0, kDays - 1);
    // A unit with a history has been running for days: it has counted since midnight at least.
    if (historyDays > 0) m_counted = today;
    for (int back = historyDays; back >= 1; --back) {
        Day& day = dayRecord(today - std::chrono::days(back));
        day.durations = typicalDay(back);
    }
}

Constellation::Day& Constellation::dayRecord(std::chrono::sys_days day) {
    // The ring's slot of a day is its number since the epoch, modulo seven.
    const auto number = day.time_since_epoch().count();
    Day& record = m_days[static_cast<std::size_t>(((number % kDays) + kDays) % kDays)];
    const std::chrono::year_month_day date(day);
    const auto year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
    const auto month = static_cast<std::uint8_t>(static_cast<unsigned>(date.month()));
    const auto dayOfMonth = static_cast<std::uint8_t>(static_cast<unsigned>(date.day()));
    if (record.year != year || record.month != month || record.day != dayOfMonth)
        record = Day{{}, year, month, dayOfMonth};
    return record;
}

void Constellation::count(std::chrono::sys_seconds second, int visible) {
    const auto n = static_cast<std::size_t>(std::clamp(visible, 0, kCounts - 1));
    m_durations[n] += 1;
    dayRecord(std::chrono::floor<std::chrono::days>(second)).durations[n] += 1;
}

void Constellation::advance(WallClock::time_point now, const GpsSky& sky) {
    const auto until = std::chrono::floor<std::chrono::seconds>(now);
    if (until <= m_counted) return;
    if (until - m_counted > kMaxCatchUp) m_counted = until - kMaxCatchUp;
    int visible = 0;
    auto sampled = m_counted - kSampleStep;
    for (auto s = m_counted; s < until; s += std::chrono::seconds(1)) {
        if (s - sampled >= kSampleStep) {
            visible = static_cast<int>(sky.tracked(s).size());
            sampled = s;
        }
        count(s, visible);
    }
    m_counted = until;
}

std::uint8_t Constellation::quality() const {
    const std::uint64_t total =
        std::accumulate(m_durations.begin(), m_durations.end(), std::uint64_t{0});
    if (total < kInitialisingSeconds) return 255;
    // Timing needs four satellites; a good site has them nearly always.
    const std::uint64_t enough =
        std::accumulate(m_durations.begin() + 4, m_durations.end(), std::uint64_t{0});
    if (enough * 100 >= total * 95) return 0;
    if (enough * 100 >= total * 80) return 1;
    return 2;
}

Bytes Constellation::statisticsAnswer() const {
    Bytes b{link::kMonitoringMessage, link::kConstellationStatisticsObject,
            link::answerOperation(link::UnitOp::ConstellationStatistics), 0x00, quality()};
    std::uint32_t total = 0;
    for (std::uint32_t d : m_durations) {
        putU32(b, d);
        total += d;
    }
    putU32(b, total);
    return b;
}

Bytes Constellation::historyAnswer() const {
    Bytes b{link::kMonitoringMessage, link::kConstellationLogObject,
            link::answerOperation(link::UnitOp::ConstellationHistory), 0x00, 0x00};
    for (const Day& day : m_days) {
        for (std::uint32_t d : day.durations)
            putU32(b, d);
        b.push_back(day.day);
        b.push_back(day.month);
        b.push_back(static_cast<std::uint8_t>(day.year >> 8));
        b.push_back(static_cast<std::uint8_t>(day.year));
    }
    return b;
}

}  // namespace orvento::sim
