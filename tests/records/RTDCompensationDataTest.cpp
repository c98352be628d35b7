/*
 * Tests the RTD compensation record, object 0x0F. Item 0x2030 holds the channel count, and item
 * 0x2031 holds a table of 15 entries of three words each. tableHex builds the table bytes that the
 * played unit answers with and that writes are compared against. Reads end with 0x8018 and writes
 * with 0x8019. Setters change entries but queue nothing, so a write goes out only after queueTable
 * or WriteAll.
 */
#include <gtest/gtest.h>

#include "ParameterRig.h"
#include "records/RTDCompensationData.h"

namespace orvento::records {
namespace {

using test::Note;
using Rig = test::ParameterRig<CRTDCompensationData>;
using Entries = std::array<int, 15>;
using Delays = std::array<std::int16_t, 15>;

// The 90 value bytes of a table: ci, middle word and delay of each entry.
std::string tableHex(const Entries& ci, const Entries& middle, const Delays& delay) {
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i < 15; ++i) {
        words.push_back(static_cast<std::uint16_t>(ci[i]));
        words.push_back(static_cast<std::uint16_t>(middle[i]));
        // Delays are signed 16-bit and are cast to their two's-complement word: -1 becomes FF FF
        // and -32768 becomes 80 00.
        words.push_back(static_cast<std::uint16_t>(delay[i]));
    }
    return test::wordsHex(words);
}

// All 15 entries set to one value; filled(16384) gives the default entry words.
Entries filled(int v) {
    Entries e{};
    e.fill(v);
    return e;
}

TEST(RTDCompensationData, Defaults) {
    Rig rig;
    EXPECT_EQ(rig.record->channelCount(), 0);
    EXPECT_EQ(rig.record->ci(), Entries{});
    EXPECT_EQ(rig.record->entryWord(), filled(16384));
    EXPECT_EQ(rig.record->delay(), Delays{});
}

// The middle words read, 0x1234 each, are not taken, so entryWord stays 16384. ci reaches 65535,
// and the delays span -32768 to 32767.
TEST(RTDCompensationData, ReadAllTakesCountCiAndSignedDelaysAndKeepsTheEntryWords) {
    Entries ci{}, middle{};
    Delays delay{};
    for (std::size_t i = 0; i < 15; ++i) {
        ci[i] = 1000 + static_cast<int>(i);
        middle[i] = 0x1234;
        delay[i] = static_cast<std::int16_t>(i % 2 == 0 ? -static_cast<int>(i) - 1 : 100);
    }
    ci[14] = 65535;
    delay[13] = 32767;
    delay[14] = -32768;
    Rig rig;
    ASSERT_TRUE(rig.record->ReadAll());
    EXPECT_EQ(rig.serve({{0x2030, "00 0F"}, {0x2031, tableHex(ci, middle, delay)}}),
              (std::vector<std::string>{"84 0F 17 01 00 20 30", "84 0F 17 01 00 20 31"}));
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8018, 1}}));
    EXPECT_EQ(rig.record->channelCount(), 15);
    EXPECT_EQ(rig.record->ci(), ci);
    EXPECT_EQ(rig.record->delay(), delay);
    EXPECT_EQ(rig.record->entryWord(), filled(16384));
}

TEST(RTDCompensationData, AShortTableFailsTheReadAndChangesNoEntry) {
    Rig rig;
    rig.record->setCi(1, 7);
    ASSERT_TRUE(rig.record->Read({0x2031}));
    rig.sent();
    const std::string table = tableHex(filled(9), filled(0), Delays{});
    // Dropping the last " 00" leaves 89 of the 90 bytes, so the whole table is refused. Entry 1
    // keeps the 7 set before the read, and entry 2 keeps its 0.
    rig.readAnswer(0x2031, table.substr(0, table.size() - 3));  // 89 bytes
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8018, 0}}));
    EXPECT_EQ(rig.record->ci()[0], 7);
    EXPECT_EQ(rig.record->ci()[1], 0);
}

