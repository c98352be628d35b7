/*
 * Keeps the GSM band as a single item that is both read and written. setBand stores the value,
 * queues the item and marks the record modified, and the field table gives its one-byte encoding
 * and a 0-1 setting range.
 */
#include "records/GSMData.h"

namespace orvento::records {

CGSMData::CGSMData(const RecordContext& context) : CDataClass(context, kObject, kReadDone) {
    setLists({kBand}, {kBand});
}

void CGSMData::setBand(int v) {
    m_band = v;
    QueueItem(kBand);
    setModified();
}

std::span<const FieldRow> CGSMData::fieldTable() {
    using R = CGSMData;
    static const FieldRow kFields[] = {
        {.item = R::kBand,
         .name = "band",
         .encoding = Encoding::U8,
         .range = kU8Range,
         .settingRange = ValueRange{0, 1},
         .get = getField<R, &R::band>,
         .store = storeField<R, &R::m_band>},
    };
    return kFields;
}

}  // namespace orvento::records
