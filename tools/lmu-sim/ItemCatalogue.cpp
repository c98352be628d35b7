#include "ItemCatalogue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>

#include "core/Hex.h"
#include "records/ClockTimingData.h"
#include "records/RecordLayouts.h"
#include "records/VersionData.h"

namespace orvento::sim {

namespace {

using enum Access;
using enum Check;
using records::FieldRow;

// Receiver configuration template: words 7, 15 and 17 set, then the word that makes all 22 sum
// to 0.
constexpr std::string_view kReceiverConfig =
    "0000 0000 0000 0000 0000 0000 0000 0018 0000 0000 0000 "
    "0000 0000 0000 0000 0001 0000 0014 0000 0000 0000 FFD3";

constexpr std::string_view kRtdTable =
    "0000 4000 0000  0000 4000 0000  0000 4000 0000  0000 4000 0000  0000 4000 0000 "
    "0000 4000 0000  0000 4000 0000  0000 4000 0000  0000 4000 0000  0000 4000 0000 "
    "0000 4000 0000  0000 4000 0000  0000 4000 0000  0000 4000 0000  0000 4000 0000";

constexpr std::string_view kNeighbourList =
    "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000";

// What the unit has of its own for an item a record describes, keyed by a field of the item in
// that record's table: the item's name, its stored value on a fresh unit, and what the table does
// not say.
struct UnitItem {
    std::string_view record{};  // the record's class, as records::recordLayouts() names it
    std::string_view field{};
    std::string_view name{};
    // Hex bytes ("00 83"), or "t:" and a text that is stored with its NUL.
    std::string_view initial{};
    // Items whose layout grows with the firmware: the bytes, and the value of a fresh unit, above
    // firmware number `newAbove`.
    std::uint8_t newLength = 0;
    std::uint32_t newAbove = 0;
    std::string_view initialNew{};
    // Where the unit answers otherwise than the record's table reads and writes the item.
    std::optional<Access> access{};
    ItemKey sameAs = kNoAlias;
};

using Clock = records::CClockTimingData;

constexpr UnitItem kUnitItems[] = {
    // GPS set-up and reference position.
    {"CGPSData", "latitude", "reference position", "00000000 00000000 00000000 0000 0001"},
    {"CGPSData", "setupString1", "GPS setup string 1", "t:"},
    {"CGPSData", "setupString2", "GPS setup string 2", "t:"},
    {"CGPSData", "setupString3", "GPS setup string 3", "t:"},
    {"CGPSData", "setupString4", "GPS setup string 4", "t:"},
    {"CGPSData", "setupString5", "GPS setup string 5", "t:"},
    {"CGPSData", "receiverConfig", "GPS receiver configuration", kReceiverConfig},
    {"CGPSData", "receiverMode", "GPS receiver mode", "0000"},
    {"CGPSData", "selfSurveyTime", "self-survey time", "0000"},
    // GSM band, 0 = 900/1800 MHz, 1 = 850/1900 MHz.
    {"CGSMData", "band", "GSM band", "00"},
    // Delays of the time calculation, ns.
    {"CRFData", "dacValue", "VC-TCXO DAC value", "8000"},
    {"CRFData", "atCorrection", "AT correction", "0000"},
    {"CRFData", "gpsAntennaDelay", "GPS antenna delay", "0000"},
    {"CRFData", "frameClockDelay", "frame clock delay", "0000"},
    {"CRFData", "extFrameClockDelay", "external frame clock delay", "0000"},
    {"CRFData", "gsmAntennaDelay", "GSM antenna delay", "0000"},
    // System parameters.
    {"CSystemData", "autoClockOutput", "automatic clock output", "00"},
    {"CSystemData", "frameNumberOffset", "frame number offset", "0000 0000"},
    {"CSystemData", "neighbour", "default neighbour list", kNeighbourList},
    {"CSystemData", "timeSlotOffset", "time slot offset", "00 00"},
    {"CSystemData", "alarms", "alarms", "02"},
    {"CSystemData", "btsType", "BTS type", "03"},
    // What the installer wrote down.
    {"CUserData", "userName", "installer name", "t:"},
    {"CUserData", "year", "installation date", "t:1900/01/01"},
    {"CUserData", "comments", "comments", "t:"},
    {"CUserData", "actions", "actions", "t:"},
    // Identity and versions.
    // The model stores the software version its options give.
    {"CLMUType", "softwareVersion", "software version"},
    {"CLMUType", "lmuType", "LMU type", "t:VAZOZ"},
    {"CVersionData", "fpgaVersion", "FPGA version", "t:FPGA 2.07"},
    {"CVersionData", "gpsVersion", "GPS software version", "t:GPS 7.19.02"},
    {"CVersionData", "dspVersion", "DSP software version", "t:DSP 3.1.4"},
    {"CVersionData", "hwVersion", "hardware version", "00 00 00 05"},
    {"CVersionData", "serialNumber", "serial number", "t:VZ831704562"},
    // Q1 bus.
    {"CQ1Data", "q1Speed", "Q1 speed", "0007"},
    {"CQ1Data", "q1Address", "Q1 address", "0083"},
    // RTD compensation, 15 entries of CI, entry word and delay.
    {"CRTDCompensationData", "channelCount", "RTD channel count", "0000"},
    {"CRTDCompensationData", "ci", "RTD table", kRtdTable},
    // Clock-out timing. Newer firmware carries an extra word in both items (the alarm times a
    // zero word after it); the unit answers a read of the disable time, which the record only
    // writes.
    {.record = "CClockTimingData",
     .field = "softwareVersion",
     .name = "software version",
     .sameAs = kSoftwareVersionItem},
    {.record = "CClockTimingData",
     .field = "fixLostAlarmTime",
     .name = "clock alarm times",
     .initial = "000A 003C 0078 2710",
     .newLength = 12,
     .newAbove = Clock::kLongAlarmTimesAbove,
     .initialNew = "000A 003C 0078 2710 0001 0000"},
    {.record = "CClockTimingData",
     .field = "timingWord2015",
     .name = "clock disable time",
     .initial = "0078",
     .newLength = 4,
     .newAbove = Clock::kLongClockDisableAbove,
     .initialNew = "0078 0001",
     .access = ReadWrite},
};

// Items no record describes. Ordered by object, then item.
constexpr ItemRow kUnitOnlyRows[] = {
    // Object 0: the serial number, as the constellation log asks for it.
    {.key = {0x00, 0x4006},
     .name = "serial number",
     .access = ReadOnly,
     .check = Text,
     .length = 32,
     .sameAs = {records::CVersionData::kObject, records::CVersionData::kSerialNumber}},
    // Object 12: firmware images.
    {.key = {0x0C, 0x0008},
     .name = "active image",
     .access = ReadOnly,
     .check = Text,
     .length = 64,
     .initial = "t:lmu_183010.bin"},
    {.key = {0x0C, 0x0009},
     .name = "inactive image",
     .access = ReadOnly,
     .check = Text,
     .length = 64,
     .initial = "t:lmu_182022.bin"},
};

// The byte after the last element of f.
std::size_t fieldEnd(const FieldRow& f) {
    return f.offset + (f.count - 1u) * f.stride + f.width();
}

// The row of an item of a record: its fields, what they say of its access, check, length and
// answer, and what the unit adds.
ItemRow recordItem(ItemKey key, std::vector<const FieldRow*> fields, const UnitItem* unit) {
    ItemRow row{.key = key, .fields = std::move(fields)};
    bool reads = false, writes = false;
    std::size_t end = 0, readEnd = 0;
    for (const FieldRow* f : row.fields) {
        reads = reads || f->reads();
        writes = writes || f->writes();
        if (f->reads()) readEnd = std::max(readEnd, fieldEnd(*f));
        if (f->rule != records::ItemRule::ByFirmware) end = std::max(end, fieldEnd(*f));
        if (f->settingRange && !f->isList())
            row.limit = static_cast<std::uint32_t>(f->settingRange->max);
        switch (f->encoding) {
            case records::Encoding::Text:
                row.check = Text;
                row.length = static_cast<std::uint8_t>(f->textLimit);
                break;
            case records::Encoding::Date:
                row.check = Date;
                break;
            case records::Encoding::SignedPair:
                row.check = SignedPair;
                row.answer = Answer::SignedPair;
                break;
            default:
                break;
        }
        switch (f->rule) {
            case records::ItemRule::SentTwice:
                row.check = Twice;
                break;
            case records::ItemRule::Trailer:
                row.check = Trailer;
                break;
            case records::ItemRule::Checksum:
                row.check = Checksum;
                break;
            case records::ItemRule::ByFirmware:
                row.check = ByFirmware;
                break;
            default:
                break;
        }
    }
    row.access = reads && writes ? ReadWrite : reads ? ReadOnly : WriteOnly;
    if (row.check != Text) row.length = static_cast<std::uint8_t>(end);
    if (row.check == Twice || row.check == Trailer) {
        // The unit answers the fields it holds: one copy, or the fields before the trailer.
        row.answer = Answer::Leading;
        row.answerLength = static_cast<std::uint8_t>(readEnd);
    }
    if (unit != nullptr) {
        row.name = unit->name;
        row.initial = unit->initial;
        row.initialNew = unit->initialNew;
        row.sameAs = unit->sameAs;
        if (unit->access) row.access = *unit->access;
        if (row.check == ByFirmware) {
            row.newLength = unit->newLength;
            row.limit = unit->newAbove;
        }
    }
    return row;
}

// Where the field a unit item is keyed by lives: its record's object and its item.
std::optional<ItemKey> keyOf(const UnitItem& unit) {
    for (const records::RecordLayout& layout : records::recordLayouts()) {
        if (layout.record != unit.record) continue;
        if (const FieldRow* f = records::findField(layout.fields, unit.field))
            return ItemKey{layout.object, f->item};
    }
    return std::nullopt;
}

std::vector<ItemRow> buildCatalogue() {
    std::vector<ItemRow> rows(std::begin(kUnitOnlyRows), std::end(kUnitOnlyRows));
    const auto known = [&](ItemKey key) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const ItemRow& r) { return r.key == key; });
    };
    // Each item of each record on its object; where two records share an item, the first
    // record's table describes it.
    for (const records::RecordLayout& layout : records::recordLayouts()) {
        for (const FieldRow& f : layout.fields) {
            const ItemKey key{layout.object, f.item};
            if (known(key)) continue;
            std::vector<const FieldRow*> fields;
            for (const FieldRow& g : layout.fields)
                if (g.item == f.item) fields.push_back(&g);
            const UnitItem* unit = nullptr;
            for (const UnitItem& u : kUnitItems)
                if (keyOf(u) == key) unit = &u;
            rows.push_back(recordItem(key, std::move(fields), unit));
        }
    }
    std::sort(rows.begin(), rows.end(),
              [](const ItemRow& a, const ItemRow& b) { return a.key < b.key; });
    return rows;
}

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t v = 0;
    for (std::uint8_t b : bytes)
        v = (v << 8) | b;
    return v;
}

