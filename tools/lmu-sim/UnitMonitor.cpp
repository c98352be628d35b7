/*
 * Builds the status views' answers from a GpsSky, a Constellation and a self-survey timer, all
 * read against now(), which uses the configured clock when one is set. booted() starts the survey
 * only in self-survey mode, and surveying() ends it once its total time has passed.
 * installationStatus() appends the survey's progress only while it runs. The statistics and
 * history answers first advance the constellation to now().
 */
#include "UnitMonitor.h"

#include "link/UnitProtocol.h"

namespace orvento::sim {

namespace {

// The installation answer's state bytes.
constexpr std::uint8_t kSelfTestsPassed = 0;
constexpr std::uint8_t kFixNone = 2;
constexpr std::uint8_t kFixSurvey = 3;
constexpr std::uint8_t kFixLocked = 4;
constexpr std::uint8_t kClockOn = 1;
constexpr std::uint8_t kCheckOk = 1;
constexpr std::size_t kFixSatellites = 4;

// Big-endian: 3600 (0x00000E10) becomes 00 00 0E 10.
void putU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
}

}  // namespace

UnitMonitor::UnitMonitor(MonitorOptions options)
    : m_options(std::move(options)),
      m_sky(m_options.sky),
      m_constellation(now(), m_options.historyDays) {}

WallClock::time_point UnitMonitor::now() const {
    return m_options.clock ? m_options.clock() : WallClock::now();
}

Bytes UnitMonitor::gpsStatus(std::uint8_t object) {
    return m_sky.statusAnswer(object, now());
}

void UnitMonitor::booted(std::uint16_t receiverMode, std::uint16_t surveyHours) {
    m_surveyStart.reset();
    if (receiverMode != kSelfSurveyMode) return;
    m_surveyStart = now();
    // Hours become seconds, with 0 counted as one hour: 24 gives 86400.
    m_surveyTotal = 3600u * (surveyHours == 0 ? 1u : surveyHours);
}

bool UnitMonitor::surveying() {
    if (!m_surveyStart) return false;
    // The survey ends lazily, when a query finds its total time has passed.
    if (now() - *m_surveyStart >= std::chrono::seconds(m_surveyTotal)) m_surveyStart.reset();
    return m_surveyStart.has_value();
}

Bytes UnitMonitor::installationStatus() {
    Bytes b{link::kParameterMessage, link::kInstallationObject,
            link::answerOperation(link::UnitOp::InstallationStatus)};
    const bool survey = surveying();
    // Four or more tracked satellites count as a fix; a running survey takes precedence in the
    // state byte.
    const bool fix = m_sky.tracked(now()).size() >= kFixSatellites;
    b.push_back(kSelfTestsPassed);
    b.push_back(survey ? kFixSurvey : fix ? kFixLocked : kFixNone);
    b.push_back(kClockOn);
    b.push_back(kCheckOk);
    b.push_back(kCheckOk);
    // Without a survey the answer stops at 8 bytes.
    if (!survey) return b;
    const auto done = std::chrono::duration_cast<std::chrono::seconds>(now() - *m_surveyStart);
    b.push_back(0);  // bytes 8 carries nothing
    putU32(b, static_cast<std::uint32_t>(done.count()));
    putU32(b, m_surveyTotal);
    return b;
}

Bytes UnitMonitor::statistics() {
    m_constellation.advance(now(), m_sky);
    return m_constellation.statisticsAnswer();
}

Bytes UnitMonitor::history() {
    m_constellation.advance(now(), m_sky);
    return m_constellation.historyAnswer();
}

Bytes monitorAnswer(UnitMonitor& monitor, std::uint8_t operation, std::uint8_t object) {
    using link::UnitOp;
    if (operation == link::requestOperation(UnitOp::GpsStatus)) return monitor.gpsStatus(object);
    if (operation == link::requestOperation(UnitOp::InstallationStatus))
        return monitor.installationStatus();
    if (operation == link::requestOperation(UnitOp::ConstellationStatistics))
        return monitor.statistics();
    // Any other operation gets the history; only the four monitoring operations are routed here.
    return monitor.history();
}

}  // namespace orvento::sim
