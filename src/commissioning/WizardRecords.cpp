/*
 * Writes a batch of field values into a records::CDataClass in two phases. Every assignment is
 * first looked up and checked; only if all pass are the items queued with queueInWritingOrder and
 * the values stored. A failure therefore returns before any store function runs, giving the
 * failing field name and, when known, its formatted value and valid range.
 */
#include "commissioning/WizardRecords.h"

#include <cmath>
#include <vector>

#include "records/WritingOrder.h"

namespace orvento::commissioning {

namespace {

std::size_t elementOf(const records::FieldRow& row, std::string_view name) {
    // Returns the index of the element whose name matches, or 0 when none does.
    for (std::size_t e = 0; e < row.count; ++e)
        if (row.elementName(e) == name) return e;
    return 0;
}

// The value as a number, for the range check; texts have none.
std::optional<double> numberOf(const records::FieldValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return std::nullopt;
}

}  // namespace

std::optional<AssignFailure> assignFields(records::CDataClass& record,
                                          std::span<const FieldAssignment> assignments) {
    struct Placed {
        const records::FieldRow* row;
        std::size_t element;
        const records::FieldValue* value;
    };
    std::vector<Placed> placed;
    std::vector<std::uint16_t> items;
    for (const FieldAssignment& a : assignments) {
        const records::FieldRow* row = records::findField(record.fields(), a.field);
        // An unknown field fails with only its name filled in and both limits zero.
        if (row == nullptr) return AssignFailure{a.field, {}, 0, 0};
        if (a.value) {
            const records::ValueRange range = row->validRange();
            const std::optional<double> number = numberOf(*a.value);
            // Text values have no number and skip the range test; NaN and infinity always fail it.
            if (number && !(std::isfinite(*number) && *number >= range.min && *number <= range.max))
                return AssignFailure{a.field, records::formatValue(*row, *a.value), range.min,
                                     range.max};
            if (row->store == nullptr) return AssignFailure{a.field, {}, range.min, range.max};
            placed.push_back({row, elementOf(*row, a.field), &*a.value});
        }
        // Each found field's item is queued, with or without a value to store.
        items.push_back(row->item);
    }
    records::queueInWritingOrder(record, items);
    for (const Placed& p : placed)
        p.row->store(record, p.element, *p.value);
    return std::nullopt;
}

}  // namespace orvento::commissioning
