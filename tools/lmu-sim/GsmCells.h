#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ItemCatalogue.h"

namespace orvento::sim {

// The GSM cells around the simulated unit and its receiver's channel search, measurement reports
// and bit error rate measurement. The search advances with each poll: the cells appear three at a
// time, each first with its BSIC not yet decoded; once all are found the receiver measures them
// (mode 0x14) and the drifts wander from report to report. A neighbour list sent with the search
// start narrows the neighbours found to the listed channels. Deterministic: the same requests
// give the same answers.
class GsmCells {
public:
    struct Cell {
        std::uint8_t bsic;
        std::uint16_t bcch;
        std::int16_t rssi;   // dBm
        std::int16_t drift;  // raw steps; the neighbours' relative to the reference cell
    };

    static constexpr double kDefaultErrorRate = 0.02;  // error bits per received bit
    static constexpr std::uint16_t kBitsPerPoll = 2000;

    explicit GsmCells(double berErrorRate = kDefaultErrorRate);

    // Answers a channel search, measurement report or BER request; the unit mode changes with
    // the search. Empty when the request is malformed or not allowed in the mode: the unit
    // refuses it.
    Bytes handle(std::span<const std::uint8_t> message, std::uint8_t& mode);

    // The unit restarted: no search, no BER measurement.
    void boot();

    // The reference cell first, then the neighbours.
    static std::span<const Cell> cells();
    bool berRunning() const { return m_berRunning; }
    std::uint16_t berChannel() const { return m_berChannel; }

private:
    Bytes search(std::span<const std::uint8_t> message, std::uint8_t& mode);
    Bytes searchResult(std::uint8_t mode);
    Bytes measurementReport(std::uint8_t mode);
    Bytes ber(std::span<const std::uint8_t> message, std::uint8_t mode);
    std::uint32_t random();
    int jitter(int spread);
    bool found(std::size_t cell) const;

    double m_errorRate;
    std::uint32_t m_random = 1;
    std::vector<std::size_t> m_candidates;  // cells this search can find, reference first
    std::size_t m_polls = 0;                // polls since the search started
    std::vector<std::int16_t> m_drift;      // the cells' current raw drifts
    bool m_berRunning = false;
    std::uint16_t m_berChannel = 0;
};

}  // namespace orvento::sim
