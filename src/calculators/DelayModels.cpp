/*
 * Provides the delay arithmetic behind the calculators. It converts geodetic positions to
 * Earth-centred coordinates on the WGS-84 ellipsoid and gives the straight-line radio delay
 * between two positions. It also gives a cable's delay from its length and velocity factor, rounds
 * delays to whole ns, and lists the known cable types. Each conversion returns an empty optional
 * instead of a number when its inputs are out of range or not finite.
 */
#include "calculators/DelayModels.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace orvento::calculators {

namespace {

// WGS-84 ellipsoid.
constexpr double kSemiMajorAxis = 6'378'137.0;         // m
constexpr double kFlattening = 1.0 / 298.257'223'563;  // dimensionless
// The eccentricity squared is e² = f(2 − f), about 0.00669.
constexpr double kEccentricitySquared = kFlattening * (2.0 - kFlattening);

constexpr double kNsPerSecond = 1e9;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The types are listed in rising velocity factor, from 0.66 to 0.89.
constexpr std::array kCables = {
    CableType{"RG-58 / RG-59 / RG-213 (solid PE)", 0.66},
    CableType{"RG-142 / RG-400 (PTFE)", 0.70},
    CableType{"RG-8X (foam PE)", 0.78},
    CableType{"RG-6 (foam PE)", 0.83},
    CableType{"240-size low-loss (foam PE)", 0.84},
    CableType{"400-size low-loss (foam PE)", 0.85},
    CableType{"600-size low-loss (foam PE)", 0.87},
    CableType{"1/2 in. corrugated (foam PE)", 0.88},
    CableType{"7/8 in. corrugated (foam PE)", 0.89},
};

}  // namespace

// Height only has to be finite; latitude must lie in [-90, 90] and longitude in [-180, 180], ends
// included.
bool validPosition(const Geodetic& p) {
    return std::isfinite(p.latitude) && std::isfinite(p.longitude) && std::isfinite(p.height) &&
           p.latitude >= -90.0 && p.latitude <= 90.0 && p.longitude >= -180.0 &&
           p.longitude <= 180.0;
}

std::optional<Ecef> toEcef(const Geodetic& p) {
    if (!validPosition(p)) return std::nullopt;
    const double lat = radians(p.latitude);
    const double lon = radians(p.longitude);
    const double sinLat = std::sin(lat);
    // The radius of curvature in the prime vertical.
    const double n = kSemiMajorAxis / std::sqrt(1.0 - kEccentricitySquared * sinLat * sinLat);
    // Latitude 0, longitude 0 and height 0 give (6,378,137, 0, 0). At latitude 90, n·(1 − e²)
    // makes z about 6,356,752 m, the polar semi-axis.
    return Ecef{(n + p.height) * std::cos(lat) * std::cos(lon),
                (n + p.height) * std::cos(lat) * std::sin(lon),
                (n * (1.0 - kEccentricitySquared) + p.height) * sinLat};
}

double distance(const Ecef& a, const Ecef& b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The delay follows the straight chord through the Earth between the two points, not a path along
// the surface; identical points give 0.
std::optional<double> radioDelayNs(const Geodetic& a, const Geodetic& b) {
    const auto ea = toEcef(a);
    const auto eb = toEcef(b);
    if (!ea || !eb) return std::nullopt;
    return distance(*ea, *eb) / kSpeedOfLight * kNsPerSecond;
}

std::optional<double> cableDelayNs(double lengthMetres, double velocityFactor) {
    // A length of 0 is allowed and gives 0 ns; a factor of 0 or above 1 gives no delay.
    if (!std::isfinite(lengthMetres) || lengthMetres < 0.0) return std::nullopt;
    if (!std::isfinite(velocityFactor) || velocityFactor <= 0.0 || velocityFactor > 1.0)
        return std::nullopt;
    // With kSpeedOfLight in m/s, 100 m of cable at factor 0.85 gives about 392.4 ns.
    return lengthMetres / (velocityFactor * kSpeedOfLight) * kNsPerSecond;
}

std::optional<std::int32_t> roundedNs(double ns) {
    if (!std::isfinite(ns)) return std::nullopt;
    // std::round rounds halves away from zero: 402.5 becomes 403 and -2.5 becomes -3.
    const double rounded = std::round(ns);
    // Values outside the int32 range give no result instead of an out-of-range cast.
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

std::span<const CableType> cableTypes() {
    return kCables;
}

}  // namespace orvento::calculators
