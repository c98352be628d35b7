/*
 * Derives a GPS sky from the wall-clock time alone and encodes it as the bytes of the status
 * answer. tracked gives each of 24 tracks an elevation from a sine of the time over its own
 * period, drops those below 5 degrees, sets C/N0 from the elevation plus a hashed wobble, then
 * sorts highest first and keeps twelve. statusAnswer fills a zeroed buffer of the short or long
 * layout with the header, the packed position, the altitude, the UTC time of day and the channels.
 * Only the options are stored, so the same time always gives the same answer.
 */
#include "GpsSky.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "link/UnitProtocol.h"

namespace orvento::sim {

namespace {

// Five degrees in radians, about 0.0873.
constexpr double kMinElevation = 5.0 * std::numbers::pi / 180.0;
constexpr std::uint8_t kUsableCn0 = 30;
// The status answer's layout byte: up to 48 the short layout, above it the long one.
constexpr std::uint8_t kShortLayout = 48;
constexpr std::uint8_t kLongLayout = 110;
constexpr std::size_t kShortLength = 50;
constexpr std::size_t kLongLength = 113;

// Writes big-endian into bytes that already exist; the caller sizes the buffer first.
void putU16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A small, repeatable wobble in -1..1 from a satellite and a time slot.
double wobble(unsigned id, std::int64_t slot) {
    // Mixes the satellite id and the time slot into 32 bits; x % 2001 gives 0..2000, so the result
    // runs from -1.0 to 1.0 in steps of 0.001.
    std::uint32_t x =
        static_cast<std::uint32_t>(id * 2654435761u) ^ static_cast<std::uint32_t>(slot * 40503);
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return static_cast<double>(x % 2001) / 1000.0 - 1.0;
}

}  // namespace

// Splits the angle in thousandths of an arc second into degrees, minutes, seconds and thousandths,
// then puts the sign back on the whole packed number.
std::int32_t GpsSky::packedAngle(double degrees) {
    const double a = std::fabs(degrees);
    const auto thousandths = static_cast<std::int64_t>(std::llround(a * 3'600'000.0));
    const std::int64_t whole = thousandths / 3'600'000;
    const std::int64_t minutes = thousandths / 60'000 % 60;
    const std::int64_t seconds = thousandths / 1000 % 60;
    const std::int64_t rest = thousandths % 1000;
    // For 60.1723180: 216620345 thousandths give 60 degrees, 10 minutes, 20 seconds and 345,
    // packed as 601020345.
    const std::int64_t packed = whole * 10'000'000 + minutes * 100'000 + seconds * 1000 + rest;
    return static_cast<std::int32_t>(degrees < 0 ? -packed : packed);
}

std::vector<GpsSky::Satellite> GpsSky::tracked(WallClock::time_point t) const {
    const double seconds = std::chrono::duration<double>(t.time_since_epoch()).count();
    std::vector<Satellite> out;
    for (int k = 0; k < kSatellites; ++k) {
        // Each track rises and sets over a few hours; the tracks are spread round the sky.
        const double period = 4.0 * 3600.0 + 600.0 * (k % 5);
        // The 0.7 k offset staggers the tracks, so they rise at different times even when their
        // periods match.
        const double phase = 2.0 * std::numbers::pi * (seconds / period) + 0.7 * k;
        // Amplitude 1.35 rad lowered by 0.2 tops out at 1.15 rad, and a track is seen only while
        // its sine exceeds about 0.21.
        const double elevation = 1.35 * std::sin(phase) - 0.2;
        if (elevation < kMinElevation) continue;
        Satellite s;
        // Because 7 and 32 share no factor, the 24 ids are distinct: k = 0 gives 1, k = 5 gives 4.
        s.id = static_cast<std::uint8_t>(1 + (k * 7) % 32);
        s.elevation = std::min(elevation, std::numbers::pi / 2 - 0.01);
        // The azimuth turns once every six hours, each track starting k/24 of a turn further
        // round.
        s.azimuth = std::fmod(2.0 * std::numbers::pi * (k / 24.0 + seconds / (6.0 * 3600.0)),
                              2.0 * std::numbers::pi);
        const double level = 28.0 + 22.0 * std::sin(s.elevation) +
                             3.0 * wobble(s.id, static_cast<std::int64_t>(seconds / 4));
        // The slot is the time in 4-second steps, so C/N0 holds for four seconds and then wavers
        // by up to 3 dBHz.
        s.cn0 = static_cast<std::uint8_t>(std::clamp(level, 0.0, 60.0));
        s.usable = s.cn0 >= kUsableCn0;
        out.push_back(s);
    }
    // Sorting by elevation before resizing makes the twelve channels hold the twelve highest
    // satellites.
    std::sort(out.begin(), out.end(),
              [](const Satellite& a, const Satellite& b) { return a.elevation > b.elevation; });
    if (out.size() > kChannels) out.resize(kChannels);
    return out;
}

Bytes GpsSky::statusAnswer(std::uint8_t object, WallClock::time_point t) const {
    const bool extended = m_options.extended;
    // Zero-filled, so every byte not written below, including unused channels, goes out as 0.
    Bytes b(extended ? kLongLength : kShortLength, 0);
    b[0] = link::kMonitoringMessage;
    b[1] = object;
    b[2] = link::answerOperation(link::UnitOp::GpsStatus);
    b[6] = extended ? kLongLayout : kShortLayout;
    putU32(b, 9, static_cast<std::uint32_t>(packedAngle(m_options.latitude)));
    putU32(b, 13, static_cast<std::uint32_t>(packedAngle(m_options.longitude)));
    // A negative altitude travels as its two's-complement 32 bits.
    putU32(b, 17, static_cast<std::uint32_t>(m_options.altitude));
    // Flooring to days gives UTC midnight, since system_clock counts from the UTC epoch; hh_mm_ss
    // splits the rest.
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::hh_mm_ss time(std::chrono::floor<std::chrono::seconds>(t - day));
    b[23] = static_cast<std::uint8_t>(time.hours().count());
    b[24] = static_cast<std::uint8_t>(time.minutes().count());
    b[25] = static_cast<std::uint8_t>(time.seconds().count());
    const std::vector<Satellite> satellites = tracked(t);
    // At most twelve satellites: ids fill 26..37 and C/N0 38..49 of the 50 bytes, and the long
    // layout adds elevations 53..76, azimuths 77..100 and flags 101..112 of its 113.
    for (std::size_t i = 0; i < satellites.size(); ++i) {
        const Satellite& s = satellites[i];
        b[26 + i] = s.id;
        b[38 + i] = s.cn0;
        if (!extended) continue;
        // Elevation in units of 0.0001 rad: 1.15 rad is sent as 11500.
        putU16(b, 53 + 2 * i, static_cast<std::uint16_t>(std::lround(s.elevation * 10000.0)));
        // Azimuths beyond pi are sent as negative angles: the field is signed.
        const double azimuth =
            s.azimuth > std::numbers::pi ? s.azimuth - 2 * std::numbers::pi : s.azimuth;
        // An azimuth of 4.0 rad becomes -2.2832 and is sent as -22832 in two's complement.
        putU16(
            b, 77 + 2 * i,
            static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(azimuth * 10000.0))));
        b[101 + i] = s.usable ? 0x01 : 0x00;
    }
    return b;
}

}  // namespace orvento::sim
