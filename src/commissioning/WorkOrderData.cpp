/*
 * Fills a CWorkOrderData from the chosen LMU of a loaded CWorkOrderDoc. ReadAll builds a table of
 * named read steps and runs them in table order until one fails, reporting that step's name. Each
 * step is a closure that writes one field through the document's getInteger, getReal or getText,
 * or through one of its two neighbour-list readers.
 */
#include "commissioning/WorkOrderData.h"

#include <functional>
#include <string_view>

#include "commissioning/WorkOrderDoc.h"

namespace orvento::commissioning {

namespace {

// Coordinates are stored as counts of 10^-7 degree, so 123456789 reads as 12.3456789 degrees.
constexpr double kCoordinateScale = 10'000'000.0;  // the file's 10^-7 degree per degree

}  // namespace

bool ReadAll(const CWorkOrderDoc& doc, CWorkOrderData& d, std::string* missing) {
    using Step = std::function<bool()>;
    // The step makers capture the document and the target field by reference, so the steps are
    // valid only while ReadAll runs. Each step returns the getter's result, so a missing parameter
    // stops the run.
    const auto integer = [&](std::string_view name, std::int32_t& field) {
        return [&doc, name, &field] { return doc.getInteger(name, field); };
    };
    // A parameter that is not found leaves the field untouched; a found one is scaled to degrees
    // before it is stored.
    const auto degrees = [&](std::string_view name, double& field) {
        return [&doc, name, &field] {
            double value = 0.0;
            if (!doc.getReal(name, value)) return false;
            field = value / kCoordinateScale;
            return true;
        };
    };
    const auto text = [&](std::string_view name, std::string& field) {
        return [&doc, name, &field] { return doc.getText(name, field); };
    };
    // Each row pairs a name with its step so that a failing step can be reported. Both
    // neighbour-list steps report the list's name.
    struct Row {
        std::string_view name;
        Step read;
    };
    const Row order[] = {
        {"lmuBtsExtFrDelay", integer("lmuBtsExtFrDelay", d.extFrameClockDelay)},
        {"lmuBtsFrDelay", integer("lmuBtsFrDelay", d.frameClockDelay)},
        {"lmuBtsGpsDelay", integer("lmuBtsGpsDelay", d.gpsAntennaDelay)},
        {"lmuBtsGsmDelay", integer("lmuBtsGsmDelay", d.gsmAntennaDelay)},
        {"lmuRtdDelay", integer("lmuRtdDelay", d.rtdDelay)},
        {"lmuBtsType", integer("lmuBtsType", d.btsType)},
        {"lmuClockConf", integer("lmuClockConf", d.clockConf)},
        {"lmuDcsPcsSelect", integer("lmuDcsPcsSelect", d.band)},
        {"lmuDefaultNeighbourList", [&] { return doc.ReadNeighbourChannels(d.neighbourChannels); }},
        {"lmuDefaultNeighbourList",
         [&] { return doc.ReadNeighbourPositions(d.neighbourPositions); }},
        {"lmuFrameOffset",
         [&] {
             // This step must come after lmuClockConf. A frame offset of kNoFrameOffset overrides
             // the clock configuration already read with 0, and a later clockConf read would undo
             // that.
             if (!doc.getInteger("lmuFrameOffset", d.frameOffset)) return false;
             if (d.frameOffset == kNoFrameOffset) d.clockConf = 0;
             return true;
         }},
        {"lmuTimeSlotOffset", integer("lmuTimeSlotOffset", d.timeSlotOffset)},
        {"lmuName", text("lmuName", d.name)},
        {"lmuType", text("lmuType", d.type)},
        {"lmuQ1Address", integer("lmuQ1Address", d.q1Address)},
        {"lmuQ1AlarmOutput", integer("lmuQ1AlarmOutput", d.q1AlarmOutput)},
        {"lmuQ1Speed", integer("lmuQ1Speed", d.q1Speed)},
        {"lmuBTSAntennaAltitude", integer("lmuBTSAntennaAltitude", d.btsAltitude)},
        {"lmuBTSAntennaLatitudeLocation", degrees("lmuBTSAntennaLatitudeLocation", d.btsLatitude)},
        {"lmuBTSAntennaLongitudeLocation",
         degrees("lmuBTSAntennaLongitudeLocation", d.btsLongitude)},
        {"lmuGPSAntennaAltitude", integer("lmuGPSAntennaAltitude", d.gpsAltitude)},
        {"lmuGPSAntennaLatitudeLocation", degrees("lmuGPSAntennaLatitudeLocation", d.gpsLatitude)},
        {"lmuGPSAntennaLongitudeLocation",
         degrees("lmuGPSAntennaLongitudeLocation", d.gpsLongitude)},
        {"lmuGPSStartSelfSurvey", integer("lmuGPSStartSelfSurvey", d.gpsStartSelfSurvey)},
        {"lmuGPSUseAsSurveyedPosition", integer("lmuGPSUseAsSurveyedPosition", d.gpsUseAsSurveyed)},
        {"lmuGSMAntennaAltitude", integer("lmuGSMAntennaAltitude", d.gsmAltitude)},
        {"lmuGSMAntennaLatitudeLocation", degrees("lmuGSMAntennaLatitudeLocation", d.gsmLatitude)},
        {"lmuGSMAntennaLongitudeLocation",
         degrees("lmuGSMAntennaLongitudeLocation", d.gsmLongitude)},
    };
    // Stops at the first failing step. Fields filled before it keep their new values, and later
    // fields keep what they had.
    for (const Row& row : order) {
        if (!row.read()) {
            if (missing != nullptr) *missing = row.name;
            return false;
        }
    }
    return true;
}

}  // namespace orvento::commissioning
