#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvento::calculators {

// The delay models behind the delay calculators: radio path delays between two antennas given by
// their WGS-84 positions, and cable delays from a cable's length and velocity factor.

inline constexpr double kSpeedOfLight = 299'792'458.0;  // m/s, in vacuum (and near enough in air)

// A position on the WGS-84 ellipsoid: degrees (north and east positive), metres above it.
struct Geodetic {
    double latitude = 0;
    double longitude = 0;
    double height = 0;
};

// Earth-centred, earth-fixed coordinates in metres.
struct Ecef {
    double x = 0;
    double y = 0;
    double z = 0;
};

// Whether a position can be converted: finite, latitude -90..90, longitude -180..180.
bool validPosition(const Geodetic& position);

// The position in ECEF coordinates; empty for a position that is not valid.
std::optional<Ecef> toEcef(const Geodetic& position);

// The straight-line distance between two points, metres.
double distance(const Ecef& a, const Ecef& b);

// The time a radio signal needs along the straight line between two antennas, ns; empty when a
// position is not valid.
std::optional<double> radioDelayNs(const Geodetic& a, const Geodetic& b);

// The time a signal needs along a cable, ns: length / (velocity factor × c). Empty for a negative
// or non-finite length, or a velocity factor outside (0, 1].
std::optional<double> cableDelayNs(double lengthMetres, double velocityFactor);

// A delay rounded to whole ns (halves away from zero); empty when it is not finite or does not fit
// 32 bits.
std::optional<std::int32_t> roundedNs(double ns);

// Common coaxial cables and their velocity factors.
struct CableType {
    std::string_view name;
    double velocityFactor = 0;
};
std::span<const CableType> cableTypes();

}  // namespace orvento::calculators
