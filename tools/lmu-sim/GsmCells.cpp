/*
 * Simulates the GSM receiver's cell search, measurement reports and bit error rate measurement
 * over a fixed table of seven cells, the first of them the reference. handle routes each request
 * by object and operation, and the search and report paths read, and the search also changes, the
 * unit mode passed in by reference. A search start chooses the candidate cells and resets the poll
 * count, which each poll then advances until the receiver turns to measuring; reports make the
 * drifts wander and the BER commands run on a measured channel. Every jitter takes a value from
 * one linear congruential generator, so the answers depend on the whole order of calls; boot
 * resets the search, drifts and BER flag but not the generator.
 */
#include "GsmCells.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "link/UnitProtocol.h"

namespace orvento::sim {

namespace {

using link::UnitOp;

// clang-format off
constexpr std::array kCells{
    GsmCells::Cell{37, 62, -58, 12},
    GsmCells::Cell{12, 70, -71, -30},
    GsmCells::Cell{5, 85, -79, 45},
    GsmCells::Cell{41, 512, -84, -60},
    GsmCells::Cell{7, 530, -88, 20},
    GsmCells::Cell{22, 100, -93, 0},
    GsmCells::Cell{18, 640, -101, 90},
};
// clang-format on

constexpr std::size_t kCellsPerPoll = 3;
// Sent in place of a BSIC the receiver has not yet decoded.
constexpr std::uint8_t kBsicUndecoded = 254;
constexpr std::uint8_t kFlagScanning = 0x01;
constexpr std::uint8_t kFlagMeasuring = 0x03;
// Status byte values: finished, refused and still running.
constexpr std::uint8_t kStatusFinished = 0;
constexpr std::uint8_t kStatusRunning = 2;
constexpr std::uint8_t kStatusRefused = 1;
// Measurement report: header up to the entry count at 31, entries of 24 bytes after it.
constexpr std::size_t kReportHeader = 32;
// Each report entry is 24 bytes, with its size at offset 1, BSIC at 3, BCCH at 4 and drift at 20.
constexpr std::size_t kEntrySize = 24;
// Drifts wander within -200..200.
constexpr std::int16_t kDriftLimit = 200;  // raw, about 3 m/s
// BER answer flags: the measurement started, or counts follow.
constexpr std::uint8_t kBerStarted = 0x01;
// Sent while a BER measurement runs, with bit and error counts following.
constexpr std::uint8_t kBerCounts = 0x0E;

// Appends big-endian; set16 below overwrites two bytes already in place.
void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void set16(Bytes& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

// Every answer starts with the type, the object and the answer form of the operation.
Bytes head(std::uint8_t object, UnitOp op) {
    return {link::kMonitoringMessage, object, link::answerOperation(op)};
}

// Scanning and measuring both count as a running search, for polls and for search results.
bool searching(std::uint8_t mode) {
    return mode == link::kModeChannelSearch || mode == link::kModeMeasuringCells;
}

}  // namespace

// The error rate is held to 0..0.5, so an out-of-range setting cannot yield more errors than half
// the bits.
GsmCells::GsmCells(double berErrorRate) : m_errorRate(std::clamp(berErrorRate, 0.0, 0.5)) {
    boot();
}

std::span<const GsmCells::Cell> GsmCells::cells() {
    return kCells;
}

void GsmCells::boot() {
    m_candidates.clear();
    m_polls = 0;
    m_drift.clear();
    // The drifts restart from the table's values, one per cell in table order, so m_drift indexes
    // like kCells.
    for (const Cell& c : kCells)
        m_drift.push_back(c.drift);
    m_berRunning = false;
}

Bytes GsmCells::handle(std::span<const std::uint8_t> message, std::uint8_t& mode) {
    // Fewer than four bytes, or another message type, gives an empty answer, which the unit treats
    // as refused.
    if (message.size() < 4 || message[0] != link::kMonitoringMessage) return {};
    const std::uint8_t object = message[1];
    const std::uint8_t operation = message[2];
    // BER requests are routed before the object check, since they go to a different object than
    // the receiver.
    if (object == link::kBerObject && operation == link::requestOperation(UnitOp::BerMeasurement))
        return ber(message, mode);
    if (object != link::kGsmReceiverObject) return {};
    if (operation == link::requestOperation(UnitOp::ChannelSearch)) return search(message, mode);
    // A report request must be exactly four bytes.
    if (operation == link::requestOperation(UnitOp::MeasurementReport) && message.size() == 4)
        return measurementReport(mode);
    return {};
}

Bytes GsmCells::search(std::span<const std::uint8_t> message, std::uint8_t& mode) {
    // 83 02 14 00 C0 polls; 83 02 14 00 n c1..cn starts with a list of n channels.
    if (message.size() < 5 || message[3] != 0x00) return {};
    const std::uint8_t count = message[4];
    if (count == link::kSearchPoll) {
        if (message.size() != 5) return {};
        if (searching(mode)) {
            ++m_polls;
            // With seven candidates, 7 / 3 + 1 = 3, so the fourth poll switches to measuring; all
            // cells are found from the third poll on.
            if (m_polls > m_candidates.size() / kCellsPerPoll + 1) mode = link::kModeMeasuringCells;
        }
        return searchResult(mode);
    }
    // A start must carry exactly n two-byte channels after the count: 5 + 2n bytes.
    if (message.size() != 5u + 2u * count) return {};
    // A measuring unit must be stopped first; the quiet modes take a new search.
    if (!link::isQuietMode(mode)) return {};
    std::vector<std::uint16_t> list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(static_cast<std::uint16_t>((message[5 + 2 * i] << 8) | message[6 + 2 * i]));
    // The reference cell is always candidate 0; a neighbour is kept when listed, or always when
    // the list is empty.
    m_candidates = {0};
    for (std::size_t i = 1; i < kCells.size(); ++i)
        if (list.empty() || std::find(list.begin(), list.end(), kCells[i].bcch) != list.end())
            m_candidates.push_back(i);
    // A new search restarts the polls at zero and stops any BER measurement.
    m_polls = 0;
    m_berRunning = false;
    mode = link::kModeChannelSearch;
    return searchResult(mode);
}

bool GsmCells::found(std::size_t candidate) const {
    // Cells appear three per poll: before any poll candidates 0 to 2, after one poll 0 to 5.
    return candidate < (m_polls + 1) * kCellsPerPoll;
}

Bytes GsmCells::searchResult(std::uint8_t mode) {
    Bytes out = head(link::kGsmReceiverObject, UnitOp::ChannelSearch);
    if (!searching(mode)) {
        // No search runs: finished, with nothing to show.
        for (std::uint8_t b : {kStatusFinished, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}})
            out.push_back(b);
        // 0xFFFF ends the cell list; here it directly follows the status bytes.
        put16(out, 0xFFFF);
        return out;
    }
    const bool measuring = mode == link::kModeMeasuringCells;
    out.push_back(kStatusRunning);
    out.push_back(measuring ? kFlagMeasuring : kFlagScanning);
    put16(out, 0);
    for (std::size_t k = 0; k < m_candidates.size() && found(k); ++k) {
        const Cell& cell = kCells[m_candidates[k]];
        // A cell found in this poll has not had its BSIC decoded yet.
        const bool fresh = !measuring && k >= m_polls * kCellsPerPoll;
        put16(out, fresh ? kBsicUndecoded : cell.bsic);
        put16(out, cell.bcch);
        // RSSI varies by up to 2 dB each time and is sent as its two's-complement word.
        put16(out, static_cast<std::uint16_t>(cell.rssi + jitter(2)));
    }
    put16(out, 0xFFFF);
    return out;
}

Bytes GsmCells::measurementReport(std::uint8_t mode) {
    Bytes out = head(link::kGsmReceiverObject, UnitOp::MeasurementReport);
    // Outside measuring mode the answer is the header and the refused status byte alone.
    if (mode != link::kModeMeasuringCells) {
        out.push_back(kStatusRefused);
        return out;
    }
    const int limit = kDriftLimit;
    // Each report the drifts, the reference's included, step randomly by up to 3 and stay within
    // the limit.
    for (std::int16_t& drift : m_drift)
        drift = static_cast<std::int16_t>(std::clamp(drift + jitter(3), -limit, limit));
    out.resize(kReportHeader, 0);
    out[6] = static_cast<std::uint8_t>(kReportHeader - 5);  // the entries follow the header
    out[15] = 1;                                            // the reference drift is valid
    // The reference drift goes in the header at bytes 23 and 24; the neighbours' go in their
    // entries.
    set16(out, 23, static_cast<std::uint16_t>(m_drift[0]));
    std::uint8_t count = 0;
    // Starts at 1 so that the count covers neighbours only: seven candidates give six entries and
    // a 176-byte answer.
    for (std::size_t k = 1; k < m_candidates.size(); ++k) {
        const std::size_t index = m_candidates[k];
        Bytes entry(kEntrySize, 0);
        entry[1] = static_cast<std::uint8_t>(kEntrySize);
        entry[3] = kCells[index].bsic;
        set16(entry, 4, kCells[index].bcch);
        set16(entry, 20, static_cast<std::uint16_t>(m_drift[index]));
        out.insert(out.end(), entry.begin(), entry.end());
        ++count;
    }
    out[31] = count;
    return out;
}

Bytes GsmCells::ber(std::span<const std::uint8_t> message, std::uint8_t mode) {
    // 83 0E 14 slot E0 channel parameter | D0 | F0; answered 83 0E 15 slot flags 00 00 bits errors.
    if (message.size() < 5) return {};
    const std::uint8_t slot = message[3];
    const std::uint8_t subcommand = message[4];
    std::uint8_t flags = 0;
    std::uint16_t bits = 0;
    std::uint16_t errors = 0;
    if (subcommand == link::kBerStart) {
        if (message.size() != 9) return {};
        const auto channel = static_cast<std::uint16_t>((message[5] << 8) | message[6]);
        const bool known = std::any_of(m_candidates.begin(), m_candidates.end(),
                                       [&](std::size_t i) { return kCells[i].bcch == channel; });
        // A start is refused unless the receiver is measuring and the channel belongs to a
        // candidate cell.
        if (mode != link::kModeMeasuringCells || !known) return {};
        m_berRunning = true;
        m_berChannel = channel;
        flags = kBerStarted;
    } else if (subcommand == link::kBerStop) {
        if (message.size() != 5) return {};
        // Stop always succeeds, running or not, and is answered with zero flags and counts.
        m_berRunning = false;
    } else if (subcommand == link::kBerPoll) {
        if (message.size() != 5) return {};
        if (m_berRunning) {
            flags = kBerCounts;
            // Around 2000 bits per poll; at the default rate of 0.02 the expected 40 errors vary
            // by up to 4, limited to 0..bits.
            bits = static_cast<std::uint16_t>(kBitsPerPoll + jitter(100));
            const double expected = bits * m_errorRate;
            const long spread = jitter(std::max(1, static_cast<int>(expected / 10)));
            errors = static_cast<std::uint16_t>(
                std::clamp(std::lround(expected) + spread, 0L, static_cast<long>(bits)));
        }
    } else {
        // Any other subcommand is refused with an empty answer.
        return {};
    }
    // Eleven bytes: header, slot, flags, a zero word, then the bit and error counts.
    Bytes out = head(link::kBerObject, UnitOp::BerMeasurement);
    out.push_back(slot);
    out.push_back(flags);
    put16(out, 0);
    put16(out, bits);
    put16(out, errors);
    return out;
}

std::uint32_t GsmCells::random() {
    // A small linear congruential generator: enough to make the values wander, and repeatable.
    m_random = m_random * 1103515245u + 12345u;
    // Returns bits 16 to 30 of the state, a value in 0..32767.
    return (m_random >> 16) & 0x7FFF;
}

int GsmCells::jitter(int spread) {
    // Maps the random value onto -spread..spread: a spread of 2 takes it modulo 5 and subtracts 2.
    return static_cast<int>(random() % static_cast<std::uint32_t>(2 * spread + 1)) - spread;
}

}  // namespace orvento::sim
