#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvento::commissioning {

class CWorkOrderDoc;

// The planned values of one LMU, read from its work order: what the commissioning wizard fills
// its pages with and the GSM status view takes its band and neighbour list from. A new record has
// every integer except the survey flags at -1, latitudes at -90 and longitudes at -180 degrees.
struct CWorkOrderData {
    std::string name;  // texts in the 8-bit code page
    std::string type;
    std::int32_t q1Address = -1;
    std::int32_t q1Speed = -1;
    std::int32_t q1AlarmOutput = -1;
    std::int32_t clockConf = -1;
    double btsLongitude = -180.0;  // degrees, east positive
    double btsLatitude = -90.0;    // degrees, north positive
    double gpsLongitude = -180.0;
    double gpsLatitude = -90.0;
    double gsmLongitude = -180.0;
    double gsmLatitude = -90.0;
    std::int32_t btsAltitude = -1;  // m
    std::int32_t gpsAltitude = -1;  // cm
    std::int32_t gpsStartSelfSurvey = 0;
    std::int32_t gpsUseAsSurveyed = 0;
    std::int32_t gsmAltitude = -1;  // m
    std::int32_t band = -1;         // 0 = 900/1800 MHz, 1 = 850/1900 MHz
    std::int32_t btsType = -1;
    std::int32_t rtdDelay = -1;
    std::int32_t frameOffset = -1;         // 255: no frame offset
    std::int32_t gpsAntennaDelay = -1;     // ns
    std::int32_t gsmAntennaDelay = -1;     // ns
    std::int32_t frameClockDelay = -1;     // ns
    std::int32_t extFrameClockDelay = -1;  // ns
    std::int32_t timeSlotOffset = -1;
    // Two words per neighbour list item: BCCH number, BSIC (NCC × 8 + BCC).
    std::vector<std::uint16_t> neighbourChannels;
    // Five words per item: CellID, latitude, longitude (10^-7 degree), altitude (m), RTD delay
    // (ns).
    std::vector<std::int32_t> neighbourPositions;
};

// The frame offset that means "none": the clock configuration then reads as 0.
inline constexpr std::int32_t kNoFrameOffset = 255;

// Fills the record from the chosen LMU in a fixed order, stopping at the first parameter that is
// missing (the fields read before keep their new values). True only when every one was there. The
// parameter that was missing is named in missing.
bool ReadAll(const CWorkOrderDoc& doc, CWorkOrderData& data, std::string* missing = nullptr);

}  // namespace orvento::commissioning
