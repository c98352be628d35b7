#pragma once

#include <cstdint>
#include <span>

namespace orvento::core {

// One built-in text of a table of texts: its id and the text (UTF-8).
struct TextRow {
    std::uint32_t id;
    const char* text;
};

// The text of id among rows; null when none of them has it.
inline const char* findText(std::span<const TextRow> rows, std::uint32_t id) {
    for (const TextRow& row : rows)
        if (row.id == id) return row.text;
    return nullptr;
}

}  // namespace orvento::core
