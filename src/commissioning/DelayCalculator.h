#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orvento::commissioning {

// The parameter blocks the delay calculator libraries take. Their byte layout is shared with the
// libraries, which are built and delivered separately: keep every offset as it is.

// The GSM delay calculator's block (56 bytes). The wizard writes the flag, the target position
// and the neighbour number and reads the result; the remaining fields are the calculator's own
// memory between calls (what the installer entered last), which the wizard never touches.
struct CalcParam {
    std::int32_t referenceBts = 0;       // 1 while the reference BTS antenna's delay is worked out
    std::int32_t lmuAltitude = 0;        // calculator's own: LMU GSM antenna altitude, m
    double lmuLatitude = 0;              // calculator's own: LMU GSM antenna latitude, degrees
    double lmuLongitude = 0;             // calculator's own: LMU GSM antenna longitude, degrees
    double longitude = 0;                // target antenna longitude, degrees, east positive
    double latitude = 0;                 // target antenna latitude, degrees, north positive
    std::int32_t targetAltitude = 0;     // calculator's own: target antenna altitude, m
    std::uint16_t cableDecimetres = 0;   // calculator's own: cable length, 0.1 m
    std::uint16_t velocityPerMille = 0;  // calculator's own: cable velocity factor, 1/1000
    std::int32_t result = 0;             // the delay in ns, valid after an accepted call
    std::int32_t neighbour = 0;          // 1..15 for a neighbour's RTD calculation
};
static_assert(sizeof(CalcParam) == 56);
static_assert(offsetof(CalcParam, referenceBts) == 0);
static_assert(offsetof(CalcParam, lmuAltitude) == 4);
static_assert(offsetof(CalcParam, lmuLatitude) == 8);
static_assert(offsetof(CalcParam, lmuLongitude) == 16);
static_assert(offsetof(CalcParam, longitude) == 24);
static_assert(offsetof(CalcParam, latitude) == 32);
static_assert(offsetof(CalcParam, targetAltitude) == 40);
static_assert(offsetof(CalcParam, cableDecimetres) == 44);
static_assert(offsetof(CalcParam, velocityPerMille) == 46);
static_assert(offsetof(CalcParam, result) == 48);
static_assert(offsetof(CalcParam, neighbour) == 52);

// The frame clock delay calculator's block: the delay in ns, passed in and read back.
struct CalcFCLKParam {
    std::int32_t delay = 0;
};
static_assert(sizeof(CalcFCLKParam) == 4);
static_assert(offsetof(CalcFCLKParam, delay) == 0);

// The GPS antenna delay calculator's block: the delay in ns, passed in and read back.
struct CalcGPSParam {
    std::int32_t delay = 0;
};
static_assert(sizeof(CalcGPSParam) == 4);
static_assert(offsetof(CalcGPSParam, delay) == 0);

// The two libraries: the GSM one (ShowCalculator) and the clock and GPS one
// (FClkDelayCalculator, ShowPellonCalculator).
enum class CalculatorLibrary : std::uint8_t { Gsm, ClockGps };

// Why a calculator cannot be used: the library's file name, where it was looked for, and what
// went wrong (not found, not loadable, an entry point missing).
struct CalculatorUnavailable {
    std::string library;
    std::string lookedIn;
    std::string reason;
};

// The delay calculators as the wizard sees them. Each call shows the calculator's modal window on
// the calling (user-interface) thread and returns 1 when the user accepted a result; the result is
// then in the block. Before a call the wizard asks load() for the library the call needs.
class DelayCalculators {
public:
    virtual ~DelayCalculators() = default;

    // Makes the library usable; empty when it is, else why not.
    virtual std::optional<CalculatorUnavailable> load(CalculatorLibrary library) = 0;

    virtual int showCalculator(CalcParam& param) = 0;
    virtual int fclkDelayCalculator(CalcFCLKParam& param) = 0;
    virtual int showGpsCalculator(CalcGPSParam& param) = 0;
};

}  // namespace orvento::commissioning
