/*
 * Builds the GPS status request and turns its answer into channel, position and time state that
 * the status window reads through cell and text accessors. take checks the answer's head, status
 * and layout, then reads twelve channels followed by the position and time, all through a sticky
 * AnswerReader. Only when every read succeeds does it call record, which adds one C/N0 sample per
 * occupied channel to each satellite's history and drops samples older than the history span.
 * Polling, registration and redraw come from MonitorModel, and weak decides the red colouring of
 * both the C/N0 text and its bar.
 */
#include "monitor/GpsStatusModel.h"

#include <algorithm>
#include <cstdio>

#include "link/UnitProtocol.h"
#include "monitor/GpsPosition.h"

namespace orvento::monitor {

namespace {

constexpr std::int32_t kStatusOffset = 3;
constexpr std::int32_t kLayoutOffset = 6;
constexpr std::int32_t kLatitudeOffset = 9;
constexpr std::int32_t kLongitudeOffset = 13;
constexpr std::int32_t kAltitudeOffset = 17;
constexpr std::int32_t kTimeOffset = 23;
constexpr std::int32_t kSatelliteOffset = 26;
constexpr std::int32_t kCn0Offset = 38;
constexpr std::int32_t kElevationOffset = 53;
constexpr std::int32_t kAzimuthOffset = 77;
constexpr std::int32_t kFlagsOffset = 101;
constexpr std::uint8_t kUsableFlag = 0x01;

// The constant the unit's angles have always been converted with.
constexpr double kPi = 3.141592;

Cell angleCell(std::int16_t raw) {
    // A raw value of 0 means no angle, so it gets the placeholder text instead of 0.00.
    if (raw == 0) return {"--\xC2\xB0"};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f\xC2\xB0", GpsStatusModel::degrees(raw));
    return {buffer};
}

}  // namespace

std::unique_ptr<core::LmuMessage> gpsStatusRequest() {
    auto message = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*message, link::UnitOp::GpsStatus);
    // This zero 16-bit field completes the request after its head.
    message->appendU16(0);
    return message;
}

GpsStatusModel::GpsStatusModel(MonitorContext context)
    : MonitorModel(std::move(context), kPollInterval) {}

double GpsStatusModel::degrees(std::int16_t raw) {
    // raw is radians times 10 000: 6144 gives 0.6144 rad, about 35.20 degrees.
    return raw / 10000.0 / kPi * 180.0;
}

void GpsStatusModel::clear() {
    // Resets the channels, position and time; m_extended, the metric choice and the history stay
    // as they are.
    m_channels = {};
    m_latitude = m_longitude = m_altitude = 0;
    m_utcHour = m_utcMinute = m_utcSecond = 0;
}

std::unique_ptr<core::LmuMessage> GpsStatusModel::request() const {
    return gpsStatusRequest();
}

bool GpsStatusModel::take(const core::LmuMessage& answer) {
    if (!hasHead(answer, link::kMonitoringMessage, link::kGpsObject,
                 link::answerOperation(link::UnitOp::GpsStatus)))
        return false;
    AnswerReader in(answer);
    std::uint8_t status = 0;
    std::uint8_t layout = 0;
    // A nonzero status rejects the whole answer before any channel is touched.
    if (!in.u8(kStatusOffset, status) || status != 0) return false;
    if (!in.u8(kLayoutOffset, layout)) return false;
    // The layout byte alone picks the format: 48 means short, 49 and above mean long.
    const bool longLayout = layout > kLongLayoutAbove;
    for (int i = 0; i < kChannels; ++i) {
        GpsChannel& channel = m_channels[static_cast<std::size_t>(i)];
        std::uint8_t satellite = 0;
        std::uint8_t cn0 = 0;
        // If a read fails, earlier channels have already been overwritten. The return skips record
        // and the redraw, so the history gains nothing from a partial answer.
        if (!in.u8(kSatelliteOffset + i, satellite)) return false;
        channel.satelliteId = satellite;
        if (!in.u8(kCn0Offset + i, cn0)) return false;
        // Values above 60 are capped (75 becomes 60), so barPercent stays within 100.
        channel.cn0 = std::min<std::uint16_t>(cn0, kMaxCn0);
        // This is set inside the loop, after a channel's identifier and C/N0 were read, so it is
        // updated as soon as the first channel reads successfully.
        m_extended = longLayout;
        if (!longLayout) {
            // The short layout carries no angles: none are shown rather than old ones.
            channel.elevation = channel.azimuth = 0;
            channel.flags = 0;
            continue;
        }
        if (!in.i16(kElevationOffset + 2 * i, channel.elevation)) return false;
        if (!in.i16(kAzimuthOffset + 2 * i, channel.azimuth)) return false;
        if (!in.u8(kFlagsOffset + i, channel.flags)) return false;
    }
    std::uint8_t hour = 0, minute = 0, second = 0;
    // Position and time are read after the channels, although they lie earlier in the message. A
    // message cut inside the channel data therefore leaves them unread.
    if (!in.i32(kLatitudeOffset, m_latitude) || !in.i32(kLongitudeOffset, m_longitude) ||
        !in.i32(kAltitudeOffset, m_altitude) || !in.u8(kTimeOffset, hour))
        return false;
    m_utcHour = hour;
    if (!in.u8(kTimeOffset + 1, minute)) return false;
    m_utcMinute = minute;
    if (!in.u8(kTimeOffset + 2, second)) return false;
    m_utcSecond = second;
    record();
    return true;
}

