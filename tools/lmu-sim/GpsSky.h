#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "ItemCatalogue.h"

namespace orvento::sim {

using WallClock = std::chrono::system_clock;

// The simulated unit's antenna position and how its GPS status answer is laid out.
struct SkyOptions {
    bool extended = true;          // elevation, azimuth and channel flags in the answer
    double latitude = 60.1723180;  // decimal degrees, north positive
    double longitude = 24.9375;    // east positive
    std::int32_t altitude = 1200;  // centimetres
};

// A GPS constellation that moves with the clock: 24 satellites on slowly turning tracks, seen from
// the antenna while above 5 degrees, the twelve highest in the receiver's channels. C/N0 grows with
// the elevation and wavers a little from one poll to the next; a channel is usable from C/N0 30.
class GpsSky {
public:
    static constexpr int kChannels = 12;
    static constexpr int kSatellites = 24;

    struct Satellite {
        std::uint8_t id = 0;
        double elevation = 0;  // radians
        double azimuth = 0;    // radians, 0..2 pi
        std::uint8_t cn0 = 0;  // dBHz
        bool usable = false;
    };

    explicit GpsSky(SkyOptions options = {}) : m_options(options) {}

    // The satellites in the channels at time t, highest first (at most twelve).
    std::vector<Satellite> tracked(WallClock::time_point t) const;
    // The GPS status answer (type 83, the given object, operation 13) at time t.
    Bytes statusAnswer(std::uint8_t object, WallClock::time_point t) const;

    const SkyOptions& options() const { return m_options; }
    void setExtended(bool extended) { m_options.extended = extended; }

    // Decimal degrees packed as the answer carries them: DD MM SS mmm as decimal digits.
    static std::int32_t packedAngle(double degrees);

private:
    SkyOptions m_options;
};

}  // namespace orvento::sim
