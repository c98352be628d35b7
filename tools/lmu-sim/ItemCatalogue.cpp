#include "ItemCatalogue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "core/Hex.h"
#include "records/RecordLayouts.h"

namespace orvento::sim {

namespace {

using enum Access;
using enum Check;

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

// Ordered by object, then item.
// Text limits, value lengths and value limits of the records' items are left out here: they come
// from the records' field tables (see withRecordLayout).
constexpr std::array kRows = {
    // Object 0: the serial number, as the constellation log asks for it.
    ItemRow{.key = {0x00, 0x4006},
            .name = "serial number",
            .access = ReadOnly,
            .check = Text,
            .length = 32,
            .sameAs = {0x09, 0x4006}},

    // Object 4: GPS set-up and reference position.
    ItemRow{.key = {0x04, 0x2003},
            .name = "reference position",
            .check = Position,
            .answer = Answer::Leading,
            .answerLength = 14,
            .initial = "00000000 00000000 00000000 0000 0001"},
    ItemRow{.key = {0x04, 0x200C}, .name = "GPS setup string 1", .check = Text, .initial = "t:"},
    ItemRow{.key = {0x04, 0x200D}, .name = "GPS setup string 2", .check = Text, .initial = "t:"},
    ItemRow{.key = {0x04, 0x200E}, .name = "GPS setup string 3", .check = Text, .initial = "t:"},
    ItemRow{.key = {0x04, 0x200F}, .name = "GPS setup string 4", .check = Text, .initial = "t:"},
    ItemRow{.key = {0x04, 0x2010}, .name = "GPS setup string 5", .check = Text, .initial = "t:"},
    ItemRow{.key = {0x04, 0x2033},
            .name = "GPS receiver configuration",
            .access = WriteOnly,
            .check = ReceiverConfig,
            .initial = kReceiverConfig},
    ItemRow{.key = {0x04, 0x2034}, .name = "GPS receiver mode", .initial = "0000"},
    ItemRow{.key = {0x04, 0x2035}, .name = "self-survey time", .initial = "0000"},

    // Object 5: GSM band, 0 = 900/1800 MHz, 1 = 850/1900 MHz.
    ItemRow{.key = {0x05, 0x2004}, .name = "GSM band", .initial = "00"},

    // Object 6: delays of the time calculation, ns.
    ItemRow{
        .key = {0x06, 0x2001}, .name = "VC-TCXO DAC value", .access = ReadOnly, .initial = "8000"},
    ItemRow{.key = {0x06, 0x2006}, .name = "AT correction", .access = ReadOnly, .initial = "0000"},
    ItemRow{.key = {0x06, 0x2007}, .name = "GPS antenna delay", .initial = "0000"},
    ItemRow{.key = {0x06, 0x2008}, .name = "frame clock delay", .initial = "0000"},
    ItemRow{.key = {0x06, 0x2009}, .name = "external frame clock delay", .initial = "0000"},
    ItemRow{.key = {0x06, 0x200A},
            .name = "GSM antenna delay",
            .check = SignedPair,
            .answer = Answer::SignedPair,
            .initial = "0000"},

    // Object 7: system parameters.
    ItemRow{.key = {0x07, 0x2002}, .name = "automatic clock output", .initial = "00"},
    ItemRow{.key = {0x07, 0x2005},
            .name = "frame number offset",
            .check = Twice,
            .answer = Answer::Leading,
            .answerLength = 2,
            .initial = "0000 0000"},
    ItemRow{.key = {0x07, 0x200B}, .name = "default neighbour list", .initial = kNeighbourList},
    ItemRow{.key = {0x07, 0x202F},
            .name = "time slot offset",
            .check = Twice,
            .answer = Answer::Leading,
            .answerLength = 1,
            .initial = "00 00"},
    ItemRow{.key = {0x07, 0x3006}, .name = "alarms", .initial = "02"},
    ItemRow{.key = {0x07, 0x300F}, .name = "BTS type", .initial = "03"},

    // Object 8: what the installer wrote down.
    ItemRow{.key = {0x08, 0x4001}, .name = "installer name", .check = Text, .initial = "t:"},
    ItemRow{.key = {0x08, 0x4002},
            .name = "installation date",
            .check = Date,
            .initial = "t:1900/01/01"},
    ItemRow{.key = {0x08, 0x4003}, .name = "comments", .check = Text, .initial = "t:"},
    ItemRow{.key = {0x08, 0x4004}, .name = "actions", .check = Text, .initial = "t:"},

    // Object 9: identity and versions.
    ItemRow{.key = {0x09, 0x0001},
            .name = "software version",
            .access = ReadOnly,
            .check = Text,
            .initial = "t:LMU SW V7 183010 2009-04-21"},
    ItemRow{.key = {0x09, 0x0004},
            .name = "FPGA version",
            .access = ReadOnly,
            .check = Text,
            .initial = "t:FPGA 2.07"},
    ItemRow{.key = {0x09, 0x0005},
            .name = "GPS software version",
            .access = ReadOnly,
            .check = Text,
            .initial = "t:GPS 7.19.02"},
    ItemRow{.key = {0x09, 0x0006},
            .name = "DSP software version",
            .access = ReadOnly,
            .check = Text,
            .initial = "t:DSP 3.1.4"},
    ItemRow{.key = {0x09, 0x0010},
            .name = "hardware version",
            .access = ReadOnly,
            .initial = "00 00 00 05"},
    ItemRow{.key = {0x09, 0x3005},
            .name = "LMU type",
            .access = ReadOnly,
            .check = Text,
            .initial = "t:VAZOZ"},
    ItemRow{.key = {0x09, 0x4006},
            .name = "serial number",
            .access = ReadOnly,
            .check = Text,
            .initial = "t:VZ831704562"},

    // Object 10: Q1 bus.
    ItemRow{.key = {0x0A, 0x3001}, .name = "Q1 speed", .initial = "0007"},
    ItemRow{.key = {0x0A, 0x3002}, .name = "Q1 address", .initial = "0083"},

    // Object 12: firmware images.
    ItemRow{.key = {0x0C, 0x0008},
            .name = "active image",
            .access = ReadOnly,
            .check = Text,
            .length = 64,
            .initial = "t:lmu_183010.bin"},
    ItemRow{.key = {0x0C, 0x0009},
            .name = "inactive image",
            .access = ReadOnly,
            .check = Text,
            .length = 64,
            .initial = "t:lmu_182022.bin"},

    // Object 15: RTD compensation, 15 entries of CI, entry word and delay.
    ItemRow{.key = {0x0F, 0x2030}, .name = "RTD channel count", .initial = "0000"},
    ItemRow{.key = {0x0F, 0x2031}, .name = "RTD table", .initial = kRtdTable},

    // Object 16: clock-out timing. Newer firmware carries an extra word in both items.
    ItemRow{.key = {0x10, 0x0001},
            .name = "software version",
            .access = ReadOnly,
            .check = Text,
            .sameAs = kSoftwareVersionItem},
    ItemRow{.key = {0x10, 0x2012},
            .name = "clock alarm times",
            .check = ByFirmware,
            .length = 8,
            .newLength = 12,
            .limit = 156000,
            .initial = "000A 003C 0078 2710",
            .initialNew = "000A 003C 0078 2710 0001 0000"},
    ItemRow{.key = {0x10, 0x2015},
            .name = "clock disable time",
            .check = ByFirmware,
            .length = 2,
            .newLength = 4,
            .limit = 158000,
            .initial = "0078",
            .initialNew = "0078 0001"},
};

// A row with the text limit, or the value length and limit, that the field table of the record on
// the row's object gives for the item; other rows as they are.
ItemRow withRecordLayout(ItemRow row) {
    if (row.check != Text && row.check != Length && row.check != Twice) return row;
    for (const records::RecordLayout& layout : records::recordLayouts()) {
        if (layout.object != row.key.object) continue;
        bool found = false;
        std::size_t end = 0;
        std::uint32_t limit = 0;
        for (const records::FieldRow& f : layout.fields) {
            if (f.item != row.key.id) continue;
            found = true;
            if (f.encoding == records::Encoding::Text) {
                row.length = static_cast<std::uint8_t>(f.textLimit);
                return row;
            }
            end = std::max(end, f.offset + (f.count - 1u) * f.stride + f.width());
            if (f.settingRange && !f.isList())
                limit = static_cast<std::uint32_t>(f.settingRange->max);
        }
        if (!found) continue;
        row.length = static_cast<std::uint8_t>(end);
        row.limit = limit;
        return row;
    }
    return row;
}

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t v = 0;
    for (std::uint8_t b : bytes)
        v = (v << 8) | b;
    return v;
}

std::int32_t signed32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::int32_t>(bigEndian(bytes.first(4)));
}

