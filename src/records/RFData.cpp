/*
 * Keeps six timing values of the unit. All six are read, but only the four delays are written,
 * because the DAC value and AT correction have Read access in the field table. Each delay setter
 * goes through store, which sets the field, queues just that item and marks the record modified.
 * The field table gives each item's wire encoding, unit and range, with the GSM antenna delay sent
 * as a signed pair.
 */
#include "records/RFData.h"

namespace orvento::records {

CRFData::CRFData(const RecordContext& context) : CDataClass(context, kObject, kReadDone) {
    // The first list is read and the second written; the DAC value and AT correction are left out
    // of the write list, to match their Read-only rows below.
    setLists({kDacValue, kAtCorrection, kGpsAntennaDelay, kFrameClockDelay, kExtFrameClockDelay,
              kGsmAntennaDelay},
             {kGpsAntennaDelay, kFrameClockDelay, kExtFrameClockDelay, kGsmAntennaDelay});
}

// Shared by the four setters so that each queues only the item it passes in. A change to one delay
// therefore queues that delay alone.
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

std::span<const FieldRow> CRFData::fieldTable() {
    using R = CRFData;
    static const FieldRow kFields[] = {
        {.item = R::kDacValue,
         .name = "dacValue",
         .range = kU16Range,
         .access = FieldAccess::Read,
         .get = getField<R, &R::dacValue>,
         .store = storeField<R, &R::m_dacValue>},
        {.item = R::kAtCorrection,
         .name = "atCorrection",
         .unit = "ns",
         .range = kU16Range,
         .access = FieldAccess::Read,
         .get = getField<R, &R::atCorrection>,
         .store = storeField<R, &R::m_atCorrection>},
        {.item = R::kGpsAntennaDelay,
         .name = "gpsAntennaDelay",
         .unit = "ns",
         .range = kU16Range,
         .get = getField<R, &R::gpsAntennaDelay>,
         .store = storeField<R, &R::m_gpsAntennaDelay>},
        {.item = R::kFrameClockDelay,
         .name = "frameClockDelay",
         .unit = "ns",
         .range = kU16Range,
         .dialogRange = ValueRange{0, 2000},
         .get = getField<R, &R::frameClockDelay>,
         .store = storeField<R, &R::m_frameClockDelay>},
        {.item = R::kExtFrameClockDelay,
         .name = "extFrameClockDelay",
         .unit = "ns",
         .range = kU16Range,
         .dialogRange = ValueRange{0, 2000},
         .get = getField<R, &R::extFrameClockDelay>,
         .store = storeField<R, &R::m_extFrameClockDelay>},
        {.item = R::kGsmAntennaDelay,
         .name = "gsmAntennaDelay",
         .encoding = Encoding::SignedPair,
         .unit = "ns",
         .range = kSignedPairRange,
         .get = getField<R, &R::gsmAntennaDelay>,
         .store = storeField<R, &R::m_gsmAntennaDelay>},
    };
    return kFields;
}

}  // namespace orvento::records