// Entry k is stored at index k - 1, so entry 15 is the last slot.
TEST(RTDCompensationData, SettersCountEntriesFromOneAndQueueNothing) {
    Rig rig;
    CRTDCompensationData& r = *rig.record;
    r.setCi(1, 4711);
    r.setDelay(1, 20);
    r.setCi(15, 65535);
    r.setDelay(15, -32768);
    r.setChannelCount(2);
    EXPECT_TRUE(r.IsModified());
    EXPECT_TRUE(r.writeQueue().empty());
    EXPECT_EQ(r.channelCount(), 2);
    EXPECT_EQ(r.ci()[0], 4711);
    EXPECT_EQ(r.delay()[0], 20);
    EXPECT_EQ(r.ci()[14], 65535);
    EXPECT_EQ(r.delay()[14], -32768);
}

TEST(RTDCompensationData, AnEntryOutsideOneToFifteenChangesNothing) {
    for (int k : {0, 16, -1, 1000}) {
        SCOPED_TRACE(k);
        Rig rig;
        rig.record->setCi(k, 5);
        rig.record->setDelay(k, 5);
        EXPECT_EQ(rig.record->ci(), Entries{});
        EXPECT_EQ(rig.record->delay(), Delays{});
        EXPECT_FALSE(rig.record->IsModified());
        EXPECT_TRUE(rig.record->writeQueue().empty());
    }
}

// Calling queueTable again adds no duplicate items. It never sets the modified flag; only the
// setter does.
TEST(RTDCompensationData, QueueTableQueuesCountAndTableOnceAndLeavesModifiedAlone) {
    Rig rig;
    CRTDCompensationData& r = *rig.record;
    r.queueTable();
    r.queueTable();
    EXPECT_FALSE(r.IsModified());
    EXPECT_EQ(r.writeQueue(), (std::vector<std::uint16_t>{0x2030, 0x2031}));
    r.setChannelCount(1);
    r.queueTable();
    EXPECT_TRUE(r.IsModified());
    EXPECT_EQ(r.writeQueue(), (std::vector<std::uint16_t>{0x2030, 0x2031}));
}

// Entries that were not set keep the 1 that was read. The middle words sent are 0x4000, not the
// 0x7777 read, and the table's length byte 5A is 90.
TEST(RTDCompensationData, ATableWrittenAfterAReadSendsTheKeptEntryWords) {
    Rig rig;
    CRTDCompensationData& r = *rig.record;
    ASSERT_TRUE(r.Read({0x2031}));
    rig.serve({{0x2031, tableHex(filled(1), filled(0x7777), Delays{})}});
    r.setChannelCount(2);
    r.setCi(1, 4711);
    r.setDelay(1, 20);
    r.setCi(15, 65535);
    r.setDelay(15, -1);
    r.queueTable();
    Entries ci = filled(1);
    ci[0] = 4711;
    ci[14] = 65535;
    Delays delay{};
    delay[0] = 20;
    delay[14] = -1;
    EXPECT_EQ(rig.writeQueued(), (std::vector<std::string>{
                                     "84 0F 05 20 30 02 00 02",
                                     "84 0F 05 20 31 5A " + tableHex(ci, filled(0x4000), delay)}));
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8018, 1}, {0x8019, 1}}));
}

// With nothing read or set, WriteAll sends count 0 and the default table between begin and end
// update.
TEST(RTDCompensationData, WriteAllBracketsCountAndTable) {
    Rig rig;
    ASSERT_TRUE(rig.record->WriteAll());
    EXPECT_EQ(rig.serve(), (std::vector<std::string>{
                               "84 0F 12 00 01", "84 0F 05 20 30 02 00 00",
                               "84 0F 05 20 31 5A " + tableHex(Entries{}, filled(0x4000), Delays{}),
                               "84 0F 12 00 00"}));
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8019, 1}}));
}

}  // namespace
}  // namespace orvento::records
