/*
 * Shows the clock timing record and, on OK, checks and writes back the clocks-out and
 * clock-disable times; the fix-lost time is only displayed. The clocks-out time must exceed the
 * fix-lost time: leaving its box warns early, and the range check on OK enforces it.
 */
#include "app/dialogs/ClockTimingModel.h"

#include <algorithm>

namespace orvento::app {

ClockTimingModel::ClockTimingModel(const DialogContext& context) : RecordDialogModel(context) {
    add({.id = kFixLostAlarmTime, .entryMode = 5});
    add({.id = kClocksOutAlarmTime, .entryMode = 2});
    add({.id = kClockDisableTime, .entryMode = 1});
    add({.id = kIdOk, .kind = ControlKind::Button});
    add({.id = kIdCancel, .kind = ControlKind::Button, .enabled = true});
}

void ClockTimingModel::show() {
    at(kFixLostAlarmTime).text = fieldText("fixLostAlarmTime");
    at(kClocksOutAlarmTime).text = fieldText("clocksOutAlarmTime");
    at(kClockDisableTime).text = fieldText("clockDisableTime");
    // OK is left disabled at construction; show() runs after readDone has enabled it, so this line
    // decides OK last. The fix-lost box is never enabled.
    setEnabled({kClocksOutAlarmTime, kClockDisableTime, kIdOk}, fullControl());
}

Outcome ClockTimingModel::checkFocusLost(int control) {
    if (control != kClocksOutAlarmTime) return Outcome::none();
    // A text that is no number is left to OK's check.
    const auto clocksOut = integerIn(kClocksOutAlarmTime);
    if (!clocksOut || m_record.fixLostAlarmTime() < *clocksOut) return Outcome::none();
    return Outcome::warning(core::strings::kAlarmTimeOrder,
                            strings().text(core::strings::kAlarmTimeOrder), kClocksOutAlarmTime);
}

std::vector<RangeCheck> ClockTimingModel::rangeChecks() const {
    const auto table = records::CClockTimingData::fieldTable();
    // The clocks-out alarm comes after the fix-lost alarm.
    records::ValueRange clocksOut = records::findField(table, "clocksOutAlarmTime")->entryRange();
    // E.g. a fix-lost time of 300 s and a field minimum of 0 give 301 as the lowest accepted
    // clocks-out time.
    clocksOut.min = std::max(clocksOut.min, m_record.fixLostAlarmTime() + 1.0);
    return {{kClocksOutAlarmTime, clocksOut},
            {kClockDisableTime, records::findField(table, "clockDisableTime")->entryRange()}};
}

Outcome ClockTimingModel::accept() {
    // The dereferences rely on ok() having passed rangeChecks(), which proves both boxes hold
    // integers.
    m_record.setClocksOutAlarmTime(static_cast<int>(*integerIn(kClocksOutAlarmTime)));
    m_record.setClockDisableTime(static_cast<int>(*integerIn(kClockDisableTime)));
    return write();
}

}  // namespace orvento::app
