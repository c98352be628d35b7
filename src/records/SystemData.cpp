/*
 * Holds the installation-wide values of object 7 and ties each one to the unit item it travels in.
 * Every setter stores the field, queues its item and marks the record modified. fieldTable gives
 * one row per item with its encoding, ranges and accessors, in the same order as the item list the
 * constructor registers.
 */
#include "records/SystemData.h"

namespace orvento::records {

CSystemData::CSystemData(const RecordContext& context) : CDataClass(context, kObject, kReadDone) {
    // The same six items, in the order of the field table rows, are passed as both of the lists
    // that setLists takes.
    const std::vector<std::uint16_t> items = {kAutoClockOutput,   kAlarms,  kNeighbourList,
                                              kFrameNumberOffset, kBtsType, kTimeSlotOffset};
    setLists(items, items);
}

// Shared by the five scalar setters. No check against the table's ranges is made here, so a value
// such as 5 for alarms is stored and queued as given.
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
    // An index of 16 or more is ignored: nothing is stored, queued or marked modified.
    if (index >= kNeighbours) return;
    m_neighbourList[index] = channel;
    QueueItem(kNeighbourList);
    setModified();
}

std::string CSystemData::neighbourListText() const {
    std::string text;
    for (std::uint16_t c : m_neighbourList)
        text += std::to_string(c) + ",";
    // Drops the trailing comma. The array always holds 16 entries, so the text is never empty here
    // and ends up with 16 numbers and 15 commas.
    text.pop_back();
    return text;
}

std::span<const FieldRow> CSystemData::fieldTable() {
    using R = CSystemData;
    // Built once, on the first call. The neighbour row covers all 16 channels as elements two
    // bytes apart, and settingRange narrows a byte's full range, so alarms takes only 0 to 2.
    static const FieldRow kFields[] = {
        {.item = R::kAutoClockOutput,
         .name = "autoClockOutput",
         .encoding = Encoding::U8,
         .range = kU8Range,
         .settingRange = ValueRange{0, 1},
         .get = getField<R, &R::autoClockOutput>,
         .store = storeField<R, &R::m_autoClockOutput>},
        {.item = R::kAlarms,
         .name = "alarms",
         .encoding = Encoding::U8,
         .range = kU8Range,
         .settingRange = ValueRange{0, 2},
         .get = getField<R, &R::alarms>,
         .store = storeField<R, &R::m_alarms>},
        {.item = R::kNeighbourList,
         .name = "neighbour",
         .range = kU16Range,
         .count = R::kNeighbours,
         .stride = 2,
         .get = getElement<R, &R::neighbourList>,
         .store = storeElement<R, &R::m_neighbourList>},
        {.item = R::kFrameNumberOffset,
         .name = "frameNumberOffset",
         .range = kU16Range,
         .rule = ItemRule::SentTwice,
         .get = getField<R, &R::frameNumberOffset>,
         .store = storeField<R, &R::m_frameNumberOffset>},
        {.item = R::kBtsType,
         .name = "btsType",
         .encoding = Encoding::U8,
         .range = kU8Range,
         .get = getField<R, &R::btsType>,
         .store = storeField<R, &R::m_btsType>},
        {.item = R::kTimeSlotOffset,
         .name = "timeSlotOffset",
         .encoding = Encoding::U8,
         .range = kU8Range,
         .settingRange = ValueRange{0, 7},
         .rule = ItemRule::SentTwice,
         .get = getField<R, &R::timeSlotOffset>,
         .store = storeField<R, &R::m_timeSlotOffset>},
    };
    return kFields;
}

}  // namespace orvento::records