ItemStatus checkText(std::span<const std::uint8_t> value, std::size_t maxChars) {
    if (value.empty() || value.size() > maxChars + 1) return ItemStatus::BadLength;
    // One NUL, at the end: a text without its terminator or with bytes after it is refused.
    if (std::find(value.begin(), value.end(), 0) != value.end() - 1) return ItemStatus::BadValue;
    return ItemStatus::Ok;
}

// A raw field value: the number its encoding carries at its offset, or empty when the value is too
// short for it (texts and dates are not numbers).
std::optional<std::int64_t> fieldNumber(const FieldRow& f, std::span<const std::uint8_t> value) {
    const std::size_t width = f.encoding == records::Encoding::SignedPair ? 2 : f.width();
    if (width == 0 || value.size() < f.offset + width) return std::nullopt;
    const std::uint32_t raw = bigEndian(value.subspan(f.offset, width));
    switch (f.encoding) {
        case records::Encoding::I16:
            return static_cast<std::int16_t>(raw);
        case records::Encoding::I32:
        case records::Encoding::Coordinate:
            return static_cast<std::int32_t>(raw);
        default:
            return raw;
    }
}

// Whether a number of field f lies within the range it keeps (in wire counts).
bool withinRange(const FieldRow& f, double number) {
    const records::ValueRange range = f.validRange();
    return number >= range.min * f.scale && number <= range.max * f.scale;
}

