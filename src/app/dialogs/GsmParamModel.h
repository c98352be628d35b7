#pragma once

#include "app/dialogs/RecordDialogModel.h"
#include "records/GSMData.h"

namespace orvento::app {

// "GSM Parameters": the unit's GSM band, display only.
class GsmParamModel final : public RecordDialogModel<records::CGSMData> {
public:
    static constexpr int kBand900 = 1029;  // "900/1800 MHz", band 0
    static constexpr int kBand850 = 1030;  // "850/1900 MHz", band 1

    explicit GsmParamModel(const DialogContext& context);

protected:
    void show() override;
};

}  // namespace orvento::app
