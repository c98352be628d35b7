#pragma once

#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "records/FieldTable.h"

namespace orvento::soak {

// A record the command line writes, by its command-line name, with its field table.
struct SoakRecord {
    std::string name;
    std::span<const records::FieldRow> fields;
};

// The records orvento-cli writes.
const std::vector<SoakRecord>& writableRecords();

// The fields of record that the soak writes: plain writable fields whose values the command line
// takes and prints exactly (no lists, no scaled units).
std::vector<const records::FieldRow*> soakFields(const SoakRecord& record);

// A random value for field within its valid range, as the command line takes it and as
// `read --json` prints it (the JSON text of the value).
struct SoakValue {
    std::string argument;  // NAME=VALUE for `write`
    std::string json;      // the value as `read --json` prints it
};
SoakValue randomValue(const records::FieldRow& field, std::mt19937& random);

}  // namespace orvento::soak
