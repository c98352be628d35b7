#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/Colours.h"

// The GSM status table: its 16 rows (the reference cell, then up to 15 neighbours), the list's
// columns, and what each cell shows. Pure functions of the rows, so the window, the clipboard and
// the commissioning report all show the same.
namespace orvento::monitor {

inline constexpr int kGsmRows = 16;
inline constexpr std::uint16_t kEmptyValue = 0xFFFF;  // bsic: empty row; bcch: no channel
inline constexpr std::uint16_t kBsicNotDecoded = 0xFFFE;
inline constexpr std::int16_t kRssiFloor = -120;  // dBm; lower levels are raised to it
inline constexpr std::int32_t kNoRssiExtreme = 255;
inline constexpr double kNoValue = 255.0;  // drift, its extremes and the BER bounds

struct GSMRow {
    std::uint16_t bsic = kEmptyValue;
    std::uint16_t bcch = kEmptyValue;
    std::int16_t rssi = kRssiFloor;         // dBm
    std::int32_t rssiMin = kNoRssiExtreme;  // dBm, while measuring
    std::int32_t rssiMax = kNoRssiExtreme;
    double drift = kNoValue;  // m/s
    double driftMin = kNoValue;
    double driftMax = kNoValue;
    double berLow = kNoValue;  // %, from the BER measurement
    double berHigh = kNoValue;

    bool empty() const { return bsic == kEmptyValue; }
    bool bsicKnown() const { return bsic != kEmptyValue && bsic != kBsicNotDecoded; }
    void clear() {
        bsic = kEmptyValue;
        bcch = kEmptyValue;
        rssi = kRssiFloor;
    }
    void clearMeasurements() {
        drift = kNoValue;
        berLow = kNoValue;
        berHigh = kNoValue;
    }
    void resetExtremes() {
        rssiMin = kNoRssiExtreme;
        rssiMax = kNoRssiExtreme;
        driftMin = kNoValue;
        driftMax = kNoValue;
    }
};
using GSMRows = std::array<GSMRow, kGsmRows>;

enum class Column { Label, Bsic, Bcch, Rssi, RssiBar, RssiRange, Drift, DriftBar, DriftRange, Ber };
inline constexpr int kColumns = 10;

// A column's heading and width: 1.5 times the width of sample in the list's font, or fixedWidth
// pixels when there is no sample.
struct ColumnLayout {
    Column column;
    std::string_view heading;
    std::string_view sample;
    int fixedWidth = 0;
};
// clang-format off
inline constexpr std::array<ColumnLayout, kColumns> kColumnLayout{{
    {Column::Label, "", "XXXX"},
    {Column::Bsic, "BSIC", "XXXXX"},
    {Column::Bcch, "BCCH", "XXXXX"},
    {Column::Rssi, "RSSI", "XXXXXXXXXX"},
    {Column::RssiBar, "dBm", "", 150},
    {Column::RssiRange, "RSSI Min / Max", "XXXXXXXXXX"},
    {Column::Drift, "Drift", "XXXXXXXXXX"},
    {Column::DriftBar, "Drift m/s", "", 150},
    {Column::DriftRange, "Drift Min / Max", "XXXXXXXXXX"},
    {Column::Ber, "BER", "XXXXXXXXXX"},
}};
// clang-format on

// The colours of the monitoring lists. Window and WindowText stand for the platform's own.
enum class Colour { Window, WindowText, Label, Good, Bad, Intermediate };
constexpr Rgb rgb(Colour colour) {
    switch (colour) {
        case Colour::Window:
            return {255, 255, 255};
        case Colour::WindowText:
            return {0, 0, 0};
        case Colour::Label:
            return kLabelBackground;
        case Colour::Good:
            return kGoodColour;
        case Colour::Bad:
            return kBadColour;
        case Colour::Intermediate:
            return kIntermediateColour;
    }
    return {};
}

// A level bar: its length in percent of the cell's width (none: no bar), its colour, and the
// dotted threshold line (always Good) at markPercent of the width.
struct Bar {
    std::optional<int> percent;
    Colour colour = Colour::Good;
    int markPercent = 0;
};

// The received level is poor below -90 dBm and overloads the receiver from -39 dBm on.
inline constexpr std::int16_t kRssiLow = -90;
inline constexpr std::int16_t kRssiHigh = -39;
// A drift above 2.0 m/s is too much; the bar is full at 4.0 m/s.
inline constexpr double kDriftLimit = 2.0;
inline constexpr double kDriftFullScale = 4.0;

bool rssiOutOfRange(std::int16_t rssi);
bool driftTooHigh(double drift);

// "Ref" for row 0, "N1".."N15" for the neighbours.
std::string rowLabel(int row);
std::string cellText(const GSMRow& row, int index, Column column);
Colour textColour(const GSMRow& row, Column column);
Colour background(Column column);
std::optional<Bar> bar(const GSMRow& row, Column column);

// The table as the clipboard gets it: a header, then one line for every row, empty rows too.
std::string clipboardText(const GSMRows& rows);

// A row of the commissioning report: the cells whose BSIC is known, drift and BER in tenths.
struct ReportRow {
    std::uint16_t bcch = 0;
    std::uint16_t bsic = 0;
    std::int16_t rssi = 0;       // dBm
    std::int16_t drift10 = 0;    // 0.1 m/s
    std::int16_t berLow10 = 0;   // 0.1 %
    std::int16_t berHigh10 = 0;  // 0.1 %
    bool operator==(const ReportRow&) const = default;
};
std::vector<ReportRow> reportRows(const GSMRows& rows);

}  // namespace orvento::monitor
