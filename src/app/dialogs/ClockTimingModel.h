#pragma once

#include "app/dialogs/RecordDialogModel.h"
#include "records/ClockTimingData.h"

namespace orvento::app {

// "Clock out timing settings": how long after the GPS fix is lost the unit raises the fix-lost
// and clocks-out alarms and disables its clocks. A user with full control changes the last two;
// OK checks them and writes the record, and the dialog closes when the unit took them.
class ClockTimingModel final : public RecordDialogModel<records::CClockTimingData> {
public:
    static constexpr int kFixLostAlarmTime = 1192;    // s, shown only
    static constexpr int kClocksOutAlarmTime = 1191;  // s
    static constexpr int kClockDisableTime = 1190;    // s

    explicit ClockTimingModel(const DialogContext& context);

protected:
    void show() override;
    Outcome checkFocusLost(int control) override;
    std::vector<RangeCheck> rangeChecks() const override;
    Outcome accept() override;
};

}  // namespace orvento::app
