/*
 * Reads the constellation log record through three request and answer steps on the unit link, and
 * advances the log dialog's progress bar. start() resets the stored values and sends the position
 * request. Each answer reaching onMessage is checked against the head expected for the current
 * step, stored by a take helper and followed by the next request through sendNext. finish() then
 * sets Done or Failed and notifies kReadDone. m_step alone decides which answer is accepted, so
 * the order Position, SerialNumber, History is fixed.
 */
#include "monitor/ConstLogData.h"

#include "link/UnitProtocol.h"
#include "monitor/GpsPosition.h"
#include "monitor/MonitorModel.h"

namespace orvento::monitor {

namespace {

// Byte positions in the answers, counted from the message start; the serial number text shares
// offset 9 with the latitude but comes in another answer.
constexpr std::int32_t kStatusOffset = 3;
constexpr std::int32_t kLatitudeOffset = 9;
constexpr std::int32_t kLongitudeOffset = 13;
constexpr std::int32_t kAltitudeOffset = 17;
constexpr std::int32_t kSerialNumberOffset = 9;

}  // namespace

CConstLogData::CConstLogData(const records::RecordContext& context)
    : CDataClass(context, link::kConstellationLogObject, kReadDone), m_link(context.handler) {}

std::unique_ptr<core::LmuMessage> CConstLogData::positionRequest() {
    auto message = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*message, link::UnitOp::GpsStatus, link::kConstellationLogObject);
    message->appendU16(0);
    return message;
}

std::unique_ptr<core::LmuMessage> CConstLogData::serialNumberRequest() {
    return readRequest(link::kUnitObject, kSerialNumberItem);
}

std::unique_ptr<core::LmuMessage> CConstLogData::historyRequest() {
    auto message = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*message, link::UnitOp::ConstellationHistory);
    message->appendU16(0);
    return message;
}

bool CConstLogData::start() {
    // Clearing comes before the connection check, so a failed start leaves zeros and an empty
    // serial number, and positionMissing() then reports true.
    m_latitude = m_longitude = m_altitude = 0;
    m_serialNumber.clear();
    m_history.clear();
    if (m_link == nullptr || !IsConnected()) {
        m_step = Step::Failed;
        return false;
    }
    sendNext(positionRequest(), Step::Position);
    return true;
}

void CConstLogData::sendNext(std::unique_ptr<core::LmuMessage> request, Step next) {
    // The step is set before sending, so it already names the answer being waited for when the
    // request goes out.
    m_step = next;
    m_link->sendRecord(std::move(request));
}

void CConstLogData::finish(bool ok) {
    m_step = ok ? Step::Done : Step::Failed;
    Notify(kReadDone, ok);
}

bool CConstLogData::takePosition(const core::LmuMessage& answer) {
    AnswerReader in(answer);
    std::uint8_t status = 0;
    std::int32_t latitude = 0, longitude = 0, altitude = 0;
    // A nonzero status or a short answer fails the whole read; the three coordinates are stored
    // only when all three were read.
    if (!in.u8(kStatusOffset, status) || status != 0) return false;
    if (!in.i32(kLatitudeOffset, latitude) || !in.i32(kLongitudeOffset, longitude) ||
        !in.i32(kAltitudeOffset, altitude))
        return false;
    m_latitude = latitude;
    m_longitude = longitude;
    m_altitude = altitude;
    return true;
}

bool CConstLogData::takeSerialNumber(const core::LmuMessage& answer) {
    std::uint8_t status = 0;
    // The read answer's status follows the length byte.
    if (!answer.readU8(8, status) || status != 0) return false;
    m_serialNumber.clear();
    // At most 11 bytes, offsets 9 to 19; a zero byte or the end of the answer stops early and
    // still counts as success, so four characters followed by 0 give a four-character serial
    // number.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(kSerialNumberLength); ++i) {
        std::uint8_t c = 0;
        if (!answer.readU8(kSerialNumberOffset + i, c) || c == 0) break;
        m_serialNumber += static_cast<char>(c);
    }
    return true;
}

core::LResult CConstLogData::onMessage(core::Message& msg) {
    if (msg.id != core::WM_LMU_RECEIVED) return 0;
    const bool running =
        m_step == Step::Position || m_step == Step::SerialNumber || m_step == Step::History;
    if (msg.wParam == 0) {
        // A request went unanswered or could not be sent: the log cannot be read.
        if (running) finish(false);
        return 0;
    }
    const std::unique_ptr<core::LmuMessage> answer = msg.payload.take<core::LmuMessage>();
    // Outside the three running steps (Idle, Done, Failed) answers are dropped; below, an answer
    // whose head does not fit the current step is ignored rather than failed, and the record keeps
    // waiting for the right one.
    if (!answer || !running) return 0;
    switch (m_step) {
        case Step::Position:
            if (!hasHead(*answer, link::kMonitoringMessage, link::kConstellationLogObject,
                         link::answerOperation(link::UnitOp::GpsStatus)))
                return 0;
            if (!takePosition(*answer)) {
                finish(false);
                return 0;
            }
            sendNext(serialNumberRequest(), Step::SerialNumber);
            return 0;
        case Step::SerialNumber:
            if (!hasHead(*answer, link::kParameterMessage, link::kUnitObject,
                         link::answerOperation(link::UnitOp::ItemRead)))
                return 0;
            if (!takeSerialNumber(*answer)) {
                finish(false);
                return 0;
            }
            sendNext(historyRequest(), Step::History);
            return 0;
        case Step::History:
            if (!hasHead(*answer, link::kMonitoringMessage, link::kConstellationLogObject,
                         link::answerOperation(link::UnitOp::ConstellationHistory)))
                return 0;
            // The history answer ends the read, and finish reports whether all seven days parsed.
            finish(m_history.parse(*answer));
            return 0;
        default:
            return 0;
    }
}

LogHeader CConstLogData::header(bool metric) const {
    return {m_serialNumber, latitudeText(m_latitude), longitudeText(m_longitude),
            altitudeText(m_altitude, metric)};
}

void LogProgress::tick() {
    // The divisor stops growing long before it could overflow: by then the bar has stopped.
    constexpr int kMaxDivisor = 1 << 20;
    // With 40 ticks a round the divisor goes 1, 2, 4 and onwards, so rounds add 40, 20, 10, 5, 2
    // and 1 steps (78 in all), and from the seventh round no tick adds a step; position() reaches
    // 50 at the 60th tick.
    if (++m_count > kTicksPerRound) {
        m_count = 1;
        if (m_divisor < kMaxDivisor) m_divisor *= 2;
    }
    if (m_count % m_divisor == 0 && m_steps < kMaxSteps) ++m_steps;
}

}  // namespace orvento::monitor