// "YYYY/MM/DD" and a NUL; each part within the range of its field of the date.
ItemStatus checkDate(const ItemRow& row, std::span<const std::uint8_t> value) {
    if (value.size() != 11) return ItemStatus::BadLength;
    const std::string_view text(reinterpret_cast<const char*>(value.data()), 10);
    if (value[10] != 0 || text[4] != '/' || text[7] != '/') return ItemStatus::BadValue;
    constexpr std::size_t kPartAt[] = {0, 5, 8};
    constexpr std::size_t kPartDigits[] = {4, 2, 2};
    for (const FieldRow* f : row.fields) {
        if (f->encoding != records::Encoding::Date || f->offset > 2) continue;
        const char* first = text.data() + kPartAt[f->offset];
        const char* last = first + kPartDigits[f->offset];
        int part = 0;
        const auto [end, ec] = std::from_chars(first, last, part);
        if (ec != std::errc() || end != last || !withinRange(*f, part)) return ItemStatus::BadValue;
    }
    return ItemStatus::Ok;
}

// The fields, each within its range, then the trailer word.
ItemStatus checkTrailer(const ItemRow& row, std::span<const std::uint8_t> value) {
    if (value.size() != row.length + 2u) return ItemStatus::BadLength;
    for (const FieldRow* f : row.fields) {
        const auto number = fieldNumber(*f, value);
        if (number && !withinRange(*f, static_cast<double>(*number))) return ItemStatus::BadValue;
    }
    return bigEndian(value.subspan(row.length, 2)) == records::kTrailerWord ? ItemStatus::Ok
                                                                            : ItemStatus::BadValue;
}

