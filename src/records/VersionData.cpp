#include "records/VersionData.h"

#include "records/LMUType.h"

namespace orvento::records {

CVersionData::CVersionData(const RecordContext& context) : CDataClass(context, kObject, kReadDone) {
    setLists({kSoftwareVersion, kDspVersion, kGpsVersion, kFpgaVersion, kHwVersion, kSerialNumber},
             {});
}

bool CVersionData::StartWrite() {
    clearWriteQueue();
    return false;
}

std::string CVersionData::hardwareName(std::uint16_t code) {
    if (code == 1) return "RFL-2";
    if (code == 5) return "RFL-1";
    return kNotAvailable;
}

bool CVersionData::decodeItem(std::uint16_t item, const core::LmuMessage& a) {
    if (item != kHwVersion) return CDataClass::decodeItem(item, a);
    // The code is the second word of the value; a shorter value names no hardware.
    std::uint16_t code = 0;
    m_hwVersion = answer::u16(a, 2, code) ? hardwareName(code) : kNotAvailable;
    return true;
}

bool CVersionData::itemUnavailable(std::uint16_t item) {
    markUnavailable(item);
    return true;
}

std::span<const FieldSpec> CVersionData::fieldTable() {
    using R = CVersionData;
    static const FieldSpec kFields[] = {
        {.item = R::kSoftwareVersion,
         .name = "softwareVersion",
         .encoding = Encoding::Text,
         .textLimit = 64,
         .access = FieldAccess::Read,
         .get = getField<R, &R::softwareVersion>,
         .store = storeField<R, &R::m_softwareVersion>},
        {.item = R::kDspVersion,
         .name = "dspVersion",
         .encoding = Encoding::Text,
         .textLimit = 64,
         .access = FieldAccess::Read,
         .get = getField<R, &R::dspVersion>,
         .store = storeField<R, &R::m_dspVersion>},
        {.item = R::kGpsVersion,
         .name = "gpsVersion",
         .encoding = Encoding::Text,
         .textLimit = 64,
         .access = FieldAccess::Read,
         .get = getField<R, &R::gpsVersion>,
         .store = storeField<R, &R::m_gpsVersion>},
        {.item = R::kFpgaVersion,
         .name = "fpgaVersion",
         .encoding = Encoding::Text,
         .textLimit = 64,
         .access = FieldAccess::Read,
         .get = getField<R, &R::fpgaVersion>,
         .store = storeField<R, &R::m_fpgaVersion>},
        {.item = R::kHwVersion,
         .name = "hwVersion",
         .offset = 2,
         .range = kU16Range,
         .access = FieldAccess::Read,
         .rule = ItemRule::HardwareName,
         .get = getField<R, &R::hwVersion>,
         .store = storeField<R, &R::m_hwVersion>},
        {.item = R::kSerialNumber,
         .name = "serialNumber",
         .encoding = Encoding::Text,
         .textLimit = 32,
         .access = FieldAccess::Read,
         .get = getField<R, &R::serialNumber>,
         .store = storeField<R, &R::m_serialNumber>},
    };
    return kFields;
}

}  // namespace orvento::records
