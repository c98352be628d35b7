#pragma once

#include "app/dialogs/RecordDialogModel.h"
#include "records/RFData.h"

namespace orvento::app {

// "Time Calculation Settings": the unit's antenna and frame clock delays, the VC-TCXO DAC value
// and the AT correction, display only. OK checks the frame clock delays before it closes.
class TimeCalculationModel final : public RecordDialogModel<records::CRFData> {
public:
    static constexpr int kGpsAntennaDelay = 1038;
    static constexpr int kGsmAntennaDelay = 1107;
    static constexpr int kFrameClockDelay = 1042;
    static constexpr int kExtFrameClockDelay = 1043;
    static constexpr int kDacValue = 1060;
    static constexpr int kAtCorrection = 1061;

    explicit TimeCalculationModel(const DialogContext& context);

protected:
    void show() override;
    std::vector<RangeCheck> rangeChecks() const override;
};

}  // namespace orvento::app
