/*
 * Checks, for each record type, that its field table agrees with what the record reads, decodes,
 * encodes and looks up. The helpers build the expected bytes from the table alone. sample picks a
 * value for each element, elementBytes encodes it by the field's encoding, and readValue lays the
 * samples out at each field's offset as one answer per item. Typed tests serve these answers
 * through a ParameterRig and compare the stored values, then check encodeItem field by field with
 * expectEncodedAsTable. Plain tests cover name lookup, ranges, formatting, item objects and
 * notification names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "ParameterRig.h"
#include "records/ClockTimingData.h"
#include "records/FieldTable.h"
#include "records/GPSData.h"
#include "records/GSMData.h"
#include "records/LMUType.h"
#include "records/Q1Data.h"
#include "records/RFData.h"
#include "records/RTDCompensationData.h"
#include "records/RecordLayouts.h"
#include "records/SystemData.h"
#include "records/UserData.h"
#include "records/VersionData.h"

namespace orvento::records {
namespace {

// The bytes a field's element occupies in a value, by the field's encoding (texts and dates are
// checked as whole values instead).
Bytes elementBytes(const FieldRow& f, const FieldValue& value) {
    ValueWriter v;
    switch (f.encoding) {
        case Encoding::U8:
            v.u8(static_cast<std::uint8_t>(std::get<std::int64_t>(value)));
            break;
        case Encoding::U16:
        case Encoding::I16:
            v.u16(static_cast<std::uint16_t>(std::get<std::int64_t>(value)));
            break;
        case Encoding::I32:
            v.i32(static_cast<std::int32_t>(std::get<std::int64_t>(value)));
            break;
        case Encoding::Coordinate:
            // A coordinate is its value times the field's scale, rounded to the nearest integer
            // and written as a 32-bit word.
            v.i32(static_cast<std::int32_t>(std::llround(std::get<double>(value) * f.scale)));
            break;
        case Encoding::SignedPair: {
            const auto n = std::get<std::int64_t>(value);
            // A signed pair is two words: the value goes in the first word when it is zero or
            // more, otherwise its magnitude goes in the second. So -15 gives 00 00 00 0F, and 5
            // gives 00 05 00 00.
            v.u16(static_cast<std::uint16_t>(n >= 0 ? n : 0))
                .u16(static_cast<std::uint16_t>(n >= 0 ? 0 : -n));
            break;
        }
        // Texts and dates give no bytes here.
        case Encoding::Text:
        case Encoding::Date:
            break;
    }
    return v.take();
}

// A value for element of field within its range: the low end for signed fields (so that the sign
// is carried), the high end otherwise.
FieldValue sample(const FieldRow& f, std::size_t element) {
    const ValueRange r = f.validRange();
    // A text sample is the field's own name cut to its text limit.
    if (f.encoding == Encoding::Text) return std::string(f.name.substr(0, f.textLimit));
    if (f.encoding == Encoding::Coordinate) return r.min;
    const auto offset = static_cast<std::int64_t>(element);
    // Stepping by element keeps list elements distinct. A range from -100 gives -100, -99, and so
    // on, and one up to 65535 gives 65535, 65534, and so on.
    if (r.min < 0) return static_cast<std::int64_t>(r.min) + offset;
    return static_cast<std::int64_t>(r.max) - offset;
}

std::size_t elementAt(const FieldRow& f, std::size_t element) {
    // Element e starts e strides after the field's offset.
    return f.offset + element * f.stride;
}

// The value of item as a read answer carries it with every field of the table at its sample.
std::string readValue(std::span<const FieldRow> table, std::uint16_t item) {
    Bytes value;
    std::string date = "9999/12/31";
    for (const FieldRow& f : table) {
        // ByFirmware fields take no part in the answer.
        if (f.item != item || f.rule == ItemRule::ByFirmware) continue;
        // A text or date field makes up the whole value, so the answer is its text at once. Every
        // date reads as 9999/12/31.
        if (f.encoding == Encoding::Text) return test::textHex(std::get<std::string>(sample(f, 0)));
        if (f.encoding == Encoding::Date) return test::textHex(date);
        for (std::size_t e = 0; e < f.count; ++e) {
            const Bytes bytes = elementBytes(f, sample(f, e));
            const std::size_t at = elementAt(f, e);
            // The value grows to cover each element even for a field that only writes, leaving
            // zeros where the record is not expected to take anything.
            if (value.size() < at + bytes.size()) value.resize(at + bytes.size());
            if (f.reads())
                std::copy(bytes.begin(), bytes.end(), value.begin() + static_cast<long>(at));
        }
    }
    return core::toHex(value);
}

std::set<std::uint16_t> itemsOf(std::span<const FieldRow> table, bool writing) {
    std::set<std::uint16_t> items;
    for (const FieldRow& f : table)
        if (writing ? f.writes() : f.reads()) items.insert(f.item);
    return items;
}

// Every written field of item sits in the record's encoding at its offset, and the value is as
// long as the table's layout and the item's rule make it.
void expectEncodedAsTable(const CDataClass& record, std::uint16_t item) {
    SCOPED_TRACE(item);
    // An item the table writes must be encodable, or the remaining checks are skipped.
    const auto encoded = record.encodeItem(item);
    ASSERT_TRUE(encoded.has_value());
    std::size_t end = 0;
    bool twice = false, trailer = false;
    for (const FieldRow& f : record.fields()) {
        if (f.item != item || !f.writes()) continue;
        SCOPED_TRACE(f.name);
        twice = twice || f.rule == ItemRule::SentTwice;
        trailer = trailer || f.rule == ItemRule::Trailer;
        if (f.encoding == Encoding::Text) {
            const std::string text = std::get<std::string>(f.get(record, 0));
            EXPECT_EQ(*encoded, *core::parseHex(test::textHex(text)));
            return;
        }
        if (f.encoding == Encoding::Date) {
            // A date is its text plus one final byte. The field's offset 0, 1 or 2 selects the
            // year, month or day at characters 0, 5 and 8 of YYYY/MM/DD. end becomes 11: ten
            // characters and that byte.
            const std::string text(encoded->begin(), encoded->end() - 1);
            const std::size_t at[] = {0, 5, 8}, length[] = {4, 2, 2};
            EXPECT_EQ(std::stoll(text.substr(at[f.offset], length[f.offset])),
                      std::get<std::int64_t>(f.get(record, 0)));
            end = 11;
            continue;
        }
        if (f.rule == ItemRule::ByFirmware) continue;  // a record without a version leaves it out
        for (std::size_t e = 0; e < f.count; ++e) {
            Bytes bytes = elementBytes(f, f.get(record, e));
            if (f.encoding == Encoding::SignedPair && bytes[2] == 0 && bytes[3] == 0)
                bytes.resize(2);  // a value of zero or more goes as one word
            const std::size_t at = elementAt(f, e);
            ASSERT_GE(encoded->size(), at + bytes.size());
            EXPECT_EQ(Bytes(encoded->begin() + static_cast<long>(at),
                            encoded->begin() + static_cast<long>(at + bytes.size())),
                      bytes);
            end = std::max(end, at + bytes.size());
        }
    }
    // A SentTwice item repeats its whole layout and a Trailer item adds two bytes. A 4-byte layout
    // sent twice is therefore 8 bytes long, and 10 with a trailer.
    if (twice) end *= 2;
    if (trailer) end += 2;
    EXPECT_EQ(encoded->size(), end);
}

template <class R>
class FieldTable : public ::testing::Test {};

using Records = ::testing::Types<CLMUType, CVersionData, CSystemData, CUserData, CGPSData, CGSMData,
                                 CRFData, CQ1Data, CRTDCompensationData, CClockTimingData>;
TYPED_TEST_SUITE(FieldTable, Records);

// Every item of the record's lists has fields in the table, and every item the table writes is
// one the record encodes. The table may hold items beyond the lists (read or queued on request),
// and a list item whose answer the record takes without storing anything.
TYPED_TEST(FieldTable, CoversTheItemsTheRecordReadsAndWrites) {
    // encodeItem must give a value for exactly the items the table writes, and none for items that
    // are only read.
    test::ParameterRig<TypeParam> rig;
    const auto table = rig.record->fields();
    ASSERT_FALSE(table.empty());
    std::set<std::uint16_t> all;
    for (const FieldRow& f : table)
        all.insert(f.item);
    for (std::uint16_t item : rig.record->readList())
        EXPECT_TRUE(all.contains(item)) << item;
    const auto written = itemsOf(table, true);
    for (std::uint16_t item : rig.record->writeList())
        EXPECT_TRUE(written.contains(item)) << item;
    for (std::uint16_t item : all)
        EXPECT_EQ(rig.record->encodeItem(item).has_value(), written.contains(item)) << item;
}

// An element name must be unique within an item but may recur on a second item; findField then
// returns the lower-numbered of the two. The ranges nest: the encoding range holds the valid
// range, which holds the entry range.
TYPED_TEST(FieldTable, FieldNamesAreUniqueButForOneFieldOnTwoItems) {
    test::ParameterRig<TypeParam> rig;
    std::map<std::string, std::set<std::uint16_t>> items;
    for (const FieldRow& f : rig.record->fields()) {
        for (std::size_t e = 0; e < f.count; ++e) {
            EXPECT_TRUE(items[f.elementName(e)].insert(f.item).second) << f.elementName(e);
            EXPECT_EQ(
                findField(rig.record->fields(), f.elementName(e))->item,
                items[f.elementName(e)].size() == 1 ? f.item : *items[f.elementName(e)].begin());
        }
        EXPECT_NE(f.get, nullptr) << f.name;
        EXPECT_LE(f.range.min, f.validRange().min) << f.name;
        EXPECT_GE(f.range.max, f.validRange().max) << f.name;
        EXPECT_LE(f.validRange().min, f.entryRange().min) << f.name;
        EXPECT_GE(f.validRange().max, f.entryRange().max) << f.name;
    }
}

// Every item the table reads is answered with readValue's bytes, and each read field must hold its
// sample. HardwareName fields are skipped, and date fields give 9999, 12 and 31 by their offset.
TYPED_TEST(FieldTable, ReadAnswersDecodeEveryFieldAtItsOffset) {
    test::ParameterRig<TypeParam> rig;
    const auto table = rig.record->fields();
    const auto items = itemsOf(table, false);
    std::map<std::uint16_t, std::string> values;
    for (std::uint16_t item : items)
        values[item] = readValue(table, item);
    ASSERT_TRUE(rig.record->Read({items.begin(), items.end()}));
    rig.serve(values);
    for (const FieldRow& f : table) {
        if (!f.reads() || f.rule == ItemRule::HardwareName) continue;
        SCOPED_TRACE(f.name);
        for (std::size_t e = 0; e < f.count; ++e) {
            if (f.encoding == Encoding::Date) {
                const std::int64_t parts[] = {9999, 12, 31};
                EXPECT_EQ(f.get(*rig.record, e), FieldValue(parts[f.offset]));
            } else {
                EXPECT_EQ(f.get(*rig.record, e), sample(f, e)) << e;
            }
        }
    }
}

// Encodings are checked first on a fresh record's defaults, then again after a read has replaced
// them.
TYPED_TEST(FieldTable, WritesCarryEveryFieldAtItsOffset) {
    test::ParameterRig<TypeParam> rig;
    const auto table = rig.record->fields();
    for (std::uint16_t item : itemsOf(table, true))
        expectEncodedAsTable(*rig.record, item);
    // And again with the values of a read, which differ from the defaults.
    const auto items = itemsOf(table, false);
    std::map<std::uint16_t, std::string> values;
    for (std::uint16_t item : items)
        values[item] = readValue(table, item);
    ASSERT_TRUE(rig.record->Read({items.begin(), items.end()}));
    rig.serve(values);
    for (std::uint16_t item : itemsOf(table, true))
        expectEncodedAsTable(*rig.record, item);
}

// List elements are named neighbour1 to neighbour16, counting from one, and lookup is exact: no
// zero index, no leading zero, and no partial or differently cased name.
TEST(FieldTableLookup, FindsFieldsAndListElementsByName) {
    const auto table = CSystemData::fieldTable();
    EXPECT_EQ(findField(table, "alarms")->item, CSystemData::kAlarms);
    EXPECT_EQ(findField(table, "neighbour1")->item, CSystemData::kNeighbourList);
    EXPECT_EQ(findField(table, "neighbour16")->item, CSystemData::kNeighbourList);
    for (const char* name : {"neighbour0", "neighbour17", "neighbour01", "alarm", "", "Alarms"})
        EXPECT_EQ(findField(table, name), nullptr) << name;
}

// timeSlotOffset is encoded in a byte that holds up to 255 but is valid only up to 7, while
// btsType is valid over its whole byte.
TEST(FieldTableLookup, SettingRangesAreNarrowerThanTheEncoding) {
    const FieldRow* slot = findField(CSystemData::fieldTable(), "timeSlotOffset");
    EXPECT_EQ(slot->range.max, 255);
    EXPECT_EQ(slot->validRange().max, 7);
    const FieldRow* bts = findField(CSystemData::fieldTable(), "btsType");
    EXPECT_EQ(bts->validRange().max, 255);
}

// frameClockDelay is valid up to 65535, but entry stops at 2000; timeSlotOffset enters up to 7,
// the same as its valid range.
TEST(FieldTableLookup, DialogRangesNarrowOnlyWhatTheDialogsCheck) {
    const FieldRow* frameClock = findField(CRFData::fieldTable(), "frameClockDelay");
    EXPECT_EQ(frameClock->validRange().max, 65535);
    EXPECT_EQ(frameClock->entryRange().max, 2000);
    const FieldRow* slot = findField(CSystemData::fieldTable(), "timeSlotOffset");
    EXPECT_EQ(slot->entryRange().max, 7);
}

// Integers and texts come out as written. Coordinates keep at least one decimal and no trailing
// zeros, so -0.00000001 formats as 0.0 while 0.0000001 keeps its digit.
TEST(FieldTableFormat, OneFormatPerEncoding) {
    const FieldRow latitude = *findField(CGPSData::fieldTable(), "latitude");
    const FieldRow delay = *findField(CRFData::fieldTable(), "gsmAntennaDelay");
    const FieldRow name = *findField(CUserData::fieldTable(), "userName");
    const struct {
        const FieldRow& field;
        FieldValue value;
        std::string text;
    } cases[] = {
        {delay, std::int64_t{-15}, "-15"},
        {delay, std::int64_t{65535}, "65535"},
        {latitude, 60.5, "60.5"},
        {latitude, -12.25, "-12.25"},
        {latitude, 90.0, "90.0"},
        {latitude, 0.0000001, "0.0000001"},
        {latitude, -0.00000001, "0.0"},
        {latitude, -214.7483648, "-214.7483648"},
        {name, std::string("Kim Lee"), "Kim Lee"},
        {name, std::string(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatValue(c.field, c.value), c.text) << c.text;
}

// An item shared by records belongs to the first layout that holds it, even when another record
// reads it. Items no layout holds, such as 0x0008, 0x2011 and 0xFFFF, give no object.
TEST(RecordLayouts, AnItemIsOnTheObjectOfTheFirstRecordHoldingIt) {
    const struct {
        std::uint16_t item;
        std::optional<std::uint8_t> object;
    } cases[] = {
        {CLMUType::kSoftwareVersion, CLMUType::kObject},  // the clock timing reads it too
        {CClockTimingData::kClockDisable, CClockTimingData::kObject},
        {CGPSData::kReceiverConfig, CGPSData::kObject},  // written only
        {CGPSData::kSelfSurveyTime, CGPSData::kObject},  // not in the read list
        {CVersionData::kSerialNumber, CVersionData::kObject},
        {0x0008, std::nullopt},
        {0x2011, std::nullopt},
        {0xFFFF, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recordObjectOf(c.item), c.object) << c.item;
    for (const RecordLayout& layout : recordLayouts())
        EXPECT_FALSE(layout.fields.empty()) << layout.record;
}

// For CGSMData, writeDone is one above readDone; CVersionData gives 0, so it names no write note.
TEST(FieldTableNotifications, RecordsNameTheirReadAndWriteNotifications) {
    test::RecordRig rig;
    EXPECT_EQ(CGSMData(rig.context()).notifications().readDone, CGSMData::kReadDone);
    EXPECT_EQ(CGSMData(rig.context()).notifications().writeDone, CGSMData::kReadDone + 1);
    EXPECT_EQ(CVersionData(rig.context()).notifications().readDone, CVersionData::kReadDone);
    EXPECT_EQ(CVersionData(rig.context()).notifications().writeDone, 0u);
}

}  // namespace
}  // namespace orvento::records
