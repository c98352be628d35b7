#include "records/RFData.h"

#include <algorithm>

namespace orvento::records {

CRFData::CRFData(const RecordContext& context) : CDataClass(context, kObject, kReadDone) {
    setLists({kDacValue, kAtCorrection, kGpsAntennaDelay, kFrameClockDelay, kExtFrameClockDelay,
              kGsmAntennaDelay},
             {kGpsAntennaDelay, kFrameClockDelay, kExtFrameClockDelay, kGsmAntennaDelay});
}

const std::array<CRFData::WordItem, 5> CRFData::kWordItems = {{
    {kDacValue, &CRFData::m_dacValue, false},
    {kAtCorrection, &CRFData::m_atCorrection, false},
    {kGpsAntennaDelay, &CRFData::m_gpsAntennaDelay, true},
    {kFrameClockDelay, &CRFData::m_frameClockDelay, true},
    {kExtFrameClockDelay, &CRFData::m_extFrameClockDelay, true},
}};

const CRFData::WordItem* CRFData::findWordItem(std::uint16_t item) {
    const auto it = std::find_if(kWordItems.begin(), kWordItems.end(),
                                 [item](const WordItem& w) { return w.item == item; });
    return it == kWordItems.end() ? nullptr : &*it;
}

void CRFData::store(int& field, int value, std::uint16_t item) {
    field = value;
    QueueItem(item);
    setModified();
}

void CRFData::setGpsAntennaDelay(int ns) {
    store(m_gpsAntennaDelay, ns, kGpsAntennaDelay);
}
void CRFData::setFrameClockDelay(int ns) {
    store(m_frameClockDelay, ns, kFrameClockDelay);
}
void CRFData::setExtFrameClockDelay(int ns) {
    store(m_extFrameClockDelay, ns, kExtFrameClockDelay);
}
void CRFData::setGsmAntennaDelay(int ns) {
    store(m_gsmAntennaDelay, ns, kGsmAntennaDelay);
}

std::optional<Bytes> CRFData::encodeItem(std::uint16_t item) const {
    ValueWriter v;
    if (item == kGsmAntennaDelay) {
        // A value of zero or more goes as one word; a negative one as a zero word and then its
        // magnitude. The magnitude is taken in 64 bits: negating the smallest int is undefined.
        if (m_gsmAntennaDelay >= 0)
            return v.u16(static_cast<std::uint16_t>(m_gsmAntennaDelay)).take();
        const std::int64_t magnitude = -static_cast<std::int64_t>(m_gsmAntennaDelay);
        return v.u16(0).u16(static_cast<std::uint16_t>(magnitude)).take();
    }
    const WordItem* word = findWordItem(item);
    if (word == nullptr || !word->writable) return std::nullopt;
    return v.u16(static_cast<std::uint16_t>(this->*word->field)).take();
}

bool CRFData::decodeItem(std::uint16_t item, const core::LmuMessage& a) {
    std::uint16_t first = 0, second = 0;
    if (item == kGsmAntennaDelay) {
        // The positive word less the negative one.
        if (!answer::u16(a, 0, first) || !answer::u16(a, 2, second)) return false;
        m_gsmAntennaDelay = first - second;
        return true;
    }
    const WordItem* word = findWordItem(item);
    if (word == nullptr || !answer::u16(a, 0, first)) return false;
    this->*word->field = first;
    return true;
}

std::span<const FieldSpec> CRFData::fieldTable() {
    using R = CRFData;
    static const FieldSpec kFields[] = {
        {.item = R::kDacValue,
         .name = "dacValue",
         .range = kU16Range,
         .access = FieldAccess::Read,
         .get = getField<R, &R::dacValue>},
        {.item = R::kAtCorrection,
         .name = "atCorrection",
         .unit = "ns",
         .range = kU16Range,
         .access = FieldAccess::Read,
         .get = getField<R, &R::atCorrection>},
        {.item = R::kGpsAntennaDelay,
         .name = "gpsAntennaDelay",
         .unit = "ns",
         .range = kU16Range,
         .get = getField<R, &R::gpsAntennaDelay>},
        {.item = R::kFrameClockDelay,
         .name = "frameClockDelay",
         .unit = "ns",
         .range = kU16Range,
         .get = getField<R, &R::frameClockDelay>},
        {.item = R::kExtFrameClockDelay,
         .name = "extFrameClockDelay",
         .unit = "ns",
         .range = kU16Range,
         .get = getField<R, &R::extFrameClockDelay>},
        {.item = R::kGsmAntennaDelay,
         .name = "gsmAntennaDelay",
         .encoding = Encoding::SignedPair,
         .unit = "ns",
         .range = kSignedPairRange,
         .get = getField<R, &R::gsmAntennaDelay>},
    };
    return kFields;
}

}  // namespace orvento::records
