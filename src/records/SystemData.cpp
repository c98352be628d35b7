#include "records/SystemData.h"

namespace orvento::records {

CSystemData::CSystemData(const RecordContext& context) : CDataClass(context, kObject, kReadDone) {
    const std::vector<std::uint16_t> items = {kAutoClockOutput,   kAlarms,  kNeighbourList,
                                              kFrameNumberOffset, kBtsType, kTimeSlotOffset};
    setLists(items, items);
}

void CSystemData::store(int& field, int value, std::uint16_t item) {
    field = value;
    QueueItem(item);
    setModified();
}

void CSystemData::setAutoClockOutput(int v) {
    store(m_autoClockOutput, v, kAutoClockOutput);
}
void CSystemData::setAlarms(int v) {
    store(m_alarms, v, kAlarms);
}
void CSystemData::setFrameNumberOffset(int v) {
    store(m_frameNumberOffset, v, kFrameNumberOffset);
}
void CSystemData::setBtsType(int v) {
    store(m_btsType, v, kBtsType);
}
void CSystemData::setTimeSlotOffset(int v) {
    store(m_timeSlotOffset, v, kTimeSlotOffset);
}

void CSystemData::setNeighbour(std::size_t index, std::uint16_t channel) {
    if (index >= kNeighbours) return;
    m_neighbourList[index] = channel;
    QueueItem(kNeighbourList);
    setModified();
}

std::string CSystemData::neighbourListText() const {
    std::string text;
    for (std::uint16_t c : m_neighbourList)
        text += std::to_string(c) + ",";
    text.pop_back();
    return text;
}

std::optional<Bytes> CSystemData::encodeItem(std::uint16_t item) const {
    ValueWriter v;
    switch (item) {
        case kAutoClockOutput:
            return v.u8(static_cast<std::uint8_t>(m_autoClockOutput)).take();
        case kAlarms:
            return v.u8(static_cast<std::uint8_t>(m_alarms)).take();
        case kNeighbourList:
            for (std::uint16_t c : m_neighbourList)
                v.u16(c);
            return v.take();
        case kFrameNumberOffset: {  // the offset twice
            const auto offset = static_cast<std::uint16_t>(m_frameNumberOffset);
            return v.u16(offset).u16(offset).take();
        }
        case kBtsType:
            return v.u8(static_cast<std::uint8_t>(m_btsType)).take();
        case kTimeSlotOffset: {  // the offset twice
            const auto offset = static_cast<std::uint8_t>(m_timeSlotOffset);
            return v.u8(offset).u8(offset).take();
        }
        default:
            return std::nullopt;
    }
}

bool CSystemData::decodeItem(std::uint16_t item, const core::LmuMessage& a) {
    std::uint8_t b = 0;
    std::uint16_t w = 0;
    switch (item) {
        case kAutoClockOutput:
            if (!answer::u8(a, 0, b)) return false;
            m_autoClockOutput = b;
            return true;
        case kAlarms:
            if (!answer::u8(a, 0, b)) return false;
            m_alarms = b;
            return true;
        case kNeighbourList: {
            std::array<std::uint16_t, kNeighbours> list{};
            for (std::size_t i = 0; i < kNeighbours; ++i)
                if (!answer::u16(a, static_cast<std::int32_t>(2 * i), list[i])) return false;
            m_neighbourList = list;
            return true;
        }
        case kFrameNumberOffset:
            if (!answer::u16(a, 0, w)) return false;
            m_frameNumberOffset = w;
            return true;
        case kBtsType:
            if (!answer::u8(a, 0, b)) return false;
            m_btsType = b;
            return true;
        case kTimeSlotOffset:
            if (!answer::u8(a, 0, b)) return false;
            m_timeSlotOffset = b;
            return true;
        default:
            return false;
    }
}

std::span<const FieldSpec> CSystemData::fieldTable() {
    using R = CSystemData;
    static const FieldSpec kFields[] = {
        {.item = R::kAutoClockOutput,
         .name = "autoClockOutput",
         .encoding = Encoding::U8,
         .range = kU8Range,
         .settingRange = ValueRange{0, 1},
         .get = getField<R, &R::autoClockOutput>},
        {.item = R::kAlarms,
         .name = "alarms",
         .encoding = Encoding::U8,
         .range = kU8Range,
         .settingRange = ValueRange{0, 2},
         .get = getField<R, &R::alarms>},
        {.item = R::kNeighbourList,
         .name = "neighbour",
         .range = kU16Range,
         .count = R::kNeighbours,
         .stride = 2,
         .get = getElement<R, &R::neighbourList>},
        {.item = R::kFrameNumberOffset,
         .name = "frameNumberOffset",
         .range = kU16Range,
         .rule = ItemRule::SentTwice,
         .get = getField<R, &R::frameNumberOffset>},
        {.item = R::kBtsType,
         .name = "btsType",
         .encoding = Encoding::U8,
         .range = kU8Range,
         .get = getField<R, &R::btsType>},
        {.item = R::kTimeSlotOffset,
         .name = "timeSlotOffset",
         .encoding = Encoding::U8,
         .range = kU8Range,
         .settingRange = ValueRange{0, 7},
         .rule = ItemRule::SentTwice,
         .get = getField<R, &R::timeSlotOffset>},
    };
    return kFields;
}

}  // namespace orvento::records
