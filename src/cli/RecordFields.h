#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/DataClass.h"

namespace orvento::cli {

// Why a value typed for a field was not stored.
struct FieldError {
    enum class Kind {
        BadText,   // not a value of the field: not a number, out of its range, too long
        NotTaken,  // a value of the field that the record refuses, or would hold changed, as it is
    };
    Kind kind = Kind::BadText;
    // Names the field and its range; for a value not taken, the value given and the reason.
    std::string message;
};

// Stores a value in a record through the record's own setter (element: of a list). Returns why
// the record refused the value in its present state, or nothing when the setter stored it.
using FieldSetter = std::function<std::optional<std::string>(
    records::CDataClass& record, std::size_t element, const records::FieldValue& value)>;

// One field of a record as the command line shows and takes it: a field of the record's table (an
// element of a list), the items that carry it, and the setter when the command line writes it.
struct FieldEntry {
    std::string name;
    const records::FieldRow* row = nullptr;
    std::size_t element = 0;
    std::vector<std::uint16_t> items;
    FieldSetter setter;  // empty for a field that is only shown

    bool writable() const { return static_cast<bool>(setter); }
    std::string_view unit() const { return row->unit; }
    records::FieldValue value(const records::CDataClass& record) const {
        return row->get(record, element);
    }
    // Checks text by the field's encoding and range, stores it with the setter and makes sure the
    // record then holds the value given; empty when it does.
    std::optional<FieldError> set(records::CDataClass& record, std::string_view text) const;
};

struct RecordTable {
    std::string name;
    std::string description;
    std::function<std::unique_ptr<records::CDataClass>(const records::RecordContext&)> make;
    std::vector<FieldEntry> fields;

    bool writable() const;
    const FieldEntry* field(std::string_view name) const;
};

// Every record the command line knows, in the order of `read --help`.
const std::vector<RecordTable>& recordTables();
const RecordTable* findRecord(std::string_view name);

// A value typed for a field, read by the field's encoding within the range the field keeps;
// otherwise error names the field and says what it takes.
std::optional<records::FieldValue> parseValue(const FieldEntry& field, std::string_view text,
                                              std::string& error);

// A value as the command line prints it: the record's text of the value, and "" for an empty text
// (so that a line never ends in nothing).
std::string valueText(const FieldEntry& field, const records::FieldValue& value);

}  // namespace orvento::cli
