/*
 * Builds the advanced GPS dialog as one edit box per setup string. On OK it checks each text
 * against its record field's limit, then stores every string in the record and closes with OK.
 */
#include "app/dialogs/AdvancedGpsModel.h"

namespace orvento::app {

namespace {

int setupControl(std::size_t n) {
    // n counts from 0, so n = 2 gives control 1053 and field "setupString3".
    return AdvancedGpsModel::kSetup1 + static_cast<int>(n);
}

}  // namespace

AdvancedGpsModel::AdvancedGpsModel(const core::StringTable& strings, records::CGPSData& record)
    : DialogModel(strings), m_record(record) {
    const auto table = records::CGPSData::fieldTable();
    for (std::size_t n = 0; n < records::CGPSData::kSetupStrings; ++n) {
        const records::FieldRow* f =
            records::findField(table, "setupString" + std::to_string(n + 1));
        // Boxes start enabled because nothing is read first; a field missing from the table gives
        // limit 0, no limit.
        add({.id = setupControl(n), .enabled = true, .textLimit = f != nullptr ? f->textLimit : 0});
    }
    add({.id = kIdOk, .kind = ControlKind::Button, .enabled = true});
    add({.id = kIdCancel, .kind = ControlKind::Button, .enabled = true});
}

Outcome AdvancedGpsModel::validate() {
    for (std::size_t n = 0; n < records::CGPSData::kSetupStrings; ++n)
        if (Outcome tooLong = checkTextLimit(setupControl(n)); !tooLong.isNone()) return tooLong;
    return Outcome::none();
}

Outcome AdvancedGpsModel::accept() {
    for (std::size_t n = 0; n < records::CGPSData::kSetupStrings; ++n)
        m_record.setSetupString(n, text(setupControl(n)));
    return Outcome::close(true);
}

}  // namespace orvento::app
