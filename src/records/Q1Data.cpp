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

std::optional<Bytes> CQ1Data::encodeItem(std::uint16_t item) const {
    switch (item) {
        case kQ1Address:
            return ValueWriter().u16(static_cast<std::uint16_t>(m_q1Address)).take();
        case kQ1Speed:
            return ValueWriter().u16(static_cast<std::uint16_t>(m_q1Speed)).take();
        default:
            return std::nullopt;
    }
}

bool CQ1Data::decodeItem(std::uint16_t item, const core::LmuMessage& a) {
    std::uint16_t w = 0;
    switch (item) {
        case kQ1Address:
            if (!answer::u16(a, 0, w)) return false;
            m_q1Address = w;
            return true;
        case kQ1Speed:
            if (!answer::u16(a, 0, w)) return false;
            m_q1Speed = w;
            return true;
        default:
            return false;
    }
}

std::span<const FieldSpec> CQ1Data::fieldTable() {
    using R = CQ1Data;
    static const FieldSpec kFields[] = {
        {.item = R::kQ1Address,
         .name = "q1Address",
         .range = kU16Range,
         .get = getField<R, &R::q1Address>},
        {.item = R::kQ1Speed,
         .name = "q1Speed",
         .range = kU16Range,
         .get = getField<R, &R::q1Speed>},
    };
    return kFields;
}

}  // namespace orvento::records
