/*
 * Checks the simulated unit's parameter items against the item catalogue. Covered are the reads of
 * every item on a fresh unit, refusals for unknown items, the validation and storage of writes,
 * and value layouts that depend on the firmware number. Also covered are the length and limit on
 * each catalogue row, the text form of keys, and the catalogue's order and aliases. Requests are
 * built by hand in the wire layouts noted above the builders and sent through UnitModel::handle.
 * Answers are compared as hex strings, so a mismatch prints readably. stored() exposes the raw
 * bytes kept for an item, which can differ from what a read returns.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ItemCatalogue.h"
#include "UnitModel.h"
#include "core/Hex.h"

namespace orvento::sim {
namespace {

Bytes hex(std::string_view text) {
    return core::parseHex(text).value();
}

// Builds a text value with the same textValue encoding the unit's answers are expected to use.
Bytes text(std::string_view t) {
    return textValue(t);
}

Bytes repeat(std::uint8_t b, std::size_t n) {
    return Bytes(n, b);
}

// 84 obj 17 01 00 idHi idLo
Bytes readRequest(ItemKey key) {
    // The item id is split big-endian, so 0x2005 is sent as 20 05.
    return {link::kParameterMessage,
            key.object,
            link::requestOperation(link::UnitOp::ItemRead),
            0x01,
            0x00,
            static_cast<std::uint8_t>(key.id >> 8),
            static_cast<std::uint8_t>(key.id & 0xFF)};
}

// 84 obj 05 idHi idLo n value
Bytes writeRequest(ItemKey key, const Bytes& value) {
    // The length byte is value.size() cast to one byte, so a value must stay under 256 bytes. The
    // largest here is about 100.
    Bytes m{link::kParameterMessage,
            key.object,
            link::requestOperation(link::UnitOp::ItemWrite),
            static_cast<std::uint8_t>(key.id >> 8),
            static_cast<std::uint8_t>(key.id & 0xFF),
            static_cast<std::uint8_t>(value.size())};
    // Grown in place: g++ 12 at -O3 falsely warns about the bounds of a reallocating insert.
    m.reserve(m.size() + value.size());
    m.insert(m.end(), value.begin(), value.end());
    return m;
}

// A model in commissioning mode, as the computer leaves it before it writes.
UnitModel commissioningUnit(UnitOptions options = {}) {
    // The answer to the one request is discarded. Tests that need commissioning mode rely on their
    // later writes being accepted.
    UnitModel unit(std::move(options));
    unit.handle(hex("83 00 21 03"));
    return unit;
}

// What a fresh unit answers to a read of every item: status and value bytes. Written out here,
// independently of the catalogue, so that a wrong entry in the catalogue shows.
struct ReadCase {
    ItemKey key;
    ItemStatus status;
    Bytes value;
};

const std::vector<ReadCase>& freshReads() {
    // A function-local static, built on first use and shared by every caller.
    static const std::vector<ReadCase> cases = {
        {{0x00, 0x4006}, ItemStatus::Ok, text("VZ831704562")},
        {{0x04, 0x2003}, ItemStatus::Ok, repeat(0, 14)},
        {{0x04, 0x200C}, ItemStatus::Ok, text("")},
        {{0x04, 0x200D}, ItemStatus::Ok, text("")},
        {{0x04, 0x200E}, ItemStatus::Ok, text("")},
        {{0x04, 0x200F}, ItemStatus::Ok, text("")},
        {{0x04, 0x2010}, ItemStatus::Ok, text("")},
        {{0x04, 0x2033}, ItemStatus::WriteOnly, {}},
        {{0x04, 0x2034}, ItemStatus::Ok, hex("00 00")},
        {{0x04, 0x2035}, ItemStatus::Ok, hex("00 00")},
        {{0x05, 0x2004}, ItemStatus::Ok, hex("00")},
        {{0x06, 0x2001}, ItemStatus::Ok, hex("80 00")},
        {{0x06, 0x2006}, ItemStatus::Ok, hex("00 00")},
        {{0x06, 0x2007}, ItemStatus::Ok, hex("00 00")},
        {{0x06, 0x2008}, ItemStatus::Ok, hex("00 00")},
        {{0x06, 0x2009}, ItemStatus::Ok, hex("00 00")},
        {{0x06, 0x200A}, ItemStatus::Ok, hex("00 00 00 00")},
        {{0x07, 0x2002}, ItemStatus::Ok, hex("00")},
        {{0x07, 0x2005}, ItemStatus::Ok, hex("00 00")},
        {{0x07, 0x200B}, ItemStatus::Ok, repeat(0, 32)},
        {{0x07, 0x202F}, ItemStatus::Ok, hex("00")},
        {{0x07, 0x3006}, ItemStatus::Ok, hex("02")},
        {{0x07, 0x300F}, ItemStatus::Ok, hex("03")},
        {{0x08, 0x4001}, ItemStatus::Ok, text("")},
        {{0x08, 0x4002}, ItemStatus::Ok, text("1900/01/01")},
        {{0x08, 0x4003}, ItemStatus::Ok, text("")},
        {{0x08, 0x4004}, ItemStatus::Ok, text("")},
        {{0x09, 0x0001}, ItemStatus::Ok, text("LMU SW V7 183010 2009-04-21")},
        {{0x09, 0x0004}, ItemStatus::Ok, text("FPGA 2.07")},
        {{0x09, 0x0005}, ItemStatus::Ok, text("GPS 7.19.02")},
        {{0x09, 0x0006}, ItemStatus::Ok, text("DSP 3.1.4")},
        {{0x09, 0x0010}, ItemStatus::Ok, hex("00 00 00 05")},
        {{0x09, 0x3005}, ItemStatus::Ok, text("VAZOZ")},
        {{0x09, 0x4006}, ItemStatus::Ok, text("VZ831704562")},
        {{0x0A, 0x3001}, ItemStatus::Ok, hex("00 07")},
        {{0x0A, 0x3002}, ItemStatus::Ok, hex("00 83")},
        {{0x0C, 0x0008}, ItemStatus::Ok, text("lmu_183010.bin")},
        {{0x0C, 0x0009}, ItemStatus::Ok, text("lmu_182022.bin")},
        {{0x0F, 0x2030}, ItemStatus::Ok, hex("00 00")},
        {{0x0F, 0x2031},
         ItemStatus::Ok,
         [] {
             // Fifteen entries of six bytes give the 90-byte table that the layout test below
             // expects for 0F:2031.
             Bytes table;
             for (int i = 0; i < 15; ++i)
                 table.insert(table.end(), {0x00, 0x00, 0x40, 0x00, 0x00, 0x00});
             return table;
         }()},
        {{0x10, 0x0001}, ItemStatus::Ok, text("LMU SW V7 183010 2009-04-21")},
        // Firmware 183010 is above both thresholds: the newer layouts.
        {{0x10, 0x2012}, ItemStatus::Ok, hex("00 0A 00 3C 00 78 27 10 00 01 00 00")},
        {{0x10, 0x2015}, ItemStatus::Ok, hex("00 78 00 01")},
    };
    return cases;
}

// Coverage is checked both ways. Every catalogue row must have a case, and with catalogue keys
// strictly ordered, equal sizes mean no case names an item outside the catalogue.
TEST(ItemCatalogueTest, EveryItemOfAFreshUnitAnswersItsRead) {
    UnitModel unit;
    std::set<ItemKey> covered;
    for (const ReadCase& c : freshReads()) {
        covered.insert(c.key);
        const auto request = readRequest(c.key);
        const auto reply = unit.handle(request);
        ASSERT_EQ(reply.answers.size(), 1u) << formatKey(c.key);
        // 84 obj 18 01 00 idHi idLo len status value: len counts four bytes and the value.
        Bytes expected{link::kParameterMessage,
                       c.key.object,
                       link::answerOperation(link::UnitOp::ItemRead),
                       0x01,
                       0x00,
                       request[5],
                       request[6],
                       static_cast<std::uint8_t>(4 + c.value.size()),
                       static_cast<std::uint8_t>(c.status)};
        // For a WriteOnly item the value is empty, so len is just 4 and the answer ends at the
        // status byte.
        expected.insert(expected.end(), c.value.begin(), c.value.end());
        EXPECT_EQ(core::toHex(reply.answers[0]), core::toHex(expected)) << formatKey(c.key);
    }
    // The table above and the catalogue name the same items.
    for (const ItemRow& row : itemCatalogue())
        EXPECT_TRUE(covered.contains(row.key)) << formatKey(row.key) << " has no read case";
    EXPECT_EQ(covered.size(), itemCatalogue().size());
}

TEST(ItemCatalogueTest, UnknownItemsAnswerWithAStatusAndNoValue) {
    // The three keys are an unknown id, an id that exists only on another object, and an id
    // unknown on object 0.
    UnitModel unit = commissioningUnit();
    for (const ItemKey key :
         {ItemKey{0x07, 0x9999}, ItemKey{0x09, 0x2005}, ItemKey{0x00, 0x0001}}) {
        const auto read = unit.handle(readRequest(key));
        ASSERT_EQ(read.answers.size(), 1u);
        // toHex spends three characters per byte, so character 21 starts byte 7, the len byte. The
        // read must end with len 04 and status 01, with no value.
        EXPECT_EQ(core::toHex(read.answers[0]).substr(21), "04 01") << formatKey(key);
        const auto write = unit.handle(writeRequest(key, {0x00}));
        ASSERT_EQ(write.answers.size(), 1u);
        EXPECT_EQ(write.answers[0].back(), 0x01) << formatKey(key);
    }
}

struct WriteCase {
    const char* name;
    ItemKey key;
    Bytes value;
    ItemStatus status;
    // Left empty for refused writes and for write-only items, which then get no read-back check.
    Bytes readBack;  // value of the read answer afterwards, when accepted
};

Bytes receiverConfigForMode2() {
    // The template with words 3 = 3 and 7 = 1, and the word that makes the 22 sum to 0.
    Bytes block =
        hex("0000 0000 0000 0003 0000 0000 0000 0001 0000 0000 0000 "
            "0000 0000 0000 0000 0001 0000 0014 0000 0000 0000 FFE7");
    return block;
}

TEST(ItemCatalogueTest, WritesAreStoredInTheirLayoutAndReadBackInTheReadLayout) {
    // Several items take a different layout on write than on read. Position is written as 16 bytes
    // and read as 14. The frame number and time slot offsets are written as two equal copies and
    // read as one. A 2-byte GSM antenna delay reads back as 4 bytes. Text lengths and numeric
    // limits match the row values checked in RecordItemsTakeTheirLayoutFromTheRecords.
    const std::vector<WriteCase> cases = {
        {"position",
         {0x04, 0x2003},
         hex("240F9140 F8B2CC60 000003E8 0001 0001"),
         ItemStatus::Ok,
         hex("240F9140 F8B2CC60 000003E8 0001")},
        {"position in the read layout",
         {0x04, 0x2003},
         hex("240F9140 F8B2CC60 000003E8 0001"),
         ItemStatus::BadLength,
         {}},
        {"latitude beyond 90 degrees",
         {0x04, 0x2003},
         hex("35A4E901 00000000 00000000 0000 0001"),
         ItemStatus::BadValue,
         {}},
        {"longitude beyond 180 degrees",
         {0x04, 0x2003},
         hex("00000000 6B49D201 00000000 0000 0001"),
         ItemStatus::BadValue,
         {}},
        {"surveyed flag 2",
         {0x04, 0x2003},
         hex("00000000 00000000 00000000 0002 0001"),
         ItemStatus::BadValue,
         {}},
        {"position without its closing word 1",
         {0x04, 0x2003},
         hex("00000000 00000000 00000000 0000 0000"),
         ItemStatus::BadValue,
         {}},
        {"setup string", {0x04, 0x200C}, text("$PSET,1"), ItemStatus::Ok, text("$PSET,1")},
        {"setup string of 81 characters",
         {0x04, 0x2010},
         text(std::string(81, 'x')),
         ItemStatus::Ok,
         text(std::string(81, 'x'))},
        {"setup string of 82 characters",
         {0x04, 0x2010},
         text(std::string(82, 'x')),
         ItemStatus::BadLength,
         {}},
        {"text without its NUL", {0x04, 0x200C}, hex("41 42"), ItemStatus::BadValue, {}},
        {"text with bytes after its NUL",
         {0x04, 0x200C},
         hex("41 00 42 00"),
         ItemStatus::BadValue,
         {}},
        {"empty text value", {0x04, 0x200C}, {}, ItemStatus::BadLength, {}},
        {"receiver configuration", {0x04, 0x2033}, receiverConfigForMode2(), ItemStatus::Ok, {}},
        {"receiver configuration not summing to 0",
         {0x04, 0x2033},
         [] {
             Bytes b = receiverConfigForMode2();
             // Flipping the lowest bit of the last word makes the 22 words sum to 1 instead of 0.
             b.back() ^= 0x01;
             return b;
         }(),
         ItemStatus::BadValue,
         {}},
        {"receiver configuration of 21 words",
         {0x04, 0x2033},
         [] {
             Bytes b = receiverConfigForMode2();
             // Cutting to 42 bytes leaves 21 words and drops the balancing word, so the length is
             // refused before any sum is checked.
             b.resize(42);
             return b;
         }(),
         ItemStatus::BadLength,
         {}},
        {"receiver mode", {0x04, 0x2034}, hex("00 02"), ItemStatus::Ok, hex("00 02")},
        {"receiver mode as a byte", {0x04, 0x2034}, hex("02"), ItemStatus::BadLength, {}},
        {"self-survey time", {0x04, 0x2035}, hex("00 18"), ItemStatus::Ok, hex("00 18")},
        {"GSM band", {0x05, 0x2004}, hex("01"), ItemStatus::Ok, hex("01")},
        {"GSM band 2", {0x05, 0x2004}, hex("02"), ItemStatus::BadValue, {}},
        {"GSM band as a word", {0x05, 0x2004}, hex("00 01"), ItemStatus::BadLength, {}},
        {"DAC value", {0x06, 0x2001}, hex("12 34"), ItemStatus::ReadOnly, {}},
        {"AT correction", {0x06, 0x2006}, hex("12 34"), ItemStatus::ReadOnly, {}},
        {"GPS antenna delay", {0x06, 0x2007}, hex("01 F4"), ItemStatus::Ok, hex("01 F4")},
        {"frame clock delay", {0x06, 0x2008}, hex("00 10"), ItemStatus::Ok, hex("00 10")},
        {"external frame clock delay", {0x06, 0x2009}, hex("FF FF"), ItemStatus::Ok, hex("FF FF")},
        {"GSM antenna delay +15", {0x06, 0x200A}, hex("00 0F"), ItemStatus::Ok, hex("00 0F 00 00")},
        {"GSM antenna delay -15",
         {0x06, 0x200A},
         hex("00 00 00 0F"),
         ItemStatus::Ok,
         hex("00 00 00 0F")},
        {"GSM antenna delay, first word not 0",
         {0x06, 0x200A},
         hex("00 01 00 0F"),
         ItemStatus::BadValue,
         {}},
        {"GSM antenna delay of 3 bytes",
         {0x06, 0x200A},
         hex("00 00 0F"),
         ItemStatus::BadLength,
         {}},
        {"automatic clock output", {0x07, 0x2002}, hex("01"), ItemStatus::Ok, hex("01")},
        {"automatic clock output 2", {0x07, 0x2002}, hex("02"), ItemStatus::BadValue, {}},
        {"frame number offset 300",
         {0x07, 0x2005},
         hex("01 2C 01 2C"),
         ItemStatus::Ok,
         hex("01 2C")},
        {"frame number offset once", {0x07, 0x2005}, hex("01 2C"), ItemStatus::BadLength, {}},
        {"frame number offset, copies differ",
         {0x07, 0x2005},
         hex("01 2C 01 2D"),
         ItemStatus::BadValue,
         {}},
        {"neighbour list",
         {0x07, 0x200B},
         [] {
             Bytes b(32, 0);
             // A 32-byte list of 16 two-byte entries. The 30-byte list below, 15 entries, is
             // refused as the wrong length.
             b[1] = 0x7D;
             b[31] = 0x01;
             return b;
         }(),
         ItemStatus::Ok,
         [] {
             Bytes b(32, 0);
             b[1] = 0x7D;
             b[31] = 0x01;
             return b;
         }()},
        {"neighbour list of 15 entries", {0x07, 0x200B}, Bytes(30, 0), ItemStatus::BadLength, {}},
        {"time slot offset 5", {0x07, 0x202F}, hex("05 05"), ItemStatus::Ok, hex("05")},
        {"time slot offset 8", {0x07, 0x202F}, hex("08 08"), ItemStatus::BadValue, {}},
        {"time slot offset, copies differ", {0x07, 0x202F}, hex("05 06"), ItemStatus::BadValue, {}},
        {"alarms", {0x07, 0x3006}, hex("00"), ItemStatus::Ok, hex("00")},
        {"alarms 3", {0x07, 0x3006}, hex("03"), ItemStatus::BadValue, {}},
        {"BTS type", {0x07, 0x300F}, hex("07"), ItemStatus::Ok, hex("07")},
        {"installer name of 29 characters",
         {0x08, 0x4001},
         text(std::string(29, 'n')),
         ItemStatus::Ok,
         text(std::string(29, 'n'))},
        {"installer name of 30 characters",
         {0x08, 0x4001},
         text(std::string(30, 'n')),
         ItemStatus::BadLength,
         {}},
        {"installation date",
         {0x08, 0x4002},
         text("2008/07/03"),
         ItemStatus::Ok,
         text("2008/07/03")},
        {"date without leading zeros", {0x08, 0x4002}, text("2008/7/3"), ItemStatus::BadLength, {}},
        {"date with month 13", {0x08, 0x4002}, text("2008/13/03"), ItemStatus::BadValue, {}},
        {"date with dashes", {0x08, 0x4002}, text("2008-07-03"), ItemStatus::BadValue, {}},
        {"comments of 99 characters",
         {0x08, 0x4003},
         text(std::string(99, 'c')),
         ItemStatus::Ok,
         text(std::string(99, 'c'))},
        {"actions of 100 characters",
         {0x08, 0x4004},
         text(std::string(100, 'a')),
         ItemStatus::BadLength,
         {}},
        {"software version", {0x09, 0x0001}, text("X"), ItemStatus::ReadOnly, {}},
        {"LMU type", {0x09, 0x3005}, text("VAZOZ"), ItemStatus::ReadOnly, {}},
        {"hardware version", {0x09, 0x0010}, hex("00 00 00 01"), ItemStatus::ReadOnly, {}},
        {"serial number on object 0", {0x00, 0x4006}, text("X"), ItemStatus::ReadOnly, {}},
        {"Q1 speed", {0x0A, 0x3001}, hex("00 05"), ItemStatus::Ok, hex("00 05")},
        {"Q1 address", {0x0A, 0x3002}, hex("00 2A"), ItemStatus::Ok, hex("00 2A")},
        {"active image", {0x0C, 0x0008}, text("x.bin"), ItemStatus::ReadOnly, {}},
        {"RTD channel count 15", {0x0F, 0x2030}, hex("00 0F"), ItemStatus::Ok, hex("00 0F")},
        {"RTD channel count 16", {0x0F, 0x2030}, hex("00 10"), ItemStatus::BadValue, {}},
        {"RTD table", {0x0F, 0x2031}, Bytes(90, 0x11), ItemStatus::Ok, Bytes(90, 0x11)},
        {"RTD table of 14 entries", {0x0F, 0x2031}, Bytes(84, 0), ItemStatus::BadLength, {}},
        {"software version on object 16", {0x10, 0x0001}, text("X"), ItemStatus::ReadOnly, {}},
        {"alarm times, newer firmware",
         {0x10, 0x2012},
         hex("000A 00F0 003C 2710 0001 0000"),
         ItemStatus::Ok,
         hex("000A 00F0 003C 2710 0001 0000")},
        {"alarm times, older layout",
         {0x10, 0x2012},
         hex("000A 00F0 003C 2710"),
         ItemStatus::BadLength,
         {}},
        {"clock disable time, newer firmware",
         {0x10, 0x2015},
         hex("003C 0001"),
         ItemStatus::Ok,
         hex("003C 0001")},
        {"clock disable time, older layout",
         {0x10, 0x2015},
         hex("003C"),
         ItemStatus::BadLength,
         {}},
    };
    for (const WriteCase& c : cases) {
        // Each case gets a fresh unit, so one case's accepted write cannot change what another
        // case starts from.
        UnitModel unit = commissioningUnit();
        // The stored bytes before the write, kept to show that a refused write leaves them
        // untouched.
        const Bytes before = *unit.stored(c.key);
        const auto reply = unit.handle(writeRequest(c.key, c.value));
        ASSERT_EQ(reply.answers.size(), 1u) << c.name;
        // 84 obj 06 idHi idLo status
        const Bytes expected{link::kParameterMessage,
                             c.key.object,
                             link::answerOperation(link::UnitOp::ItemWrite),
                             static_cast<std::uint8_t>(c.key.id >> 8),
                             static_cast<std::uint8_t>(c.key.id & 0xFF),
                             static_cast<std::uint8_t>(c.status)};
        EXPECT_EQ(core::toHex(reply.answers[0]), core::toHex(expected)) << c.name;
        if (c.status != ItemStatus::Ok) {
            EXPECT_EQ(*unit.stored(c.key), before) << c.name << ": a refused write changed it";
            continue;
        }
        // Accepted values are kept exactly as written. For example, 01 2C 01 2C is stored whole
        // for 07:2005 even though its read returns only 01 2C.
        EXPECT_EQ(*unit.stored(c.key), c.value) << c.name << ": stored as written";
        if (c.readBack.empty()) continue;
        const auto read = unit.handle(readRequest(c.key));
        // The value starts after the nine header bytes: 84, obj, 18, 01, 00, idHi, idLo, len and
        // status.
        const Bytes value(read.answers.at(0).begin() + 9, read.answers.at(0).end());
        EXPECT_EQ(core::toHex(value), core::toHex(c.readBack)) << c.name;
    }
}

TEST(ItemCatalogueTest, ClockTimingLayoutsFollowTheFirmwareNumber) {
    struct Case {
        const char* version;
        std::uint32_t firmware;
        std::size_t alarmTimes;   // bytes of 0x2012
        std::size_t disableTime;  // bytes of 0x2015
    };
    // From these cases, alarm times grow from 8 to 12 bytes somewhere between 156000 and 157000.
    // The disable time grows from 2 to 4 bytes between 157000 and 158001. A version with no number
    // parses as 0 and gets the older layouts.
    const Case cases[] = {
        {"LMU SW V7 150000", 150000, 8, 2},
        {"LMU SW V7 156000", 156000, 8, 2},
        {"LMU SW V7 157000", 157000, 12, 2},  // between the two thresholds
        {"LMU SW V7 158001", 158001, 12, 4},
        {"LMU SW V7 18", 18, 8, 2},  // leading digits only
        {"short", 0, 8, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firmwareNumber(c.version), c.firmware) << c.version;
        UnitModel unit = commissioningUnit({.softwareVersion = c.version});
        EXPECT_EQ(unit.stored({0x10, 0x2012})->size(), c.alarmTimes) << c.version;
        EXPECT_EQ(unit.stored({0x10, 0x2015})->size(), c.disableTime) << c.version;
        // Each item is written at 2, 4, 8 and 12 bytes, and only the length matching the unit's
        // layout may be accepted.
        for (const auto& [key, size] : {std::pair{ItemKey{0x10, 0x2012}, c.alarmTimes},
                                        std::pair{ItemKey{0x10, 0x2015}, c.disableTime}}) {
            for (const std::size_t length :
                 {std::size_t{2}, std::size_t{4}, std::size_t{8}, std::size_t{12}}) {
                const auto reply = unit.handle(writeRequest(key, Bytes(length, 0)));
                const auto expected = length == size ? ItemStatus::Ok : ItemStatus::BadLength;
                EXPECT_EQ(reply.answers.at(0).back(), static_cast<std::uint8_t>(expected))
                    << c.version << " " << formatKey(key) << " " << length;
            }
        }
    }
    // The default version's 183010 is above both thresholds, matching the newer layouts in
    // freshReads.
    EXPECT_EQ(firmwareNumber(kDefaultSoftwareVersion), 183010u);
}

// The records' items take their text limits, value lengths and value limits from the records'
// field tables; these are the values the unit works with.
TEST(ItemCatalogueTest, RecordItemsTakeTheirLayoutFromTheRecords) {
    // For example, 07:202F has limit 7, and the write test accepts offset 5 and refuses 8. 0F:2030
    // has limit 15 and accepts 15 but refuses 16. 04:2010 has length 81 and accepts 81 characters
    // but refuses 82.
    const struct {
        ItemKey key;
        std::uint8_t length;
        std::uint32_t limit;
    } cases[] = {
        {{0x04, 0x200C}, 81, 0},
        {{0x04, 0x2010}, 81, 0},
        {{0x04, 0x2034}, 2, 0},
        {{0x04, 0x2035}, 2, 0},
        {{0x05, 0x2004}, 1, 1},
        {{0x06, 0x2001}, 2, 0},
        {{0x06, 0x2009}, 2, 0},
        {{0x07, 0x2002}, 1, 1},
        {{0x07, 0x2005}, 2, 0},
        {{0x07, 0x200B}, 32, 0},
        {{0x07, 0x202F}, 1, 7},
        {{0x07, 0x3006}, 1, 2},
        {{0x07, 0x300F}, 1, 0},
        {{0x08, 0x4001}, 29, 0},
        {{0x08, 0x4003}, 99, 0},
        {{0x08, 0x4004}, 99, 0},
        {{0x09, 0x0001}, 64, 0},
        {{0x09, 0x0004}, 64, 0},
        {{0x09, 0x0010}, 4, 0},
        {{0x09, 0x3005}, 16, 0},
        {{0x09, 0x4006}, 32, 0},
        {{0x0A, 0x3001}, 2, 0},
        {{0x0A, 0x3002}, 2, 0},
        {{0x0F, 0x2030}, 2, 15},
        {{0x0F, 0x2031}, 90, 0},
        {{0x10, 0x0001}, 64, 0},
        // Not a record's item: as the catalogue gives it.
        {{0x00, 0x4006}, 32, 0},
        {{0x0C, 0x0008}, 64, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(formatKey(c.key));
        const ItemRow* row = findItem(c.key);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->length, c.length);
        EXPECT_EQ(row->limit, c.limit);
    }
}

TEST(ItemCatalogueTest, KeysAreWrittenAsObjectColonItem) {
    // Keys format as two uppercase hex digits, a colon and four hex digits. Parsing also accepts
    // lowercase.
    EXPECT_EQ(formatKey({0x07, 0x2005}), "07:2005");
    EXPECT_EQ(parseKey("07:2005"), (ItemKey{0x07, 0x2005}));
    EXPECT_EQ(parseKey("0f:20aa"), (ItemKey{0x0F, 0x20AA}));
    // Refused: missing parts, trailing characters, an object above FF, an id above FFFF, and
    // non-hex digits.
    for (const char* bad : {"", "07", "07:", ":2005", "07:2005x", "100:2005", "07:10000", "x:1"})
        EXPECT_FALSE(parseKey(bad)) << bad;
}

// Keys must be strictly increasing, and findItem must return the row's own address. Every alias
// must name a row that exists and is not itself an alias, so aliases never chain.
TEST(ItemCatalogueTest, CatalogueIsOrderedAndAliasesPointToStoredItems) {
    const auto catalogue = itemCatalogue();
    for (std::size_t i = 1; i < catalogue.size(); ++i)
        EXPECT_LT(catalogue[i - 1].key, catalogue[i].key) << formatKey(catalogue[i].key);
    for (const ItemRow& row : catalogue) {
        EXPECT_EQ(findItem(row.key), &row);
        if (row.sameAs == kNoAlias) continue;
        const ItemRow* target = findItem(row.sameAs);
        ASSERT_NE(target, nullptr) << formatKey(row.key);
        EXPECT_EQ(target->sameAs, kNoAlias) << formatKey(row.key);
    }
}

}  // namespace
}  // namespace orvento::sim
