#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/Prompt.h"
#include "core/StringTable.h"

namespace orvento::commissioning {

// The commissioning wizard's pages: what each one keeps, and the checks that run when the user
// leaves it. The widgets hand over what the user entered (texts as typed, coordinates in degrees)
// and show the failure a check returns; everything else happens here.

enum class WizardPage : std::uint8_t {
    Welcome,
    Gps,
    Bts,
    BtsNeighbours,
    GsmBand,
    RfDelays,
    Rtd,
    System,
    ClockWarning,
    Q1,
};

// The full form when EOTD mode is on, the short form (Welcome, GPS, RF delays, Q1) when it is off.
enum class WizardForm : std::uint8_t { Full, Short };

std::span<const WizardPage> pagesOf(WizardForm form);

inline constexpr std::size_t kNeighbourRows = 15;   // N1..N15
inline constexpr std::size_t kSystemChannels = 16;  // the system page's neighbour channels
inline constexpr int kNoFrameNumberOffset = 255;
inline constexpr double kMetresPerFoot = 0.3048;

// Control ids of the fields a failed check puts the focus on.
namespace control {
inline constexpr int kGpsAltitude = 1125;
inline constexpr int kGsmAltitude = 1124;
inline constexpr int kSelfSurveyTime = 1059;
inline constexpr int kBtsAltitude = 1123;
inline constexpr int kNeighbourAltitude = 2001;  // of the row given with the failure
inline constexpr int kNeighbourCi = 2002;        // of the row given with the failure
inline constexpr int kGpsAntennaDelay = 1038;
inline constexpr int kGsmAntennaDelay = 1107;
inline constexpr int kFrameClockDelay = 1042;
inline constexpr int kExtFrameClockDelay = 1043;
inline constexpr int kRtdChannels = 1189;
inline constexpr int kRtdCi = 2003;     // of the row given with the failure
inline constexpr int kRtdDelay = 2004;  // of the row given with the failure
inline constexpr int kFrameNumberOffset = 1046;
inline constexpr int kNeighbourList = 1064;
inline constexpr int kTimeSlotOffset = 1047;
inline constexpr int kQ1Address = 1047;
}  // namespace control

// A check that failed: the message to show, and the field that gets the focus with its text
// selected (row 1..15 for the fields of a table row, else 0). The page stays.
struct CheckFailure {
    int control = 0;
    int row = 0;
    std::string message;
    core::PromptIcon icon = core::PromptIcon::Warning;
};
using CheckResult = std::optional<CheckFailure>;

// A calendar date and time of day (the GPS page's in UTC, the report's in local time).
struct DateTime {
    int year = 1900;
    int month = 1;  // 1..12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct GpsPageValues {
    double latitude = 0;        // degrees, north positive
    double longitude = 0;       // degrees, east positive
    std::int32_t altitude = 0;  // cm
    double gsmLatitude = 0;
    double gsmLongitude = 0;
    std::int32_t gsmAltitude = 0;  // m
    bool startSelfSurvey = false;
    bool useAsSurveyed = false;
    std::int32_t selfSurveyTime = 24;  // hours
    DateTime time{};                   // UTC

