#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commissioning/WorkOrderDoc.h"
#include "core/StringTable.h"
#include "monitor/GSMTable.h"

namespace orvento::commissioning {

// What the report takes from the GPS status: the measured position.
struct GpsFix {
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
    double altitude = 0;   // m
};

// The five codes of the installation status (see statusText).
struct InstallationCodes {
    int selfTest = 2;
    int gpsFix = 2;
    int clockOutput = 2;
    int rfLevels = 2;
    int q1Transmission = 2;
};

// The live values the report shows: taken at the end of a run and again before each save.
struct LiveMeasurements {
    GpsFix gps;
    InstallationCodes installation;
    std::vector<monitor::ReportRow> neighbours;  // the GSM status rows whose BSIC is known
};

// One entry of the position table the default neighbour list is refreshed from.
struct ReportPosition {
    std::int32_t longitude = 0;  // 10^-7 degree
    std::int32_t latitude = 0;   // 10^-7 degree
    std::int32_t altitude = 0;   // m
    std::int32_t ci = 0;
    std::int32_t delay = 0;  // ns, RTD compensation
};

// Value texts of the report.
// A whole number.
std::string integerText(std::int64_t value);
// Degrees as a whole count of 10^-7 degree (rounded down; a product within a millionth of a
// count of a whole count is that count, so 60.1234567 gives 601234567).
std::string coordinateText(double degrees);
// Metres as whole centimetres, rounded down the same way.
std::string measuredAltitudeText(double metres);
// A drift or BER in tenths: empty for 2550 (not measured), otherwise "%.1f" of the tenths / 10.
std::string tenthsText(std::int16_t tenths);
// The installation status texts: 0 "Not OK", 1 "OK", 2 "Unknown", 3 "OFF", 4 "ON",
// 5 "Undefined", 6 "Survey", 7 "Locked"; any other code "Undefined".
std::string_view statusText(int code);

// Degrees as a count of 10^-7 degree, rounded down as in coordinateText; saturates at 32 bits.
std::int32_t coordinateCount(double degrees);

// Writes the installation results into the work order held by doc (the chosen LMU's element) and
// saves the whole document as the report. Values are p elements found by name below the LMU (or
// below a list item) and created at its end when missing.
class CCommissionReport {
public:
    explicit CCommissionReport(CWorkOrderDoc& doc) : m_doc(doc) {}

    // Sets the text of the parameter name below context (the LMU when null); false when nothing is
    // loaded, the name cannot be used or a node cannot be made.
    bool setParameter(std::string_view name, std::string_view value, XmlNode* context = nullptr);

    // The measured neighbours: the default list's items that match a row (by BCCH and BSIC) take
    // its RSSI, drift and BER (unmatched items -120 dBm and empty texts); the rows left over
    // replace the off list's items.
    void writeMeasurements(std::vector<monitor::ReportRow> rows);
    // The default list's items take the position, altitude and delay of the first entry with
    // their CellID (zeros when there is none); entries left over with a CI, and with a position
    // or a delay, become new items.
    void writePositions(std::vector<ReportPosition> table);
    // The measured position and the installation status.
    void writeLive(const LiveMeasurements& live);
    // What the report command refreshes before saving: measurements, position, status.
    void refreshMeasurements(const LiveMeasurements& live);

    struct SaveResult {
        bool ok = false;
        std::string message;  // for the user when !ok
    };
    // Writes the document to a new file beside path and renames it over path: a failed save
    // leaves what was there before.
    SaveResult save(const std::filesystem::path& path, const core::StringTable& strings) const;

private:
    // The items of the named list below the LMU; empty with ok false when there is no list.
    std::vector<XmlNode*> listItems(std::string_view listName, XmlNode** list) const;
    bool itemInteger(XmlNode* item, std::string_view name, std::int32_t& value) const;

    CWorkOrderDoc& m_doc;
};

}  // namespace orvento::commissioning
