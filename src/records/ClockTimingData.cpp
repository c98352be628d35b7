#include "records/ClockTimingData.h"

#include <array>

namespace orvento::records {

namespace {

constexpr std::size_t kFirmwareAt = 10;
constexpr std::size_t kFirmwareDigits = 6;
constexpr std::int32_t kShortAlarmTimesBytes = 8;

std::uint16_t word(int v) {
    return static_cast<std::uint16_t>(v);
}

}  // namespace

CClockTimingData::CClockTimingData(const RecordContext& context)
    : CDataClass(context, kObject, kReadDone) {
    setLists({kSoftwareVersion, kAlarmTimes, kClockDisable}, {kAlarmTimes, kClockDisable});
}

int CClockTimingData::firmwareNumber() const {
    if (m_softwareVersion.size() <= kFirmwareAt) return 0;
    int number = 0;
    for (char c : m_softwareVersion.substr(kFirmwareAt, kFirmwareDigits)) {
        if (c < '0' || c > '9') break;
        number = number * 10 + (c - '0');
    }
    return number;
}

void CClockTimingData::setClocksOutAlarmTime(int s) {
    m_clocksOutAlarmTime = s;
    setModified();
}

void CClockTimingData::setClockDisableTime(int s) {
    m_clockDisableTime = s;
    setModified();
}

std::optional<Bytes> CClockTimingData::encodeItem(std::uint16_t item) const {
    ValueWriter v;
    switch (item) {
        case kAlarmTimes:
            v.u16(word(m_fixLostAlarmTime))
                .u16(word(m_clocksOutAlarmTime))
                .u16(word(m_clockDisableTime))
                .u16(word(m_timingWord4));
            if (firmwareNumber() > kLongAlarmTimesAbove) v.u16(word(m_timingWord5)).u16(0);
            return v.take();
        case kClockDisable:
            v.u16(word(m_clockDisableTime));
            if (firmwareNumber() > kLongClockDisableAbove) v.u16(word(m_timingWord2015));
            return v.take();
        default:
            return std::nullopt;
    }
}

bool CClockTimingData::decodeItem(std::uint16_t item, const core::LmuMessage& a) {
    switch (item) {
        case kSoftwareVersion:
            m_softwareVersion = answer::text(a);
            return true;
        case kAlarmTimes: {
            if (firmwareNumber() > kLongAlarmTimesAbove &&
                answer::valueLength(a) == kShortAlarmTimesBytes) {
                // Newer firmware that answers in the short layout: its words are not taken, the
                // times are set to fixed values instead.
                m_fixLostAlarmTime = 10;
                m_clocksOutAlarmTime = 240;
                m_clockDisableTime = 60;
                return true;
            }
            std::array<std::uint16_t, 4> w{};
            for (std::size_t i = 0; i < w.size(); ++i)
                if (!answer::u16(a, static_cast<std::int32_t>(2 * i), w[i])) return false;
            m_fixLostAlarmTime = w[0];
            m_clocksOutAlarmTime = w[1];
            m_clockDisableTime = w[2];
            m_timingWord4 = w[3];
            return true;
        }
        case kClockDisable:
            return true;  // the unit's copy of the disable time is not taken
        default:
            return false;
    }
}

std::span<const FieldSpec> CClockTimingData::fieldTable() {
    using R = CClockTimingData;
    static const FieldSpec kFields[] = {
        {.item = R::kSoftwareVersion,
         .name = "softwareVersion",
         .encoding = Encoding::Text,
         .textLimit = 64,
         .access = FieldAccess::Read,
         .get = getField<R, &R::softwareVersion>},
        {.item = R::kAlarmTimes,
         .name = "fixLostAlarmTime",
         .offset = 0,
         .unit = "s",
         .range = kU16Range,
         .get = getField<R, &R::fixLostAlarmTime>},
        {.item = R::kAlarmTimes,
         .name = "clocksOutAlarmTime",
         .offset = 2,
         .unit = "s",
         .range = kU16Range,
         .settingRange = ValueRange{1, 240},
         .get = getField<R, &R::clocksOutAlarmTime>},
        {.item = R::kAlarmTimes,
         .name = "clockDisableTime",
         .offset = 4,
         .unit = "s",
         .range = kU16Range,
         .settingRange = ValueRange{0, 60},
         .get = getField<R, &R::clockDisableTime>},
        {.item = R::kAlarmTimes,
         .name = "timingWord4",
         .offset = 6,
         .range = kU16Range,
         .get = getField<R, &R::timingWord4>},
        {.item = R::kAlarmTimes,
         .name = "timingWord5",
         .offset = 8,
         .range = kU16Range,
         .access = FieldAccess::Write,
         .rule = ItemRule::ByFirmware,
         .get = getField<R, &R::timingWord5>},
        {.item = R::kClockDisable,
         .name = "clockDisableTime",
         .offset = 0,
         .unit = "s",
         .range = kU16Range,
         .settingRange = ValueRange{0, 60},
         .access = FieldAccess::Write,
         .get = getField<R, &R::clockDisableTime>},
        {.item = R::kClockDisable,
         .name = "timingWord2015",
         .offset = 2,
         .range = kU16Range,
         .access = FieldAccess::Write,
         .rule = ItemRule::ByFirmware,
         .get = getField<R, &R::timingWord2015>},
    };
    return kFields;
}

}  // namespace orvento::records
