/*
 * Builds the model of the read-only version dialog: six labels filled from the record's fields
 * through a control-to-field table, plus an OK button and no Cancel.
 */
#include "app/dialogs/VersionInfoModel.h"

namespace orvento::app {

namespace {

struct Shown {
    int control;
    const char* field;
};

constexpr Shown kShown[] = {
    {VersionInfoModel::kSoftwareVersion, "softwareVersion"},
    {VersionInfoModel::kDspVersion, "dspVersion"},
    {VersionInfoModel::kGpsVersion, "gpsVersion"},
    {VersionInfoModel::kFpgaVersion, "fpgaVersion"},
    {VersionInfoModel::kHwVersion, "hwVersion"},
    {VersionInfoModel::kSerialNumber, "serialNumber"},
};

// A unit without a serial number answers the single byte 0xFF.
constexpr std::string_view kNoSerialNumber = "\xFF";

}  // namespace

VersionInfoModel::VersionInfoModel(const DialogContext& context) : RecordDialogModel(context) {
    for (const Shown& s : kShown)
        add({.id = s.control, .kind = ControlKind::Label});
    add({.id = kIdOk, .kind = ControlKind::Button});
}

void VersionInfoModel::show() {
    for (const Shown& s : kShown)
        at(s.control).text = fieldText(s.field);
    // The raw field is compared, not its text. Only then is the label replaced by "--", so the
    // placeholder overrides what fieldText() gave.
    if (m_record.serialNumber() == kNoSerialNumber) at(kSerialNumber).text = "--";
}

}  // namespace orvento::app