void GpsStatusModel::record() {
    const std::chrono::milliseconds now = loop().now();
    for (const GpsChannel& channel : m_channels)
        if (channel.satelliteId != 0) m_history[channel.satelliteId].push_back({now, channel.cn0});
    for (auto it = m_history.begin(); it != m_history.end();) {
        auto& samples = it->second;
        // Only the front is trimmed, since each call appends at the back with the current time. A
        // sample exactly ten minutes old is kept because the comparison is strict.
        while (!samples.empty() && now - samples.front().time > kHistorySpan)
            samples.pop_front();
        // Satellites left with no samples are removed, so history() lists only those seen within
        // the span.
        it = samples.empty() ? m_history.erase(it) : std::next(it);
    }
}

bool GpsStatusModel::weak(int channel) const {
    // at() throws std::out_of_range for a channel outside 0..11, as in the other per-channel
    // accessors.
    const GpsChannel& c = m_channels.at(static_cast<std::size_t>(channel));
    // In the long layout the flag decides even when C/N0 is high. In the short one, 26 dBHz is
    // weak and 27 is not.
    return m_extended ? (c.flags & kUsableFlag) == 0 : c.cn0 < kWeakCn0;
}

std::string GpsStatusModel::rowText(int channel) const {
    // Channel indices start at 0 and row labels at 1.
    return std::to_string(channel + 1);
}

Cell GpsStatusModel::idCell(int channel) const {
    const GpsChannel& c = m_channels.at(static_cast<std::size_t>(channel));
    return {c.satelliteId == 0 ? "---" : std::to_string(c.satelliteId)};
}

Cell GpsStatusModel::cn0Cell(int channel) const {
    const GpsChannel& c = m_channels.at(static_cast<std::size_t>(channel));
    // In the short layout a zero C/N0 also counts as weak, so the placeholder is shown red.
    return {c.cn0 == 0 ? "-- dBHz" : std::to_string(c.cn0) + " dBHz",
            weak(channel) ? CellColour::Bad : CellColour::WindowText};
}

Cell GpsStatusModel::elevationCell(int channel) const {
    return angleCell(m_channels.at(static_cast<std::size_t>(channel)).elevation);
}

Cell GpsStatusModel::azimuthCell(int channel) const {
    return angleCell(m_channels.at(static_cast<std::size_t>(channel)).azimuth);
}

int GpsStatusModel::barPercent(int channel) const {
    // The result is an integer percent of the 60 maximum, truncated: 45 gives 75 and 44 gives 73.
    return m_channels.at(static_cast<std::size_t>(channel)).cn0 * 100 / kMaxCn0;
}

CellColour GpsStatusModel::barColour(int channel) const {
    return weak(channel) ? CellColour::Bad : CellColour::Good;
}

std::string GpsStatusModel::latitudeText() const {
    return monitor::latitudeText(m_latitude);
}

std::string GpsStatusModel::longitudeText() const {
    return monitor::longitudeText(m_longitude);
}

std::string GpsStatusModel::altitudeText() const {
    // m_metric starts true and changes only through setMetric.
    return monitor::altitudeText(m_altitude, m_metric);
}

std::string GpsStatusModel::timeText() const {
    return monitor::timeText(m_utcHour, m_utcMinute, m_utcSecond);
}

double GpsStatusModel::currentLatitude() const {
    // The decimal form for the report, negative for south.
    return decimalDegrees(m_latitude);
}

double GpsStatusModel::currentLongitude() const {
    return decimalDegrees(m_longitude);
}

}  // namespace orvento::monitor
