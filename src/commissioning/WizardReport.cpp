// The commissioning wizard's part of the report: what a run writes into the work order.
#include <cstdio>

#include "commissioning/CommissionWiz.h"

namespace orvento::commissioning {

// Builds the position table in three parts. The BTS row comes first, with delay 0. Next comes one
// row per neighbour, which takes its RTD row's delay only when both carry the same ci. Last, each
// RTD row whose ci differs from its neighbour's adds a row with no position, holding that RTD's ci
// and delay. With two rows where only the second ci differs, the table has 1 + 2 + 1 = 4 rows.
std::vector<ReportPosition> CCommissionWiz::reportPositions() const {
    std::vector<ReportPosition> table;
    table.push_back({coordinateCount(m_bts.longitude), coordinateCount(m_bts.latitude),
                     m_bts.altitude, m_referenceCi, 0});
    for (std::size_t k = 0; k < kNeighbourRows; ++k) {
        const NeighbourRow& n = m_neighbours[k];
        const RtdRow& rtd = m_rtd.rows[k];
        table.push_back({coordinateCount(n.longitude), coordinateCount(n.latitude), n.altitude,
                         n.ci, rtd.ci == n.ci ? rtd.delay : 0});
    }
    for (std::size_t k = 0; k < kNeighbourRows; ++k) {
        const RtdRow& rtd = m_rtd.rows[k];
        if (rtd.ci != m_neighbours[k].ci) table.push_back({0, 0, 0, rtd.ci, rtd.delay});
    }
    return table;
}

// Returns false and writes nothing when no work-order service is set or its document has no LMU
// loaded. A missing clock or measurement service leaves those values default-built.
bool CCommissionWiz::WriteReportContent(bool success) {
    CWorkOrderDoc* doc = m_services.workOrder ? m_services.workOrder() : nullptr;
    if (doc == nullptr || !doc->loaded()) return false;
    CCommissionReport report(*doc);
    const auto put = [&report](std::string_view name, std::string_view value) {
        report.setParameter(name, value);
    };

    put("installStatus", std::string("Commissioning ") + (success ? "was successful" : "failed"));
    const DateTime now = m_services.localTime ? m_services.localTime() : DateTime{};
    // Written as year-month-day, then T, then hour:minute:second, every field zero-padded.
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", now.year, now.month,
                  now.day, now.hour, now.minute, now.second);
    put("installDateTime", stamp);
    put("installUser", m_user.name);
    put("installActions", m_user.actions);
    put("installComments", m_user.comments);

    const LiveMeasurements live =
        m_services.measurements ? m_services.measurements() : LiveMeasurements{};
    const InstallationCodes& codes = live.installation;
    put("installSelfTest", statusText(codes.selfTest));
    put("installGPSFix", statusText(codes.gpsFix));
    put("installClockOutput", statusText(codes.clockOutput));
    put("installRFLevels", statusText(codes.rfLevels));
    put("installQ1Transmission", statusText(codes.q1Transmission));

    report.writeMeasurements(live.neighbours);
    report.writePositions(reportPositions());
    report.writeLive(live);

    const auto whole = [](std::int64_t v) { return integerText(v); };
    // 0 when alarms are off; otherwise 1 for BTS type index 0 and 2 for any other index.
    const int alarmCode = !m_system.alarms ? 0 : m_system.btsTypeIndex == 0 ? 1 : 2;
    put("lmuGPSStartSelfSurvey", whole(m_gps.startSelfSurvey ? 1 : 0));
    put("lmuGPSUseAsSurveyedPosition", whole(m_gps.useAsSurveyed ? 1 : 0));
    put("lmuBTSAntennaAltitude", whole(m_bts.altitude));
    put("lmuBTSAntennaLatitudeLocation", coordinateText(m_bts.latitude));
    put("lmuBTSAntennaLongitudeLocation", coordinateText(m_bts.longitude));
    put("lmuBtsExtFrDelay", whole(m_rf.extFrameClockDelay));
    put("lmuBtsFrDelay", whole(m_rf.frameClockDelay));
    put("lmuBtsGpsDelay", whole(m_rf.gpsAntennaDelay));
    put("lmuBtsGsmDelay", whole(m_rf.gsmAntennaDelay));
    // Indices are written with an offset: BTS type index 0 goes out as 2, and Q1 speed index 0 as
    // 3.
    put("lmuBtsType", whole(m_system.btsTypeIndex + 2));
    put("lmuClockConf", whole(m_system.clockOutput ? 1 : 0));
    put("lmuDcsPcsSelect", whole(m_band));
    // With the clock output off, the no-offset value is written, whatever frame offset was set.
    put("lmuFrameOffset",
        whole(m_system.clockOutput ? m_system.frameNumberOffset : kNoFrameNumberOffset));
    put("lmuTimeSlotOffset", whole(m_system.timeSlotOffset));
    put("lmuGPSAntennaAltitude", whole(m_gps.altitude));
    put("lmuGPSAntennaLatitudeLocation", coordinateText(m_gps.latitude));
    put("lmuGPSAntennaLongitudeLocation", coordinateText(m_gps.longitude));
    put("lmuGSMAntennaAltitude", whole(m_gps.gsmAltitude));
    put("lmuGSMAntennaLatitudeLocation", coordinateText(m_gps.gsmLatitude));
    put("lmuGSMAntennaLongitudeLocation", coordinateText(m_gps.gsmLongitude));
    put("lmuQ1Address", whole(m_q1.address));
    put("lmuQ1AlarmOutput", whole(alarmCode));
    put("lmuQ1Speed", whole(m_q1.speedIndex + 3));

    // Use-as-surveyed wins over self-survey. With both flags set the mode is the locked text; with
    // neither it is the undefined one.
    const std::uint32_t mode = m_gps.useAsSurveyed     ? core::strings::kGpsModeLocked
                               : m_gps.startSelfSurvey ? core::strings::kGpsModeSurvey
                                                       : core::strings::kUndefined;
    put("lmuGPSMode", m_services.strings->text(mode));
    // Set only after every parameter has been put.
    m_reportContent = true;
    return true;
}

}  // namespace orvento::commissioning
