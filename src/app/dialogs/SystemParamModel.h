#pragma once

#include <span>
#include <string_view>

#include "app/dialogs/RecordDialogModel.h"
#include "records/SystemData.h"

namespace orvento::app {

// "System Parameters": BTS type, alarms, automatic clock output with its frame number and time
// slot offsets, and the default neighbour list, display only. The offsets only apply with the
// clock output on: switching it off greys them. OK checks the offsets before it closes.
class SystemParamModel final : public RecordDialogModel<records::CSystemData> {
public:
    static constexpr int kBtsType = 1062;
    static constexpr int kAlarmsOff = 1112;
    static constexpr int kAlarmsOn = 1113;
    static constexpr int kClockOutputOff = 1045;
    static constexpr int kClockOutputOn = 1044;
    static constexpr int kFrameNumberOffset = 1046;
    static constexpr int kNeighbourList = 1064;
    static constexpr int kTimeSlotOffset = 1047;
    // The frame number offset shown while the clock output is off.
    static constexpr std::string_view kNoFrameNumberOffset = "255";
    // The first BTS type code; entry i of the list is code kFirstBtsType + i.
    static constexpr int kFirstBtsType = 2;

    explicit SystemParamModel(const DialogContext& context);

    // The names of the BTS types, in the order of their codes.
    static std::span<const std::string_view> btsTypeNames();

protected:
    void show() override;
    void clicked(int control) override;
    std::vector<RangeCheck> rangeChecks() const override;
};

}  // namespace orvento::app
