#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "records/FieldTable.h"
#include "records/GPSData.h"
#include "records/GSMData.h"
#include "records/Q1Data.h"
#include "records/RFData.h"
#include "records/RTDCompensationData.h"
#include "records/SystemData.h"

namespace orvento::commissioning {

// The six records a commissioning run writes, in the order it writes them.
struct WizardRecords {
    explicit WizardRecords(const records::RecordContext& context)
        : gps(context), gsm(context), rf(context), rtd(context), system(context), q1(context) {}

    records::CGPSData gps;
    records::CGSMData gsm;
    records::CRFData rf;
    records::CRTDCompensationData rtd;
    records::CSystemData system;
    records::CQ1Data q1;
};

// A value for one field of a record's field table (a list element by its element name, "ci3").
// Without a value the field's item is only queued (a block the record builds itself).
struct FieldAssignment {
    std::string field;
    std::optional<records::FieldValue> value;
};

// A value a field does not take.
struct AssignFailure {
    std::string field;
    std::string value;
    double min = 0;
    double max = 0;
};

// Queues the items of the fields in the record's writing order, then stores the values through
// the field table. Every value is checked against its field's range first: when one is outside
// (or a field is unknown), nothing is stored or queued and the failure names it.
std::optional<AssignFailure> assignFields(records::CDataClass& record,
                                          std::span<const FieldAssignment> assignments);

}  // namespace orvento::commissioning
