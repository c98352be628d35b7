#pragma once

// The parameter items the simulated unit holds: one catalogue that the model, the state file, the
// commands and the tests all walk. The items the records describe take their ids, layout, ranges
// and access from the records' field tables; the simulator adds only what is the unit's own (the
// values of a fresh unit, and checks the tables do not express), and the few items no record has.
//
// Every item is stored in the layout a write request carries ("stored bytes") and answered in the
// layout a read answer carries; for most items the two are the same bytes. Where they differ the
// row says how a read is answered from the stored bytes.

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/FieldTable.h"
#include "records/LMUType.h"
#include "records/SoftwareActivation.h"

namespace orvento::sim {

using Bytes = std::vector<std::uint8_t>;

// An item lives on an object of the unit and is numbered there.
struct ItemKey {
    std::uint8_t object = 0;
    std::uint16_t id = 0;

    auto operator<=>(const ItemKey&) const = default;
};

// "07:2005": object and item in hex, as the commands and the state file write them.
std::string formatKey(ItemKey key);
std::optional<ItemKey> parseKey(std::string_view text);

enum class Access : std::uint8_t {
    ReadWrite,
    ReadOnly,   // writes are answered with ItemStatus::ReadOnly
    WriteOnly,  // reads are answered with ItemStatus::WriteOnly
};

// How a written value is checked before it is stored.
enum class Check : std::uint8_t {
    Length,      // exactly `length` bytes; a 1- or 2-byte value at most `limit` (0: any)
    SignedPair,  // 2 bytes (a value of zero or more) or 4 bytes (0, then the value negated)
    Text,        // at most `length` characters, then one NUL and nothing after it
    Date,        // "YYYY/MM/DD" and a NUL, each part within the range of its field
    Twice,       // the same `length`-byte value twice, at most `limit` (0: any)
    Trailer,     // `length` bytes of fields, each within the range of its field, then the trailer
    Checksum,    // `length` bytes of words that sum to 0 modulo 65536
    ByFirmware,  // `length` bytes up to firmware number `limit`, `newLength` bytes above it
};

// How a read is answered from the stored bytes.
enum class Answer : std::uint8_t {
    Stored,      // the stored bytes as they are
    Leading,     // the first `answerLength` stored bytes (the first copy, or the fields read back)
    SignedPair,  // always two words: a stored single word gains a zero second word
};

// Status byte of an item answer; anything but Ok fails the computer's batch.
enum class ItemStatus : std::uint8_t {
    Ok = 0x00,
    UnknownItem = 0x01,
    ReadOnly = 0x02,
    WriteOnly = 0x03,
    BadLength = 0x04,
    BadValue = 0x05,
    NoTransaction = 0x06,  // end update without a begin update (or after a reset discarded it)
};

// A few words on a status, for the commands and error messages.
std::string_view itemStatusText(ItemStatus status);

inline constexpr ItemKey kNoAlias{0xFF, 0xFFFF};

struct ItemRow {
    ItemKey key{};
    std::string_view name{};
    Access access = Access::ReadWrite;
    Check check = Check::Length;
    std::uint8_t length = 0;
    std::uint8_t newLength = 0;
    std::uint32_t limit = 0;
    Answer answer = Answer::Stored;
    std::uint8_t answerLength = 0;
    // Initial stored value: hex bytes ("00 83"), or "t:" and a text that is stored with its NUL.
    std::string_view initial{};
    // ByFirmware: the initial value of a unit whose firmware number is above `limit`.
    std::string_view initialNew{};
    // The same value seen through another object (the unit keeps it once).
    ItemKey sameAs = kNoAlias;
    // The item's fields in its record's table (none for an item no record describes).
    std::vector<const records::FieldRow*> fields{};
};

// The whole catalogue, ordered by object and item.
std::span<const ItemRow> itemCatalogue();
const ItemRow* findItem(ItemKey key);
bool hasItemsOn(std::uint8_t object);
// Where the value of key is kept: key itself, or the item it is an alias of.
ItemKey storageKey(const ItemRow& row);

// The software version text the unit reports unless told otherwise; characters 10-15 hold its
// firmware number.
inline constexpr std::string_view kDefaultSoftwareVersion = "LMU SW V7 183010 2009-04-21";
inline constexpr ItemKey kSoftwareVersionItem{records::CLMUType::kObject,
                                              records::CLMUType::kSoftwareVersion};
inline constexpr ItemKey kActiveImageItem{records::CSoftwareActivation::kObject,
                                          records::CSoftwareActivation::kActiveImage};
inline constexpr ItemKey kInactiveImageItem{records::CSoftwareActivation::kObject,
                                            records::CSoftwareActivation::kInactiveImage};

// The decimal number in characters 10-15 of a version text, leading digits only; 0 when none.
std::uint32_t firmwareNumber(std::string_view softwareVersion);

// Checks a value for an item (access is not looked at).
ItemStatus checkValue(const ItemRow& row, std::span<const std::uint8_t> value,
                      std::uint32_t firmware);
// The value bytes of a read answer for stored bytes.
Bytes answerValue(const ItemRow& row, std::span<const std::uint8_t> stored);
// The stored bytes an item starts with on a unit with the given firmware number.
Bytes initialValue(const ItemRow& row, std::uint32_t firmware);

// A text as an item stores it: its characters and one NUL.
Bytes textValue(std::string_view text);

}  // namespace orvento::sim
