/*
 * Builds the GPS parameter dialog without any write of its own. The constructor reads the
 * measurement setting once and fixes the altitude unit label from it. show() fills the position,
 * altitude and survey fields after the record is read. Only Cancel and, when requested, Advanced
 * start enabled.
 */
#include "app/dialogs/GpsParamModel.h"

#include "core/Text.h"

namespace orvento::app {

GpsParamModel::GpsParamModel(const DialogContext& context, bool advanced,
                             const MeasureSetting& measure)
    : RecordDialogModel(context), m_measure(measure ? measure() : std::nullopt) {
    // An unreadable setting leaves the label at "m".
    const bool feet = m_measure && core::trimmed(*m_measure) != "0";
    add({.id = kLatitude, .kind = ControlKind::Coordinate});
    add({.id = kLongitude, .kind = ControlKind::Coordinate});
    add({.id = kAltitude});
    add({.id = kAltitudeUnit, .kind = ControlKind::Label, .text = feet ? "ft." : "m"});
    // The unit does not give its date and time: the pickers stay empty.
    add({.id = kDate, .kind = ControlKind::Date});
    add({.id = kTime, .kind = ControlKind::Date});
    add({.id = kStartSurvey, .kind = ControlKind::Check});
    add({.id = kUseAsSurveyed, .kind = ControlKind::Check});
    add({.id = kSurveyTime});
    add({.id = kAdvanced, .kind = ControlKind::Button, .enabled = advanced, .visible = advanced});
    add({.id = kIdOk, .kind = ControlKind::Button});
    add({.id = kIdCancel, .kind = ControlKind::Button, .enabled = true});
}

void GpsParamModel::show() {
    DialogControl& latitude = at(kLatitude);
    latitude.degrees = m_record.latitude();
    latitude.text = fieldText("latitude");
    DialogControl& longitude = at(kLongitude);
    longitude.degrees = m_record.longitude();
    longitude.text = fieldText("longitude");
    // The record keeps centimetres; the box shows metres, or feet.
    if (m_measure) {
        // E.g. 12345 cm gives 123.45 m, shown as "123.45", or "405.02" in feet; with no setting
        // the box stays empty.
        const double metres = m_record.altitude() / 100.0;
        at(kAltitude).text =
            twoDecimals(core::trimmed(*m_measure) == "0" ? metres : metres / kMetresPerFoot);
    }
    at(kSurveyTime).text = fieldText("selfSurveyTime");
    at(kUseAsSurveyed).checked = m_record.useAsSurveyed();
    at(kStartSurvey).checked = m_record.startSurvey();
}

}  // namespace orvento::app
