/*
 * Builds the model of the system parameters dialog: a BTS type combo filled from a fixed name
 * list, two radio pairs for alarms and clock output, and text boxes for the offsets and the
 * neighbour list. show() maps the record's values onto these controls. clicked() keeps each radio
 * pair exclusive and enables the offset boxes together with the clock output. rangeChecks() gives
 * the entry ranges of the two offsets from the record's field table.
 */
#include "app/dialogs/SystemParamModel.h"

#include <array>

namespace orvento::app {

// The array is static, so the returned span stays valid after the call.
std::span<const std::string_view> SystemParamModel::btsTypeNames() {
    static constexpr std::array<std::string_view, 6> kNames = {
        "QX40/QY17/QZ33", "Brennic", "Velmar", "Ostrid", "Caldry", "Other"};
    return kNames;
}

SystemParamModel::SystemParamModel(const DialogContext& context) : RecordDialogModel(context) {
    DialogControl combo{.id = kBtsType, .kind = ControlKind::Combo};
    for (std::string_view name : btsTypeNames())
        combo.items.emplace_back(name);
    add(std::move(combo));
    add({.id = kAlarmsOff, .kind = ControlKind::Radio});
    add({.id = kAlarmsOn, .kind = ControlKind::Radio});
    add({.id = kClockOutputOff, .kind = ControlKind::Radio});
    add({.id = kClockOutputOn, .kind = ControlKind::Radio});
    add({.id = kFrameNumberOffset, .entryMode = 1});
    add({.id = kNeighbourList, .entryMode = 3});
    add({.id = kTimeSlotOffset, .entryMode = 1});
    add({.id = kIdOk, .kind = ControlKind::Button});
    add({.id = kIdCancel, .kind = ControlKind::Button, .enabled = true});
}

void SystemParamModel::show() {
    // Codes map to list positions by subtracting kFirstBtsType: code 2 selects entry 0, code 7
    // selects entry 5, and any code outside 2 to 7 selects nothing (-1).
    const int index = m_record.btsType() - kFirstBtsType;
    at(kBtsType).selection =
        index >= 0 && index < static_cast<int>(btsTypeNames().size()) ? index : -1;
    // Alarms 1 and 2 are both on.
    at(kAlarmsOn).checked = m_record.alarms() != 0;
    at(kAlarmsOff).checked = m_record.alarms() == 0;
    // Any nonzero value counts as on. With it off, the frame number box shows kNoFrameNumberOffset
    // instead of the record's value.
    const bool clockOutput = m_record.autoClockOutput() != 0;
    at(kClockOutputOn).checked = clockOutput;
    at(kClockOutputOff).checked = !clockOutput;
    at(kFrameNumberOffset).text =
        clockOutput ? fieldText("frameNumberOffset") : std::string(kNoFrameNumberOffset);
    std::string neighbours;
    for (std::size_t i = 0; i < records::CSystemData::kNeighbours; ++i)
        neighbours += (i == 0 ? "" : ",") + fieldText("neighbour", i);
    at(kNeighbourList).text = neighbours;
    at(kTimeSlotOffset).text = fieldText("timeSlotOffset");
}

void SystemParamModel::clicked(int control) {
    // Radio groups: the button clicked is on, its partner off.
    const auto pick = [this](int on, int off) {
        at(on).checked = true;
        at(off).checked = false;
    };
    // Only the four radio ids reach changed(); any other control returns early without marking the
    // dialog changed.
    switch (control) {
        case kAlarmsOff:
            pick(kAlarmsOff, kAlarmsOn);
            break;
        case kAlarmsOn:
            pick(kAlarmsOn, kAlarmsOff);
            break;
        case kClockOutputOff:
            pick(kClockOutputOff, kClockOutputOn);
            // Both offsets apply only with the clock output on, so they are greyed together and
            // enabled together.
            setEnabled({kFrameNumberOffset, kTimeSlotOffset}, false);
            break;
        case kClockOutputOn:
            pick(kClockOutputOn, kClockOutputOff);
            setEnabled({kFrameNumberOffset, kTimeSlotOffset}, true);
            break;
        default:
            return;
    }
    changed();
}

std::vector<RangeCheck> SystemParamModel::rangeChecks() const {
    // The ranges come from the record type's field table, not from the values just read.
    const auto table = records::CSystemData::fieldTable();
    return {{kFrameNumberOffset, records::findField(table, "frameNumberOffset")->entryRange()},
            {kTimeSlotOffset, records::findField(table, "timeSlotOffset")->entryRange()}};
}

}  // namespace orvento::app