ItemStatus checkSum(const ItemRow& row, std::span<const std::uint8_t> value) {
    if (value.size() != row.length) return ItemStatus::BadLength;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2)
        sum += bigEndian(value.subspan(i, 2));
    return (sum & 0xFFFF) == 0 ? ItemStatus::Ok : ItemStatus::BadValue;
}

bool withinLimit(std::span<const std::uint8_t> value, std::uint32_t limit) {
    return limit == 0 || value.size() > 2 || bigEndian(value) <= limit;
}

}  // namespace

std::string formatKey(ItemKey key) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X:%04X", key.object, key.id);
    return text;
}

std::optional<ItemKey> parseKey(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    unsigned object = 0;
    unsigned id = 0;
    const auto o = std::from_chars(text.data(), text.data() + colon, object, 16);
    const auto i = std::from_chars(text.data() + colon + 1, text.data() + text.size(), id, 16);
    if (o.ec != std::errc() || o.ptr != text.data() + colon || colon == 0) return std::nullopt;
    if (i.ec != std::errc() || i.ptr != text.data() + text.size()) return std::nullopt;
    if (object > 0xFF || id > 0xFFFF) return std::nullopt;
    return ItemKey{static_cast<std::uint8_t>(object), static_cast<std::uint16_t>(id)};
}

