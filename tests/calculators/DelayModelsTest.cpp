/*
 * Checks the geodesy and delay helpers: turning latitude, longitude and height into earth-centred
 * coordinates, the radio delay between two positions, the delay along a cable from its length and
 * velocity factor, rounding nanoseconds to a 32-bit integer, and the list of cable types. Each
 * helper returns an empty optional for input it refuses, and the tests pin down which inputs those
 * are as well as worked values.
 */
#include "calculators/DelayModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace orvento::calculators {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ToEcef, KnownPointsOfTheEllipsoid) {
    struct Case {
        const char* name;
        Geodetic position;
        Ecef expected;
    };
    // With a = 6,378,137 m, a point on the equator lies a + height from the centre, and the poles
    // sit at the semi-minor axis, 6,356,752.314245 m.
    const Case cases[] = {
        {"equator, prime meridian", {0, 0, 0}, {6'378'137.0, 0, 0}},
        {"equator, 100 m up", {0, 0, 100}, {6'378'237.0, 0, 0}},
        {"equator, 90 east", {0, 90, 0}, {0, 6'378'137.0, 0}},
        {"equator, 180", {0, 180, 0}, {-6'378'137.0, 0, 0}},
        {"north pole (semi-minor axis)", {90, 0, 0}, {0, 0, 6'356'752.314245}},
        {"south pole", {-90, 0, 0}, {0, 0, -6'356'752.314245}},
        // 45 degrees: N = a / sqrt(1 - e2/2), x = y = N cos45 cos45, z = N(1 - e2) sin45.
        {"45 north, 45 east", {45, 45, 0}, {3'194'419.145, 3'194'419.145, 4'487'348.409}},
    };
    for (const Case& c : cases) {
        const auto e = toEcef(c.position);
        ASSERT_TRUE(e) << c.name;
        EXPECT_NEAR(e->x, c.expected.x, 1e-3) << c.name;
        EXPECT_NEAR(e->y, c.expected.y, 1e-3) << c.name;
        EXPECT_NEAR(e->z, c.expected.z, 1e-3) << c.name;
    }
}

TEST(ToEcef, PositionsOffTheGlobeAreRefused) {
    // Latitudes past ±90, longitudes past ±180, NaN and infinity are refused by every function
    // that takes a position, in either argument of radioDelayNs.
    const Geodetic bad[] = {
        {90.0001, 0, 0}, {-91, 0, 0},  {0, 180.5, 0}, {0, -181, 0},
        {kNan, 0, 0},    {0, kNan, 0}, {0, 0, kInf},  {kInf, 0, 0},
    };
    for (const Geodetic& p : bad) {
        EXPECT_FALSE(validPosition(p)) << p.latitude << " " << p.longitude << " " << p.height;
        EXPECT_FALSE(toEcef(p)) << p.latitude << " " << p.longitude << " " << p.height;
        EXPECT_FALSE(radioDelayNs(p, {})) << p.latitude << " " << p.longitude;
        EXPECT_FALSE(radioDelayNs({}, p)) << p.latitude << " " << p.longitude;
    }
}

TEST(RadioDelay, OneKilometreTakesAbout3335Ns) {
    // Straight up from the equator, and along the equator (1 km of arc is a shorter chord by only
    // micrometres at this scale).
    const auto up = radioDelayNs({0, 0, 0}, {0, 0, 1000});
    ASSERT_TRUE(up);
    // 1000 m at the speed of light, 299,792,458 m/s, takes 1000 / 299792458 s, which is 3335.641
    // ns.
    EXPECT_NEAR(*up, 3335.641, 1e-3);
    // The longitude span of 1 km of arc on the equator: 1000 / a radians, converted to degrees.
    const double degreesPerKm = 1000.0 / 6'378'137.0 * 180.0 / 3.14159265358979323846;
    const auto along = radioDelayNs({0, 0, 0}, {0, degreesPerKm, 0});
    ASSERT_TRUE(along);
    EXPECT_NEAR(*along, 3335.641, 1e-3);
}

TEST(RadioDelay, IsSymmetricAndZeroForTheSamePoint) {
    const Geodetic a{60.1699, 24.9384, 25}, b{60.2055, 24.6559, 80};
    // Exact equality, not a tolerance, so swapping the points must not change the result at all.
    EXPECT_EQ(*radioDelayNs(a, b), *radioDelayNs(b, a));
    EXPECT_EQ(*radioDelayNs(a, a), 0.0);
    // About 16 km apart: some 54 us.
    EXPECT_NEAR(*radioDelayNs(a, b) / 1000.0, 53.9, 0.1);
}

TEST(CableDelay, LengthOverVelocity) {
    struct Case {
        double length;
        double velocityFactor;
        double ns;
    };
    // The delay is length / (velocity factor × c): 100 m at 0.85 gives 100 / (0.85 × 299792458) s,
    // which is 392.428 ns.
    const Case cases[] = {
        {100, 0.85, 392.428},
        {100, 1.0, 333.564},
        {30, 0.66, 151.620},
        {0, 0.5, 0.0},
    };
    for (const Case& c : cases) {
        const auto ns = cableDelayNs(c.length, c.velocityFactor);
        ASSERT_TRUE(ns) << c.length << " m at " << c.velocityFactor;
        EXPECT_NEAR(*ns, c.ns, 1e-3) << c.length << " m at " << c.velocityFactor;
    }
}

TEST(CableDelay, ImpossibleCablesAreRefused) {
    // Lengths must be finite and not negative; velocity factors must be above 0 and at most 1.
    const std::pair<double, double> bad[] = {
        {-1, 0.85}, {kNan, 0.85}, {kInf, 0.85}, {10, 0},
        {10, -0.5}, {10, 1.01},   {10, kNan},   {10, kInf},
    };
    for (const auto& [length, vf] : bad)
        EXPECT_FALSE(cableDelayNs(length, vf)) << length << " " << vf;
}

TEST(RoundedNs, HalvesGoAwayFromZeroAndOutOfRangeIsRefused) {
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, while -0.4 gives 0. Both ends
    // of the 32-bit range are accepted.
    const std::pair<double, std::int32_t> cases[] = {
        {392.428, 392},
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {-0.4, 0},
        {3335.641, 3336},
        {2147483647.0, 2147483647},
        {-2147483648.0, -2147483647 - 1},
    };
    for (const auto& [ns, expected] : cases) {
        const auto r = roundedNs(ns);
        ASSERT_TRUE(r) << ns;
        EXPECT_EQ(*r, expected) << ns;
    }
    // 2147483647.5 would round to 2147483648, one past the largest 32-bit value, so it is refused
    // along with the larger values and the non-finite ones.
    for (const double bad : {2147483647.5, -2147483649.0, 1e12, kNan, kInf, -kInf})
        EXPECT_FALSE(roundedNs(bad)) << bad;
}

TEST(CableTypes, EveryTypeHasANameOfItsOwnAndAPossibleVelocityFactor) {
    ASSERT_FALSE(cableTypes().empty());
    std::set<std::string> names;
    for (const CableType& c : cableTypes()) {
        EXPECT_FALSE(c.name.empty());
        // emplace reports false as second for a name already seen, so a duplicate name fails here.
        EXPECT_TRUE(names.emplace(c.name).second) << c.name;
        EXPECT_GT(c.velocityFactor, 0.0) << c.name;
        EXPECT_LE(c.velocityFactor, 1.0) << c.name;
        EXPECT_TRUE(cableDelayNs(1.0, c.velocityFactor)) << c.name;
    }
}

}  // namespace
}  // namespace orvento::calculators
