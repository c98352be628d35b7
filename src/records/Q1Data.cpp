/*
 * Keeps the unit's Q1 bus address and speed as two items that are both read and written. Each
 * setter stores its value, queues only that item for the next write and marks the record modified.
 * The field table maps both items to 16-bit wire fields.
 */
#include "records/Q1Data.h"

namespace orvento::records {

CQ1Data::CQ1Data(const RecordContext& context) : CDataClass(context, kObject, kReadDone) {
    setLists({kQ1Address, kQ1Speed}, {kQ1Address, kQ1Speed});
}

void CQ1Data::setQ1Address(int v) {
    m_q1Address = v;
    QueueItem(kQ1Address);
    setModified();
}

void CQ1Data::setQ1Speed(int v) {
    m_q1Speed = v;
    QueueItem(kQ1Speed);
    setModified();
}

std::span<const FieldRow> CQ1Data::fieldTable() {
    using R = CQ1Data;
    static const FieldRow kFields[] = {
        {.item = R::kQ1Address,
         .name = "q1Address",
         .range = kU16Range,
         .get = getField<R, &R::q1Address>,
         .store = storeField<R, &R::m_q1Address>},
        {.item = R::kQ1Speed,
         .name = "q1Speed",
         .range = kU16Range,
         .get = getField<R, &R::q1Speed>,
         .store = storeField<R, &R::m_q1Speed>},
    };
    return kFields;
}

}  // namespace orvento::records
