/*
 * Formats the unit's packed GPS angles, altitude and UTC time as display text, and turns packed
 * angles into decimal degrees. angleParts splits a packed angle's absolute value into degrees,
 * minutes, seconds and thousandths. Both the text and the decimal form build on those parts and
 * apply the sign afterwards. metricByLocale reads the user's measurement setting, which selects
 * metres or feet for altitudeText.
 */
#include "monitor/GpsPosition.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>

namespace orvento::monitor {

namespace {

constexpr const char* kDegreeSign = "\xC2\xB0";

// Latitude and longitude share this function. The hemisphere letter comes from the sign alone, so
// zero counts as north or east, and degreeDigits zero-pads the degrees: 601020345 with two digits
// gives N, 60 degrees, 10 minutes and 20.345 seconds.
std::string angleText(std::int32_t packed, const char* positive, const char* negative,
                      int degreeDigits) {
    const AngleParts p = angleParts(packed);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s %0*lld%s%02lld'%02lld.%03lld\"",
                  packed < 0 ? negative : positive, degreeDigits, static_cast<long long>(p.degrees),
                  kDegreeSign, static_cast<long long>(p.minutes), static_cast<long long>(p.seconds),
                  static_cast<long long>(p.thousandths));
    return buffer;
}

}  // namespace

AngleParts angleParts(std::int32_t packed) {
    // In 64 bits, so that the most negative value has an absolute value too.
    const std::int64_t a = std::llabs(static_cast<std::int64_t>(packed));
    // Each field is two decimal digits of the packed value, except degrees, which take every digit
    // above the seventh: 601020345 gives 60, 10, 20 and 345.
    return {a / 10'000'000, a / 100'000 % 100, a / 1000 % 100, a % 1000};
}

std::string latitudeText(std::int32_t packed) {
    return angleText(packed, "N", "S", 2);
}

std::string longitudeText(std::int32_t packed) {
    return angleText(packed, "E", "W", 3);
}

double decimalDegrees(std::int32_t packed) {
    const AngleParts p = angleParts(packed);
    // For 60, 10, 20 and 345 this is 60 + 0.16667 + 0.00556 + 0.0000958, about 60.17232. The sign
    // is applied after the sum because the parts hold only the absolute value.
    const double value = static_cast<double>(p.degrees) + static_cast<double>(p.minutes) / 60.0 +
                         static_cast<double>(p.seconds) / 3600.0 +
                         static_cast<double>(p.thousandths) / 3'600'000.0;
    return packed < 0 ? -value : value;
}

std::string altitudeText(std::int32_t centimetres, bool metric) {
    char buffer[64];
    if (metric) {
        // 12345 cm gives "123.45 m ".
        std::snprintf(buffer, sizeof buffer, "%.2f m ", centimetres / 100.0);
    } else {
        // Hundredths of a foot, the fraction cut off.
        const auto hundredths = static_cast<long long>(centimetres / 0.3048);
        // 12345 cm is 40501.97 hundredths of a foot, cut to 40501 and shown as "405.01 ft ".
        std::snprintf(buffer, sizeof buffer, "%.2f ft ", static_cast<double>(hundredths) / 100.0);
    }
    return buffer;
}

std::string timeText(int hour, int minute, int second) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hour, minute, second);
    return buffer;
}

bool metricByLocale() {
    // The user's own measurement setting, read without touching the process's locale.
    const locale_t locale = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(nullptr));
    // If the locale cannot be created, metric is assumed.
    if (locale == static_cast<locale_t>(nullptr)) return true;
    const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
    // 1 metric, 2 United States customary units.
    const bool metric = value == nullptr || value[0] != 2;
    // The locale is freed only after value has been read, since value points into the locale's
    // data.
    freelocale(locale);
    return metric;
}

}  // namespace orvento::monitor
