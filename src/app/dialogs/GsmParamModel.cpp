#include "app/dialogs/GsmParamModel.h"

namespace orvento::app {

GsmParamModel::GsmParamModel(const DialogContext& context) : RecordDialogModel(context) {
    add({.id = kBand900, .kind = ControlKind::Radio});
    add({.id = kBand850, .kind = ControlKind::Radio});
    add({.id = kIdOk, .kind = ControlKind::Button});
    add({.id = kIdCancel, .kind = ControlKind::Button, .enabled = true});
}

void GsmParamModel::show() {
    // A band the unit should not hold selects neither button.
    at(kBand900).checked = m_record.band() == 0;
    at(kBand850).checked = m_record.band() == 1;
}

}  // namespace orvento::app
