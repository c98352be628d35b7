/*
 * Builds the model of the time calculation dialog: editable boxes for the antenna and frame clock
 * delays, and labels for the DAC value and AT correction. A table pairs each control with its
 * record field, so show() fills all six by name. rangeChecks() bounds only the two frame clock
 * delays.
 */
#include "app/dialogs/TimeCalculationModel.h"

namespace orvento::app {

namespace {

// The box of each delay or value and the record field it shows.
struct Shown {
    int control;
    const char* field;
};

// show() walks this table in order; a control added without a row here stays empty.
constexpr Shown kShown[] = {
    {TimeCalculationModel::kGpsAntennaDelay, "gpsAntennaDelay"},
    {TimeCalculationModel::kGsmAntennaDelay, "gsmAntennaDelay"},
    {TimeCalculationModel::kFrameClockDelay, "frameClockDelay"},
    {TimeCalculationModel::kExtFrameClockDelay, "extFrameClockDelay"},
    {TimeCalculationModel::kDacValue, "dacValue"},
    {TimeCalculationModel::kAtCorrection, "atCorrection"},
};

}  // namespace

TimeCalculationModel::TimeCalculationModel(const DialogContext& context)
    : RecordDialogModel(context) {
    add({.id = kGpsAntennaDelay, .entryMode = 1});
    // The GSM antenna delay box is added without an entry mode, unlike the other three delays.
    add({.id = kGsmAntennaDelay});
    add({.id = kFrameClockDelay, .entryMode = 1});
    add({.id = kExtFrameClockDelay, .entryMode = 1});
    add({.id = kDacValue, .kind = ControlKind::Label});
    add({.id = kAtCorrection, .kind = ControlKind::Label});
    add({.id = kIdOk, .kind = ControlKind::Button});
    add({.id = kIdCancel, .kind = ControlKind::Button, .enabled = true});
}

void TimeCalculationModel::show() {
    for (const Shown& s : kShown)
        at(s.control).text = fieldText(s.field);
}

std::vector<RangeCheck> TimeCalculationModel::rangeChecks() const {
    const auto table = records::CRFData::fieldTable();
    return {{kFrameClockDelay, records::findField(table, "frameClockDelay")->entryRange()},
            {kExtFrameClockDelay, records::findField(table, "extFrameClockDelay")->entryRange()}};
}

}  // namespace orvento::app
