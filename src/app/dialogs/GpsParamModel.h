#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/dialogs/RecordDialogModel.h"
#include "records/GPSData.h"

namespace orvento::app {

// "GPS Parameters": the unit's reference position, altitude and survey settings, display only.
// The altitude shows in metres or feet as the user's regional measurement setting says.
class GpsParamModel final : public RecordDialogModel<records::CGPSData> {
public:
    static constexpr int kLatitude = 1056;
    static constexpr int kLongitude = 1007;
    static constexpr int kAltitude = 1125;
    static constexpr int kAltitudeUnit = 1128;
    static constexpr int kDate = 1057;
    static constexpr int kTime = 1058;
    static constexpr int kStartSurvey = 1194;
    static constexpr int kUseAsSurveyed = 1195;
    static constexpr int kSurveyTime = 1059;
    static constexpr int kAdvanced = 1077;
    static constexpr double kMetresPerFoot = 0.3048;

    // The user's regional measurement setting ("0" metric, anything else imperial); empty when it
    // cannot be read.
    using MeasureSetting = std::function<std::optional<std::string>()>;

    // advanced: the Advanced button shows (it opens AdvancedGpsModel on this record).
    GpsParamModel(const DialogContext& context, bool advanced, const MeasureSetting& measure);

    // Where the Advanced dialog stores its setup strings.
    records::CGPSData& setupTarget() { return m_record; }

protected:
    void show() override;

private:
    std::optional<std::string> m_measure;
};

}  // namespace orvento::app