    // 0 normal, 2 a self survey starts after the next reset, 6 the position is used as surveyed.
    int modeCode() const;
};

struct BtsPageValues {
    double latitude = 0;
    double longitude = 0;
    std::int32_t altitude = 0;  // m
    std::string height = "0";
};

struct NeighbourRow {
    double latitude = 0;
    double longitude = 0;
    std::int32_t altitude = 0;  // m
    std::int32_t ci = 0;
};

struct RfPageValues {
    std::int32_t gpsAntennaDelay = 0;     // ns, 0..65535
    std::int32_t gsmAntennaDelay = 0;     // ns, -65535..65535
    std::int32_t frameClockDelay = 0;     // ns, 0..2000
    std::int32_t extFrameClockDelay = 0;  // ns, 0..2000
};

struct RtdRow {
    std::int32_t ci = 0;
    std::int32_t delay = 0;  // ns
};

struct RtdPageValues {
    std::int32_t channels = 0;  // 0..15: rows 1..channels are used
    std::array<RtdRow, kNeighbourRows> rows{};
};

struct SystemPageValues {
    int btsTypeIndex = 1;  // BTS type code - 2
    bool alarms = true;
    bool clockOutput = false;
    std::int32_t frameNumberOffset = 0;  // 255: none
    std::int32_t timeSlotOffset = 0;
    std::array<std::uint16_t, kSystemChannels> channels{};
};

struct Q1PageValues {
    std::int32_t address = 131;
    int speedIndex = 4;  // speed code - 3
};

// --- What the pages hand over on Next or Finish --------------------------------------------------

// Altitudes are shown and typed in feet when imperial is set, and kept in metres (GPS antenna: cm).
struct GpsEntry {
    double latitude = 0;
    double longitude = 0;
    std::string altitude;  // metres (or feet) with decimals
    double gsmLatitude = 0;
    double gsmLongitude = 0;
    std::string gsmAltitude;     // whole metres (or feet)
    std::string selfSurveyTime;  // hours
    bool startSelfSurvey = false;
    bool useAsSurveyed = false;
    DateTime time{};
};

struct BtsEntry {
    double latitude = 0;
    double longitude = 0;
    std::string altitude;
    std::string height;
};

struct NeighbourEntry {
    double latitude = 0;
    double longitude = 0;
    std::string altitude;
    std::string ci;
};

struct RfEntry {
    std::string gpsAntennaDelay;
    std::string gsmAntennaDelay;
    std::string frameClockDelay;
    std::string extFrameClockDelay;
};

struct RtdEntry {
    std::string channels;
    std::array<std::string, kNeighbourRows> ci{};
    std::array<std::string, kNeighbourRows> delay{};
};

struct SystemEntry {
    int btsTypeIndex = 1;
    bool alarms = true;
    bool clockOutput = false;
    std::string frameNumberOffset;
    std::string timeSlotOffset;
    std::string neighbourList;
};

// --- Text conversions and checks -----------------------------------------------------------------

// A whole decimal number (optional sign, digits, blanks around it); empty for anything else or a
// number beyond 32 bits.
std::optional<std::int32_t> wholeNumber(std::string_view text);
// A decimal number with an optional fraction; empty for anything else.
std::optional<double> decimalNumber(std::string_view text);

// A length typed in feet (imperial) or metres, in whole units of 1/perMetre metre: truncated
// toward zero after a nudge of 10^-10 away from zero, so that 12.34 m is 1234 cm and not 1233.
// Empty when the result does not fit 32 bits.
std::optional<std::int32_t> storedLength(double typed, bool imperial, double perMetre);
// A stored altitude in metres as the page shows it: metres, or feet.
double shownAltitude(double metres, bool imperial);

// The system page's neighbour list text: the sixteen channels "c1,c2,...,c16".
std::string neighbourListText(const std::array<std::uint16_t, kSystemChannels>& channels);
// Up to sixteen numbers 0..65535 separated by ","; missing ones are 0. Empty for an empty entry,
// a seventeenth number, a number out of range or any other text.
std::optional<std::array<std::uint16_t, kSystemChannels>> parseNeighbourList(std::string_view text);

// A field bound to the range min..max: 61712 for text that is no whole number, 61714 with the
// limits for a number outside them. row is the table row of the field (0 for none).
CheckResult checkBound(std::string_view text, std::int32_t min, std::int32_t max, int controlId,
                       const core::StringTable& strings, int row = 0);
// A field that takes a whole number within min..max, with its own message (given the two limits)
// for anything else.
CheckResult checkLimited(std::string_view text, std::int32_t min, std::int32_t max,
                         std::uint32_t messageId, int controlId, const core::StringTable& strings,
                         int row = 0);

// A CI field of a table: 0..65535, and a non-zero CI no other row (of cis) has. row is 1..15.
CheckResult checkCi(std::span<const std::int32_t, kNeighbourRows> cis, int row,
                    std::string_view text, int controlId, const core::StringTable& strings);

// The checks of each page, which store the values when they pass (nothing is stored otherwise).
// imperial: altitudes were typed in feet.
CheckResult storeGps(const GpsEntry& entry, bool imperial, GpsPageValues& values,
                     const core::StringTable& strings);
CheckResult storeBts(const BtsEntry& entry, bool imperial, BtsPageValues& values,
                     const core::StringTable& strings);
CheckResult storeNeighbours(std::span<const NeighbourEntry, kNeighbourRows> entries, bool imperial,
                            std::array<NeighbourRow, kNeighbourRows>& rows,
                            const core::StringTable& strings);
CheckResult storeRf(const RfEntry& entry, RfPageValues& values, const core::StringTable& strings);
CheckResult storeRtd(const RtdEntry& entry, RtdPageValues& values,
                     const core::StringTable& strings);
CheckResult storeSystem(const SystemEntry& entry, SystemPageValues& values,
                        const core::StringTable& strings);
CheckResult storeQ1(std::string_view address, int speedIndex, Q1PageValues& values,
                    const core::StringTable& strings);

}  // namespace orvento::commissioning
