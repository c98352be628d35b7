#pragma once

// Each record describes its items as a table of fields: where a field sits in an item's value,
// how it is encoded, its unit and range, and whether it is read, written or both. The command
// line, the simulator and the service look items up here instead of keeping layouts of their own.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace orvento::records {

class CDataClass;

// How a field's value is carried in an item's value bytes (all numbers big-endian).
enum class Encoding : std::uint8_t {
    U8,
    U16,
    I16,  // a 16-bit word taken as signed
    I32,
    SignedPair,  // a value of zero or more as one word; a negative one as 0 and its magnitude
    Text,        // the characters and a NUL; a read takes the text up to its NUL or the end
    Date,        // one part (year, month, day) of the text "yyyy/mm/dd" and a NUL
    Coordinate,  // degrees as a signed 32-bit count of 10^-7 degree
};

enum class FieldAccess : std::uint8_t { Read, Write, ReadWrite };

// A rule of the item beyond the plain encoding of its fields; the record applies it in a small
// function beside its table.
enum class ItemRule : std::uint8_t {
    None,
    SentTwice,     // the write carries the field's value twice
    Trailer,       // the write ends with kTrailerWord, which the unit expects
    ByFirmware,    // the field is sent only to firmware above a number
    HardwareName,  // the read word stands for a hardware name
    Checksum,      // the write is a block whose last word makes all words sum to 0
    AfterRead,     // the read also derives another field
};

// The word that ends the write of an item with a trailer.
inline constexpr std::uint16_t kTrailerWord = 1;

struct ValueRange {
    double min = 0;
    double max = 0;
};

// A value of a field: integers, degrees, or text.
using FieldValue = std::variant<std::int64_t, double, std::string>;

using FieldGetter = FieldValue (*)(const CDataClass& record, std::size_t element);
using FieldStorer = void (*)(CDataClass& record, std::size_t element, const FieldValue& value);

struct FieldRow {
    std::uint16_t item = 0;
    std::string_view name{};  // the field's name on the command line; a list adds 1..count
    Encoding encoding = Encoding::U16;
    // Byte offset of the field (its first element for a list) in the item's value; for a date
    // the part: 0 year, 1 month, 2 day.
    std::uint16_t offset = 0;
    std::string_view unit{};  // "ns", "cm", "degrees", "s", "h" or empty
    double scale = 1;         // wire counts per unit
    ValueRange range{};       // what the encoding holds
    // The narrower range the settings keep, where there is one.
    std::optional<ValueRange> settingRange{};
    // The still narrower range a parameter dialog's entry box accepts, where there is one.
    std::optional<ValueRange> dialogRange{};
    std::uint16_t textLimit = 0;  // Text: characters at most
    FieldAccess access = FieldAccess::ReadWrite;
    std::uint8_t count = 1;   // more than 1: a list of count elements...
    std::uint8_t stride = 0;  // ...that are this many bytes apart
    ItemRule rule = ItemRule::None;
    // The value the record holds (element of a list).
    FieldGetter get = nullptr;
    // Stores a value read from the unit, as it is: no queuing, no checks (empty for a field that
    // is only written).
    FieldStorer store = nullptr;

    bool isList() const { return count > 1; }
    bool reads() const { return access != FieldAccess::Write; }
    bool writes() const { return access != FieldAccess::Read; }
    // The range a value given for the field must keep.
    ValueRange validRange() const { return settingRange.value_or(range); }
    // The range a dialog's entry box accepts for the field.
    ValueRange entryRange() const { return dialogRange.value_or(validRange()); }
    // Bytes of one element in a value (0 for texts, whose length varies).
    std::size_t width() const;
    // The name of element (0-based) of a list, or the name itself.
    std::string elementName(std::size_t element) const;
};

// A text field of at most limit characters.
constexpr FieldRow textField(std::uint16_t item, std::string_view name, std::uint16_t limit,
                             FieldAccess access, FieldGetter get, FieldStorer store) {
    return {.item = item,
            .name = name,
            .encoding = Encoding::Text,
            .textLimit = limit,
            .access = access,
            .get = get,
            .store = store};
}

// Encoding ranges.
inline constexpr ValueRange kU8Range{0, 255};
inline constexpr ValueRange kU16Range{0, 65535};
inline constexpr ValueRange kI16Range{-32768, 32767};
inline constexpr ValueRange kI32Range{-2147483648.0, 2147483647.0};
inline constexpr ValueRange kSignedPairRange{-65535, 65535};
inline constexpr double kCountsPerDegree = 1e7;
inline constexpr ValueRange kCoordinateRange{-214.7483648, 214.7483647};

// The read and write notifications of a record (0 write: the record does not write).
struct Notifications {
    std::uint32_t readDone = 0;
    std::uint32_t writeDone = 0;
};

// The field of table with this name (a list element's name finds the list), or null.
const FieldRow* findField(std::span<const FieldRow> table, std::string_view name);

// A value as one line of text, by its field's encoding: integers in decimal, degrees with one to
// seven decimals (no trailing zeros beyond the first), texts as they are.
std::string formatValue(const FieldRow& field, const FieldValue& value);

// Table getters: the value of getter Get of record type R, or element i of the array it returns.
template <class R, auto Get>
FieldValue getField(const CDataClass& record, std::size_t) {
    using V = std::remove_cvref_t<decltype((static_cast<const R&>(record).*Get)())>;
    const V& v = (static_cast<const R&>(record).*Get)();
    if constexpr (std::is_convertible_v<V, std::string>)
        return std::string(v);
    else if constexpr (std::is_floating_point_v<V>)
        return static_cast<double>(v);
    else
        return static_cast<std::int64_t>(v);
}

template <class R, auto Get>
FieldValue getElement(const CDataClass& record, std::size_t element) {
    return static_cast<std::int64_t>((static_cast<const R&>(record).*Get)()[element]);
}

// Table stores: member Member of record type R, or element i of the array it is. A flag holds
// true for the value 1.
template <class V>
void assignValue(V& field, const FieldValue& value) {
    if constexpr (std::is_same_v<V, std::string>)
        field = std::get<std::string>(value);
    else if constexpr (std::is_floating_point_v<V>)
        field = std::get<double>(value);
    else if constexpr (std::is_same_v<V, bool>)
        field = std::get<std::int64_t>(value) == 1;
    else
        field = static_cast<V>(std::get<std::int64_t>(value));
}

template <class R, auto Member>
void storeField(CDataClass& record, std::size_t, const FieldValue& value) {
    assignValue(static_cast<R&>(record).*Member, value);
}

template <class R, auto Member>
void storeElement(CDataClass& record, std::size_t element, const FieldValue& value) {
    assignValue((static_cast<R&>(record).*Member)[element], value);
}

}  // namespace orvento::records
