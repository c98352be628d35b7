/*
 * Reads the unit's version texts and serial number from object 9 and turns down every write. Most
 * items decode through the base class. The hardware version is turned from a numeric code into a
 * name. An item the unit cannot give is marked unavailable instead of stopping the read.
 */
#include "records/VersionData.h"

#include "records/LMUType.h"

namespace orvento::records {

CVersionData::CVersionData(const RecordContext& context) : CDataClass(context, kObject, kReadDone) {
    // The second list is left empty, in line with StartWrite and canWrite, which never allow a
    // write.
    setLists({kSoftwareVersion, kDspVersion, kGpsVersion, kFpgaVersion, kHwVersion, kSerialNumber},
             {});
}

bool CVersionData::StartWrite() {
    // Drops anything queued and reports that no write started.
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
    // If the second word of the value holds 5, the field becomes "RFL-1". If the value is too
    // short, it becomes kNotAvailable, the same as for an unknown code. True is returned either
    // way.
    m_hwVersion = answer::u16(a, 2, code) ? hardwareName(code) : kNotAvailable;
    return true;
}

bool CVersionData::itemUnavailable(std::uint16_t item) {
    // Returning true lets the read go on to the next item.
    markUnavailable(item);
    return true;
}

std::span<const FieldRow> CVersionData::fieldTable() {
    using R = CVersionData;
    static const FieldRow kFields[] = {
        textField(R::kSoftwareVersion, "softwareVersion", 64, FieldAccess::Read,
                  getField<R, &R::softwareVersion>, storeField<R, &R::m_softwareVersion>),
        textField(R::kDspVersion, "dspVersion", 64, FieldAccess::Read, getField<R, &R::dspVersion>,
                  storeField<R, &R::m_dspVersion>),
        textField(R::kGpsVersion, "gpsVersion", 64, FieldAccess::Read, getField<R, &R::gpsVersion>,
                  storeField<R, &R::m_gpsVersion>),
        textField(R::kFpgaVersion, "fpgaVersion", 64, FieldAccess::Read,
                  getField<R, &R::fpgaVersion>, storeField<R, &R::m_fpgaVersion>),
        {.item = R::kHwVersion,
         .name = "hwVersion",
         .offset = 2,
         .range = kU16Range,
         .access = FieldAccess::Read,
         .rule = ItemRule::HardwareName,
         .get = getField<R, &R::hwVersion>,
         .store = storeField<R, &R::m_hwVersion>},
        textField(R::kSerialNumber, "serialNumber", 32, FieldAccess::Read,
                  getField<R, &R::serialNumber>, storeField<R, &R::m_serialNumber>),
    };
    return kFields;
}

}  // namespace orvento::records
