/*
 * Keeps the RTD compensation table: a channel count and fifteen six-byte entries, each holding a
 * cell identity, a middle word that is sent but not read back, and a signed delay. The setters
 * only change values and mark the record modified. queueTable then queues the count and the table
 * together as two items. The field table describes the one table item as three interleaved arrays.
 */
#include "records/RTDCompensationData.h"

namespace orvento::records {

namespace {

// Index of entry k (1-15), or empty when k names no entry.
std::optional<std::size_t> entryIndex(int k) {
    // Example: k = 1 gives index 0 and k = 15 gives 14. k = 0 or 16 gives empty, so setCi and
    // setDelay leave the table unchanged.
    if (k < 1 || k > static_cast<int>(CRTDCompensationData::kEntries)) return std::nullopt;
    return static_cast<std::size_t>(k - 1);
}

}  // namespace

CRTDCompensationData::CRTDCompensationData(const RecordContext& context)
    : CDataClass(context, kObject, kReadDone) {
    setLists({kChannelCount, kTable}, {kChannelCount, kTable});
}

void CRTDCompensationData::setChannelCount(int n) {
    m_channelCount = n;
    setModified();
}

void CRTDCompensationData::setCi(int k, int ci) {
    const auto i = entryIndex(k);
    if (!i) return;
    m_ci[*i] = ci;
    setModified();
}

void CRTDCompensationData::setDelay(int k, std::int16_t ns) {
    const auto i = entryIndex(k);
    if (!i) return;
    m_delay[*i] = ns;
    setModified();
}

void CRTDCompensationData::queueTable() {
    QueueItem(kChannelCount);
    QueueItem(kTable);
}

std::span<const FieldRow> CRTDCompensationData::fieldTable() {
    using R = CRTDCompensationData;
    // The three table rows share item kTable and stride 6, with offsets 0, 2 and 4, so each
    // entry's six bytes hold ci, entry word and delay in that order, as kEntryBytes lists.
    static const FieldRow kFields[] = {
        {.item = R::kChannelCount,
         .name = "channelCount",
         .range = kU16Range,
         .settingRange = ValueRange{0, 15},
         .get = getField<R, &R::channelCount>,
         .store = storeField<R, &R::m_channelCount>},
        {.item = R::kTable,
         .name = "ci",
         .offset = 0,
         .range = kU16Range,
         .count = R::kEntries,
         .stride = 6,
         .get = getElement<R, &R::ci>,
         .store = storeElement<R, &R::m_ci>},
        {.item = R::kTable,
         .name = "entryWord",
         .offset = 2,
         .range = kU16Range,
         .access = FieldAccess::Write,
         .count = R::kEntries,
         .stride = 6,
         .get = getElement<R, &R::entryWord>,
         .store = storeElement<R, &R::m_entryWord>},
        {.item = R::kTable,
         .name = "delay",
         .encoding = Encoding::I16,
         .offset = 4,
         .unit = "ns",
         .range = kI16Range,
         .count = R::kEntries,
         .stride = 6,
         .get = getElement<R, &R::delay>,
         .store = storeElement<R, &R::m_delay>},
    };
    return kFields;
}

}  // namespace orvento::records
