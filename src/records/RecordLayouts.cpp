/*
 * Builds one static list that pairs each record class with its object number and field table, so
 * that code holding only an item number can find the record the item belongs to. The list order
 * sets precedence: recordObjectOf scans the records in order and the fields within each, and
 * returns on the first match.
 */
#include "records/RecordLayouts.h"

#include <array>

#include "records/ClockTimingData.h"
#include "records/GPSData.h"
#include "records/GSMData.h"
#include "records/LMUType.h"
#include "records/Q1Data.h"
#include "records/RFData.h"
#include "records/RTDCompensationData.h"
#include "records/SystemData.h"
#include "records/UserData.h"
#include "records/VersionData.h"

namespace orvento::records {

namespace {

// Takes the object number and the field table from the class's static members, so no record
// instance is needed.
template <class R>
RecordLayout layoutOf(std::string_view name) {
    return {name, R::kObject, R::fieldTable()};
}

}  // namespace

std::span<const RecordLayout> recordLayouts() {
    static const std::array layouts = {
        layoutOf<CLMUType>("CLMUType"),
        layoutOf<CVersionData>("CVersionData"),
        layoutOf<CSystemData>("CSystemData"),
        layoutOf<CUserData>("CUserData"),
        layoutOf<CGPSData>("CGPSData"),
        layoutOf<CGSMData>("CGSMData"),
        layoutOf<CRFData>("CRFData"),
        layoutOf<CQ1Data>("CQ1Data"),
        layoutOf<CRTDCompensationData>("CRTDCompensationData"),
        layoutOf<CClockTimingData>("CClockTimingData"),
    };
    return layouts;
}

std::optional<std::uint8_t> recordObjectOf(std::uint16_t item) {
    for (const RecordLayout& layout : recordLayouts())
        for (const FieldRow& f : layout.fields)
            if (f.item == item) return layout.object;
    return std::nullopt;
}

}  // namespace orvento::records
