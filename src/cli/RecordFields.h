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

// One field of a record as the command line shows and takes it: its name and unit, the items that
// carry it, how to read it, and how to check and store a value typed for it.
struct FieldEntry {
    std::string name;
    std::string unit;  // "ns", "cm", "degrees", "s" or empty
    std::vector<std::uint16_t> items;
    std::function<nlohmann::ordered_json(const records::CDataClass&)> get;
    // Stores text; an error text naming the field and its range when the value is bad. Empty for
    // a field that cannot be written.
    std::function<std::optional<std::string>(records::CDataClass&, std::string_view)> set;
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
