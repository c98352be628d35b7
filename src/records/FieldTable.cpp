/*
 * Gives a field row its element width and its element names, finds a row by name, and turns a
 * field value into one line of text. findField accepts a list element's name only as elementName
 * builds it, a 1-based number after the row's name, so the two must change together.
 */
#include "records/FieldTable.h"

#include <cstdio>

namespace orvento::records {

std::size_t FieldRow::width() const {
    switch (encoding) {
        case Encoding::U8:
            return 1;
        case Encoding::U16:
        case Encoding::I16:
            return 2;
        case Encoding::I32:
        case Encoding::Coordinate:
            return 4;
        case Encoding::SignedPair:
            // A nonnegative write sends a single word, but the read always takes both words.
            return 4;  // as read: the positive and the negative word
        case Encoding::Text:
        case Encoding::Date:
            // Text and date values have no fixed width.
            return 0;
    }
    return 0;
}

std::string FieldRow::elementName(std::size_t element) const {
    if (!isList()) return std::string(name);
    // Element 0 of "receiverConfig" is "receiverConfig1".
    return std::string(name) + std::to_string(element + 1);
}

const FieldRow* findField(std::span<const FieldRow> table, std::string_view wanted) {
    for (const FieldRow& f : table) {
        if (f.name == wanted) return &f;
        // Element names are built only for lists whose name starts the wanted text.
        if (!f.isList() || wanted.substr(0, f.name.size()) != f.name) continue;
        // For a list of 22, "receiverConfig22" matches element 21.
        for (std::size_t i = 0; i < f.count; ++i)
            if (f.elementName(i) == wanted) return &f;
    }
    return nullptr;
}

std::string formatValue(const FieldRow& field, const FieldValue& value) {
    (void)field;
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    const double degrees = std::get<double>(value);
    char buffer[48];
    // Seven decimals match the 10^-7 degree resolution of a count. For example, 12.5 prints as
    // "12.5000000" and ends as "12.5", and 3 ends as "3.0".
    std::snprintf(buffer, sizeof buffer, "%.7f", degrees);
    std::string out = buffer;
    // Trailing zeros go, but one decimal stays: a whole number of degrees still reads as degrees.
    while (out.back() == '0' && out[out.size() - 2] != '.')
        out.pop_back();
    // A tiny negative value prints as "-0.0000000" and trims to "-0.0", which is shown as "0.0".
    if (out == "-0.0") out = "0.0";
    return out;
}

}  // namespace orvento::records
