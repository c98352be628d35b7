#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "records/FieldTable.h"

namespace orvento::records {

// A record type's object and field table, for those that handle items without a record at hand.
struct RecordLayout {
    std::string_view record;  // the record's class, as the code names it
    std::uint8_t object = 0;
    std::span<const FieldRow> fields;
};

// Every record type with items. Where two records share an item, the one listed first is the
// one that answers for it.
std::span<const RecordLayout> recordLayouts();

// The object of the first record whose table holds item, or empty.
std::optional<std::uint8_t> recordObjectOf(std::uint16_t item);

}  // namespace orvento::records