ItemStatus checkText(std::span<const std::uint8_t> value, std::size_t maxChars) {
    if (value.empty() || value.size() > maxChars + 1) return ItemStatus::BadLength;
    // One NUL, at the end: a text without its terminator or with bytes after it is refused.
    if (std::find(value.begin(), value.end(), 0) != value.end() - 1) return ItemStatus::BadValue;
    return ItemStatus::Ok;
}

ItemStatus checkDate(std::span<const std::uint8_t> value) {
    if (value.size() != 11) return ItemStatus::BadLength;
    const std::string_view text(reinterpret_cast<const char*>(value.data()), 10);
    if (value[10] != 0 || text[4] != '/' || text[7] != '/') return ItemStatus::BadValue;
    auto number = [&](std::size_t at, std::size_t n, int& out) {
        const char* first = text.data() + at;
        const auto [end, ec] = std::from_chars(first, first + n, out);
        return ec == std::errc() && end == first + n;
    };
    int year = 0, month = 0, day = 0;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day))
        return ItemStatus::BadValue;
    if (month < 1 || month > 12 || day < 1 || day > 31) return ItemStatus::BadValue;
    return ItemStatus::Ok;
}

ItemStatus checkPosition(std::span<const std::uint8_t> value) {
    if (value.size() != 16) return ItemStatus::BadLength;
    const std::int32_t latitude = signed32(value.subspan(0));   // 10^-7 degree
    const std::int32_t longitude = signed32(value.subspan(4));  // 10^-7 degree
    const std::uint32_t surveyed = bigEndian(value.subspan(12, 2));
    const std::uint32_t last = bigEndian(value.subspan(14, 2));
    if (latitude < -900'000'000 || latitude > 900'000'000) return ItemStatus::BadValue;
    if (longitude < -1'800'000'000 || longitude > 1'800'000'000) return ItemStatus::BadValue;
    if (surveyed > 1 || last != 1) return ItemStatus::BadValue;
    return ItemStatus::Ok;
}

ItemStatus checkReceiverConfig(std::span<const std::uint8_t> value) {
    if (value.size() != 44) return ItemStatus::BadLength;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < value.size(); i += 2)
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
    static const auto catalogue = [] {
        auto rows = kRows;
        for (ItemRow& row : rows)
            row = withRecordLayout(row);
        return rows;
    }();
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
    if (softwareVersion.size() <= 10) return 0;
    const std::string_view digits = softwareVersion.substr(10, 6);
    std::uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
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
            return checkDate(value);
        case Twice: {
            if (value.size() != 2u * row.length) return ItemStatus::BadLength;
            const auto first = value.first(row.length);
            const auto second = value.subspan(row.length);
            if (!std::equal(first.begin(), first.end(), second.begin()))
                return ItemStatus::BadValue;
            return withinLimit(first, row.limit) ? ItemStatus::Ok : ItemStatus::BadValue;
        }
        case Position:
            return checkPosition(value);
        case ReceiverConfig:
            return checkReceiverConfig(value);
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
