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

std::optional<Bytes> CGSMData::encodeItem(std::uint16_t item) const {
    if (item != kBand) return std::nullopt;
    return ValueWriter().u8(static_cast<std::uint8_t>(m_band)).take();
}

bool CGSMData::decodeItem(std::uint16_t item, const core::LmuMessage& a) {
    std::uint8_t b = 0;
    if (item != kBand || !answer::u8(a, 0, b)) return false;
    m_band = b;
    return true;
}

std::span<const FieldSpec> CGSMData::fieldTable() {
    using R = CGSMData;
    static const FieldSpec kFields[] = {
        {.item = R::kBand,
         .name = "band",
         .encoding = Encoding::U8,
         .range = kU8Range,
         .settingRange = ValueRange{0, 1},
         .get = getField<R, &R::band>},
    };
    return kFields;
}

}  // namespace orvento::records
