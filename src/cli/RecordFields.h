#pragma once

#include <nlohmann/json.hpp>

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

// One field of a record as the command line shows and takes it: its name and unit, the items that
// carry it, how to read it, and how to check and store a value typed for it.
struct FieldEntry {
    std::string name;
    std::string unit;  // "ns", "cm", "degrees", "s" or empty
    std::vector<std::uint16_t> items;
    std::function<nlohmann::ordered_json(const records::CDataClass&)> get;
    // Checks text, stores it with the record's setter and makes sure the record then holds the
    // value given; empty when it does. Empty for a field that cannot be written.
    std::function<std::optional<FieldError>(records::CDataClass&, std::string_view)> set;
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

// A value as one line of text: numbers as they are, texts quoted only when empty.
std::string valueText(const nlohmann::ordered_json& value);

}  // namespace orvento::cli
