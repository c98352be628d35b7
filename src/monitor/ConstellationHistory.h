#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LmuMessage.h"
#include "core/StringTable.h"

namespace orvento::monitor {

// One day of the unit's constellation statistics.
struct ConstellationDay {
    std::array<std::uint32_t, 13> durations{};  // seconds with n visible satellites
    std::uint32_t year = 0;
    std::uint32_t month = 0;
    std::uint32_t day = 0;

    std::uint64_t total() const;
};

// The unit's seven-day history, a ring of day records as the history answer (83 12 31) carries
// it: from offset 5 seven blocks of 56 bytes, each 13 durations (32-bit), the day, the month (one
// byte each) and the year (16-bit).
class ConstellationHistory {
public:
    static constexpr int kDays = 7;
    static constexpr std::int32_t kFirstDayOffset = 5;
    static constexpr std::int32_t kDayBlock = 56;

    // Reads the seven days; false, leaving the history cleared, when the answer is not a history
    // answer or ends before the seventh day: a log of some of the days would pass for all of them.
    bool parse(const core::LmuMessage& answer);
    void clear() { m_days = {}; }

    const std::array<ConstellationDay, kDays>& days() const { return m_days; }
    std::array<ConstellationDay, kDays>& days() { return m_days; }
    // Whether any day holds a second of data.
    bool hasData() const;

    // The ring in chronological order, oldest first, as indexes. Going backwards from the last
    // record, the first record dated earlier than its predecessor is the oldest; without such a
    // break the first record is. An empty record (year 0) ends the search: the start is the last
    // record when the record before the empty one holds data, otherwise the empty record itself.
    std::array<int, kDays> chronologicalOrder() const;

private:
    std::array<ConstellationDay, kDays> m_days{};
};

// What the log says about the unit.
struct LogHeader {
    std::string serialNumber;
    std::string latitude;  // as the GPS status view shows it
    std::string longitude;
    std::string altitude;
};

// "07-03-2026", or "0-3-2026" when any part is 0.
std::string logDate(const ConstellationDay& day);
// The whole text of the constellation statistics log.
std::string logText(const LogHeader& header, const ConstellationHistory& history,
                    const core::StringTable& strings);
// Writes text to path; false with the system's reason when it could not be written completely.
bool writeLogFile(const std::filesystem::path& path, const std::string& text, std::string& error);

}  // namespace orvento::monitor