std::string_view itemStatusText(ItemStatus status) {
    switch (status) {
        case ItemStatus::Ok:
            return "ok";
        case ItemStatus::UnknownItem:
            return "unknown item";
        case ItemStatus::ReadOnly:
            return "read-only item";
        case ItemStatus::WriteOnly:
            return "write-only item";
        case ItemStatus::BadLength:
            return "wrong length for this item";
        case ItemStatus::BadValue:
            return "value not valid for this item";
        case ItemStatus::NoTransaction:
            return "no update transaction open";
    }
    return "unknown status";
}

std::span<const ItemRow> itemCatalogue() {
    static const std::vector<ItemRow> catalogue = buildCatalogue();
    return catalogue;
}

const ItemRow* findItem(ItemKey key) {
    const auto catalogue = itemCatalogue();
    const auto it = std::lower_bound(catalogue.begin(), catalogue.end(), key,
                                     [](const ItemRow& s, ItemKey k) { return s.key < k; });
    return it != catalogue.end() && it->key == key ? &*it : nullptr;
}

bool hasItemsOn(std::uint8_t object) {
    const auto catalogue = itemCatalogue();
    return std::any_of(catalogue.begin(), catalogue.end(),
                       [&](const ItemRow& s) { return s.key.object == object; });
}

ItemKey storageKey(const ItemRow& row) {
    return row.sameAs == kNoAlias ? row.key : row.sameAs;
}

std::uint32_t firmwareNumber(std::string_view softwareVersion) {
    return static_cast<std::uint32_t>(records::firmwareNumber(softwareVersion));
}

ItemStatus checkValue(const ItemRow& row, std::span<const std::uint8_t> value,
                      std::uint32_t firmware) {
    switch (row.check) {
        case Length:
            if (value.size() != row.length) return ItemStatus::BadLength;
            return withinLimit(value, row.limit) ? ItemStatus::Ok : ItemStatus::BadValue;
        case SignedPair:
            if (value.size() == 2) return ItemStatus::Ok;
            if (value.size() != 4) return ItemStatus::BadLength;
            // The negative form is a zero word followed by the value negated.
            return bigEndian(value.first(2)) == 0 ? ItemStatus::Ok : ItemStatus::BadValue;
        case Text:
            return checkText(value, row.length);
        case Date:
            return checkDate(row, value);
        case Twice: {
            if (value.size() != 2u * row.length) return ItemStatus::BadLength;
            const auto first = value.first(row.length);
            const auto second = value.subspan(row.length);
            if (!std::equal(first.begin(), first.end(), second.begin()))
                return ItemStatus::BadValue;
            return withinLimit(first, row.limit) ? ItemStatus::Ok : ItemStatus::BadValue;
        }
        case Trailer:
            return checkTrailer(row, value);
        case Checksum:
            return checkSum(row, value);
        case ByFirmware: {
            const std::size_t expected = firmware > row.limit ? row.newLength : row.length;
            return value.size() == expected ? ItemStatus::Ok : ItemStatus::BadLength;
        }
    }
    return ItemStatus::BadValue;
}

Bytes answerValue(const ItemRow& row, std::span<const std::uint8_t> stored) {
    switch (row.answer) {
        case Answer::Stored:
            break;
        case Answer::Leading:
            return Bytes(
                stored.begin(),
                stored.begin() + std::min<std::ptrdiff_t>(
                                     row.answerLength, static_cast<std::ptrdiff_t>(stored.size())));
        case Answer::SignedPair:
            if (stored.size() == 2) return Bytes{stored[0], stored[1], 0x00, 0x00};
            break;
    }
    return Bytes(stored.begin(), stored.end());
}

Bytes textValue(std::string_view text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

Bytes initialValue(const ItemRow& row, std::uint32_t firmware) {
    const std::string_view source =
        row.check == ByFirmware && firmware > row.limit ? row.initialNew : row.initial;
    if (source.starts_with("t:")) return textValue(source.substr(2));
    return core::parseHex(source).value_or(Bytes{});
}

}  // namespace orvento::sim
