#pragma once

#include <cstdint>
#include <string>

// The GPS status answer's position: latitude and longitude packed as the decimal digits of
// degrees, minutes, seconds and thousandths of a second (DD MM SS mmm; degrees take as many
// leading digits as they need), negative for south and west; the altitude in centimetres.
namespace orvento::monitor {

// The parts of a packed angle's absolute value.
struct AngleParts {
    std::int64_t degrees = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    std::int64_t thousandths = 0;
};
AngleParts angleParts(std::int32_t packed);

// "N 60°10'20.345\"" and "S ..." (two-digit degrees); "E 024°56'15.000\"" and "W ..." (three).
std::string latitudeText(std::int32_t packed);
std::string longitudeText(std::int32_t packed);
// Decimal degrees, negative for south and west.
double decimalDegrees(std::int32_t packed);
// "123.45 m " in metres, or "405.01 ft " in feet (the feet truncated to hundredths).
std::string altitudeText(std::int32_t centimetres, bool metric);
// "hh:mm:ss".
std::string timeText(int hour, int minute, int second);

// Whether the desktop's regional setting measures in metric units (true when it cannot be read).
bool metricByLocale();

}  // namespace orvento::monitor
