#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "monitor/MonitorModel.h"

namespace orvento::monitor {

// One receiver channel as the unit reports it.
struct GpsChannel {
    std::uint16_t satelliteId = 0;  // 0: no satellite
    std::uint16_t cn0 = 0;          // dBHz, 0..60
    std::int16_t elevation = 0;     // radians x 10 000
    std::int16_t azimuth = 0;       // radians x 10 000
    std::uint8_t flags = 0;         // bit 0: channel usable
};

// A C/N0 sample of one satellite for the history graph.
struct Cn0Sample {
    std::chrono::milliseconds time{};  // on the loop's clock
    std::uint16_t cn0 = 0;
};

// The GPS status view's model: twelve receiver channels, the position, the altitude and the UTC
// time, polled every 4.5 s while the window is visible. It also keeps the last ten minutes of each
// satellite's C/N0 for the history graph.
//
// The answer (83 01 13): status at 3 (0: valid), the layout at 6 (above 48: elevation, azimuth and
// flags follow), per channel the satellite at 26 + i and the C/N0 at 38 + i (limited to 60); in the
// long layout the elevation at 53 + 2i, the azimuth at 77 + 2i and the flags at 101 + i; then the
// latitude at 9, longitude at 13, altitude at 17 and the time at 23..25. A message that ends early
// stops the reading: what was read keeps its value, and the window is not redrawn.
class GpsStatusModel final : public MonitorModel {
public:
    static constexpr int kChannels = 12;
    static constexpr int kMaxCn0 = 60;
    // C/N0 below this is weak when the unit sends no channel flags.
    static constexpr int kWeakCn0 = 27;
    static constexpr std::uint8_t kLongLayoutAbove = 48;
    static constexpr std::chrono::milliseconds kPollInterval{4500};
    static constexpr std::chrono::minutes kHistorySpan{10};

    explicit GpsStatusModel(MonitorContext context);

    const std::array<GpsChannel, kChannels>& channels() const { return m_channels; }
    bool extended() const { return m_extended; }
    std::int32_t latitude() const { return m_latitude; }
    std::int32_t longitude() const { return m_longitude; }
    std::int32_t altitude() const { return m_altitude; }
    bool metric() const { return m_metric; }
    void setMetric(bool metric) { m_metric = metric; }

    // A channel is weak when the unit says it is not usable (long layout) or its C/N0 is below 27.
    bool weak(int channel) const;

    // Cell texts of the list, channel 0..11.
    std::string rowText(int channel) const;  // "1".."12"
    Cell idCell(int channel) const;          // "7", or "---"
    Cell cn0Cell(int channel) const;         // "45 dBHz" (dark red when weak), or "-- dBHz"
    Cell elevationCell(int channel) const;   // "35.20°", or "--°" when the raw value is 0
    Cell azimuthCell(int channel) const;
    // The bar of the C/N0 column: percent of the cell's width, and its colour.
    int barPercent(int channel) const;
    CellColour barColour(int channel) const;

    // Status-bar texts.
    std::string latitudeText() const;
    std::string longitudeText() const;
    std::string altitudeText() const;
    std::string timeText() const;

    // The position for the commissioning report.
    double currentLatitude() const;
    double currentLongitude() const;
    double currentAltitude() const { return m_altitude / 100.0; }

    // Degrees from a raw angle (radians x 10 000).
    static double degrees(std::int16_t raw);

    // The samples of the last ten minutes, by satellite.
    const std::map<std::uint16_t, std::deque<Cn0Sample>>& history() const { return m_history; }

protected:
    void clear() override;
    std::unique_ptr<core::LmuMessage> request() const override;
    bool take(const core::LmuMessage& answer) override;

private:
    void record();

    std::array<GpsChannel, kChannels> m_channels{};
    bool m_extended = false;
    bool m_metric = true;
    std::int32_t m_latitude = 0;
    std::int32_t m_longitude = 0;
    std::int32_t m_altitude = 0;
    int m_utcHour = 0;
    int m_utcMinute = 0;
    int m_utcSecond = 0;
    std::map<std::uint16_t, std::deque<Cn0Sample>> m_history;
};

// The GPS status request: 83 01 12 00 00.
std::unique_ptr<core::LmuMessage> gpsStatusRequest();

}  // namespace orvento::monitor
