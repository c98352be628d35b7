/*
 * Implements the clock-timing record on top of the generic batch engine. The constructor sets the
 * read and write lists. The setters store a value and mark the record modified. The encode and
 * decode overrides bend the field-table layout of the two timing items by firmware number.
 * firmwareNumber() parses m_softwareVersion, so it yields 0 until the version item has been read,
 * and the short layouts are used until then.
 */
#include "records/ClockTimingData.h"

namespace orvento::records {

namespace {

constexpr std::size_t kFirmwareAt = 10;
constexpr std::size_t kFirmwareDigits = 6;
constexpr std::int32_t kShortAlarmTimesBytes = 8;

// Keeps the low 16 bits, so 65537 becomes 1.
std::uint16_t word(int v) {
    return static_cast<std::uint16_t>(v);
}

}  // namespace

CClockTimingData::CClockTimingData(const RecordContext& context)
    : CDataClass(context, kObject, kReadDone) {
    // The software version is read first, so firmwareNumber() is known when the timing answers are
    // decoded. Only the two timing items are written.
    setLists({kSoftwareVersion, kAlarmTimes, kClockDisable}, {kAlarmTimes, kClockDisable});
}

int firmwareNumber(std::string_view softwareVersion) {
    // A text of 10 characters or fewer has no firmware digits. If the characters from 10 on are
    // "1570x", the loop stops at 'x' and gives 1570.
    if (softwareVersion.size() <= kFirmwareAt) return 0;
    int number = 0;
    for (char c : softwareVersion.substr(kFirmwareAt, kFirmwareDigits)) {
        if (c < '0' || c > '9') break;
        // At most six digits are taken, so the number stays at or below 999999 and cannot
        // overflow.
        number = number * 10 + (c - '0');
    }
    return number;
}

int CClockTimingData::firmwareNumber() const {
    return records::firmwareNumber(m_softwareVersion);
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
    // An empty result (an item the base does not write) is returned as is, without any firmware
    // words.
    auto value = CDataClass::encodeItem(item);
    if (!value) return value;
    // Newer firmware takes the words the table marks as sent by firmware, the timing word 5
    // followed by a zero word.
    ValueWriter more;
    // Example: a firmware number of 157012 is above 156000 but not above 158000. Then 0x2012 gets
    // its two extra words (four bytes) and 0x2015 gets none.
    if (item == kAlarmTimes && firmwareNumber() > kLongAlarmTimesAbove)
        more.u16(word(m_timingWord5)).u16(0);
    if (item == kClockDisable && firmwareNumber() > kLongClockDisableAbove)
        more.u16(word(m_timingWord2015));
    const Bytes extra = more.take();
    // For older firmware extra is empty, and the value is the table layout unchanged.
    value->insert(value->end(), extra.begin(), extra.end());
    return value;
}

bool CClockTimingData::decodeItem(std::uint16_t item, const core::LmuMessage& a) {
    if (item == kClockDisable) return true;  // the unit's copy of the disable time is not taken
    // Only an 8-byte value from firmware that should send the long layout takes this path. Any
    // other length, or older firmware, is decoded by the table.
    if (item == kAlarmTimes && firmwareNumber() > kLongAlarmTimesAbove &&
        answer::valueLength(a) == kShortAlarmTimesBytes) {
        // Newer firmware that answers in the short layout: its words are not taken, the times are
        // set to fixed values instead.
        m_fixLostAlarmTime = 10;
        // The fixed values sit at the upper ends of the table's setting ranges for
        // clocksOutAlarmTime (1 to 240) and clockDisableTime (0 to 60). No modified flag is set.
        m_clocksOutAlarmTime = 240;
        m_clockDisableTime = 60;
        return true;
    }
    return CDataClass::decodeItem(item, a);
}

std::span<const FieldRow> CClockTimingData::fieldTable() {
    using R = CClockTimingData;
    // Offsets are byte positions in the item's value: five 16-bit words at 0 to 8 for 0x2012 and
    // two at 0 to 2 for 0x2015. clockDisableTime has a row in both items, but decodeItem() skips
    // 0x2015, so its value comes only from 0x2012.
    static const FieldRow kFields[] = {
        textField(R::kSoftwareVersion, "softwareVersion", 64, FieldAccess::Read,
                  getField<R, &R::softwareVersion>, storeField<R, &R::m_softwareVersion>),
        {.item = R::kAlarmTimes,
         .name = "fixLostAlarmTime",
         .offset = 0,
         .unit = "s",
         .range = kU16Range,
         .get = getField<R, &R::fixLostAlarmTime>,
         .store = storeField<R, &R::m_fixLostAlarmTime>},
        {.item = R::kAlarmTimes,
         .name = "clocksOutAlarmTime",
         .offset = 2,
         .unit = "s",
         .range = kU16Range,
         .settingRange = ValueRange{1, 240},
         .get = getField<R, &R::clocksOutAlarmTime>,
         .store = storeField<R, &R::m_clocksOutAlarmTime>},
        {.item = R::kAlarmTimes,
         .name = "clockDisableTime",
         .offset = 4,
         .unit = "s",
         .range = kU16Range,
         .settingRange = ValueRange{0, 60},
         .get = getField<R, &R::clockDisableTime>,
         .store = storeField<R, &R::m_clockDisableTime>},
        {.item = R::kAlarmTimes,
         .name = "timingWord4",
         .offset = 6,
         .range = kU16Range,
         .get = getField<R, &R::timingWord4>,
         .store = storeField<R, &R::m_timingWord4>},
        {.item = R::kAlarmTimes,
         .name = "timingWord5",
         .offset = 8,
         .range = kU16Range,
         .access = FieldAccess::Write,
         .rule = ItemRule::ByFirmware,
         .get = getField<R, &R::timingWord5>,
         .store = storeField<R, &R::m_timingWord5>},
        {.item = R::kClockDisable,
         .name = "clockDisableTime",
         .offset = 0,
         .unit = "s",
         .range = kU16Range,
         .settingRange = ValueRange{0, 60},
         .access = FieldAccess::Write,
         .get = getField<R, &R::clockDisableTime>,
         .store = storeField<R, &R::m_clockDisableTime>},
        {.item = R::kClockDisable,
         .name = "timingWord2015",
         .offset = 2,
         .range = kU16Range,
         .access = FieldAccess::Write,
         .rule = ItemRule::ByFirmware,
         .get = getField<R, &R::timingWord2015>,
         .store = storeField<R, &R::m_timingWord2015>},
    };
    return kFields;
}

}  // namespace orvento::records
