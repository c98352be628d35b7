#pragma once

#include "app/dialogs/RecordDialogModel.h"
#include "records/VersionData.h"

namespace orvento::app {

// "Version Information": the unit's software, DSP, GPS, FPGA and hardware versions and its serial
// number. It has OK only.
class VersionInfoModel final : public RecordDialogModel<records::CVersionData> {
public:
    static constexpr int kSoftwareVersion = 1065;
    static constexpr int kDspVersion = 1066;
    static constexpr int kGpsVersion = 1067;
    static constexpr int kFpgaVersion = 1068;
    static constexpr int kHwVersion = 1069;
    static constexpr int kSerialNumber = 1138;

    explicit VersionInfoModel(const DialogContext& context);

protected:
    void show() override;
};

}  // namespace orvento::app
