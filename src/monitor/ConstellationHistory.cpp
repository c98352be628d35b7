/*
 * Parses the seven-day constellation history answer into day records, puts the ring in
 * chronological order and turns the header and days into the log's text and file. parse fills a
 * local array and replaces the stored days only on success. logText walks chronologicalOrder(),
 * skipping days without seconds, and fills the string table's patterns. writeLogFile saves the
 * result.
 */
#include "monitor/ConstellationHistory.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <numeric>
#include <tuple>

#include "link/UnitProtocol.h"
#include "monitor/MonitorModel.h"
#include "monitor/MonitorStrings.h"
#include "monitor/TextPattern.h"

namespace orvento::monitor {

namespace {

bool earlier(const ConstellationDay& a, const ConstellationDay& b) {
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

std::string twoDigits(std::uint32_t v) {
    return v < 10 ? "0" + std::to_string(v) : std::to_string(v);
}

}  // namespace

std::uint64_t ConstellationDay::total() const {
    return std::accumulate(durations.begin(), durations.end(), std::uint64_t{0});
}

bool ConstellationHistory::parse(const core::LmuMessage& answer) {
    clear();
    if (!hasHead(answer, link::kMonitoringMessage, link::kConstellationLogObject,
                 link::answerOperation(link::UnitOp::ConstellationHistory)))
        return false;
    // Filled locally, so a failing answer never leaves part of the days stored; clear() above has
    // already emptied them.
    std::array<ConstellationDay, kDays> days{};
    AnswerReader in(answer);
    for (int d = 0; d < kDays; ++d) {
        // Day d starts at 5 + 56·d: durations at +0..+51, day and month at +52 and +53, year at
        // +54; day 6 starts at 341, so its year ends at byte 396.
        const std::int32_t at = kFirstDayOffset + d * kDayBlock;
        ConstellationDay& day = days[static_cast<std::size_t>(d)];
        for (int n = 0; n < 13; ++n)
            in.u32(at + 4 * n, day.durations[static_cast<std::size_t>(n)]);
        std::uint8_t dayOfMonth = 0, month = 0;
        std::uint16_t year = 0;
        in.u8(at + 52, dayOfMonth);
        in.u8(at + 53, month);
        in.u16(at + 54, year);
        // Checked once per day, after all of that day's reads.
        if (!in.ok()) return false;
        day.day = dayOfMonth;
        day.month = month;
        day.year = year;
    }
    m_days = days;
    return true;
}

bool ConstellationHistory::hasData() const {
    for (const ConstellationDay& day : m_days)
        if (day.total() > 0) return true;
    return false;
}

std::array<int, ConstellationHistory::kDays> ConstellationHistory::chronologicalOrder() const {
    int start = 0;
    // Example with no empty record and index 3 newest: going down from 6 the pairs 6/5 and 5/4 are
    // in order, but 4 is earlier than 3, so start is 4 and the order is 4, 5, 6, 0, 1, 2, 3;
    // without any break start stays 0.
    for (int i = kDays - 1; i >= 1; --i) {
        const ConstellationDay& record = m_days[static_cast<std::size_t>(i)];
        const ConstellationDay& before = m_days[static_cast<std::size_t>(i - 1)];
        // When only records 0 to 2 hold data, record 6 and record 5 are both empty, so start is 6
        // and the order is 6, 0, 1, 2, 3, 4, 5.
        if (record.year == 0) {
            start = before.year > 0 ? kDays - 1 : i;
            break;
        }
        if (before.year == 0) {
            start = i - 1;
            break;
        }
        if (earlier(record, before)) {
            start = i;
            break;
        }
    }
    std::array<int, kDays> order{};
    for (int k = 0; k < kDays; ++k)
        order[static_cast<std::size_t>(k)] = (start + k) % kDays;
    return order;
}

std::string logDate(const ConstellationDay& day) {
    // Zero-padded only when all three parts are set; otherwise the raw numbers, unpadded.
    if (day.year != 0 && day.month != 0 && day.day != 0)
        return twoDigits(day.day) + "-" + twoDigits(day.month) + "-" + std::to_string(day.year);
    return std::to_string(day.day) + "-" + std::to_string(day.month) + "-" +
           std::to_string(day.year);
}

std::string logText(const LogHeader& header, const ConstellationHistory& history,
                    const core::StringTable& table) {
    std::string out = text(table, strings::kLogHeading);
    out += "\nLMU INFORMATION\n--------------------\n\n";
    out += "Serial number:  " + header.serialNumber + "\n";
    out += "Latitude:       " + header.latitude + "\n";
    out += "Longitude:      " + header.longitude + "\n";
    out += "Altitude:       " + header.altitude + "\n";
    out += std::string(102, '-') + "\n";
    const std::string dayHeading = text(table, strings::kLogDayHeading);
    const std::string durationLine = text(table, strings::kLogDurationLine);
    for (const int index : history.chronologicalOrder()) {
        const ConstellationDay& day = history.days()[static_cast<std::size_t>(index)];
        // Days whose durations sum to 0, empty records included, leave no heading in the log.
        if (day.total() == 0) continue;
        out += fillPattern(dayHeading, {logDate(day)});
        for (int n = 0; n < 13; ++n)
            out += fillPattern(durationLine,
                               {std::int64_t{n},
                                std::int64_t{day.durations[static_cast<std::size_t>(n)]}}) +
                   "\n";
    }
    return out;
}

bool writeLogFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
    // trunc replaces any earlier file at that path.
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    file << text;
    file.close();
    // Checked after close(), so a failure while writing or flushing also returns false.
    if (!file) {
        error = "the file could not be written completely";
        return false;
    }
    return true;
}

}  // namespace orvento::monitor
