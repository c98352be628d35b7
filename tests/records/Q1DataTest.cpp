/*
 * Checks the Q1 record, object 0x0A, against a unit played by ParameterRig. Tests cover its
 * defaults and ReadAll asking for item 0x3002 (address) before 0x3001 (speed). They also cover
 * setters that queue items for writeQueued and WriteAll wrapping both writes. Each test builds its
 * own rig and compares the hex requests, the subscriber's notes and the getters.
 */
#include <gtest/gtest.h>

#include "ParameterRig.h"
#include "records/Q1Data.h"

namespace orvento::records {
namespace {

using test::Note;
using Rig = test::ParameterRig<CQ1Data>;

TEST(Q1Data, DefaultsAndReadAllOfAddressThenSpeed) {
    Rig rig;
    EXPECT_EQ(rig.record->q1Address(), 131);
    EXPECT_EQ(rig.record->q1Speed(), 7);
    ASSERT_TRUE(rig.record->ReadAll());
    EXPECT_EQ(rig.serve({{0x3002, "0F 9F"}, {0x3001, "00 03"}}),
              (std::vector<std::string>{"84 0A 17 01 00 30 02", "84 0A 17 01 00 30 01"}));
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8010, 1}}));
    EXPECT_EQ(rig.record->q1Address(), 3999);
    EXPECT_EQ(rig.record->q1Speed(), 3);
}

// The address word arrives whole and is stored. The speed answer holds only one byte, so the batch
// ends with 0x8010 and 0, and the speed keeps its default 7.
TEST(Q1Data, AShortWordFailsTheReadAndKeepsTheAddressAlreadyRead) {
    Rig rig;
    ASSERT_TRUE(rig.record->ReadAll());
    rig.sent();
    rig.readAnswer(0x3002, "FF FF");
    rig.sent();
    rig.readAnswer(0x3001, "05");
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8010, 0}}));
    EXPECT_EQ(rig.record->q1Address(), 65535);
    EXPECT_EQ(rig.record->q1Speed(), 7);
}

// Setting the speed a second time adds nothing to the queue. Speed stays first, and its write
// carries the latest value, 5.
TEST(Q1Data, SettersQueueTheirItemsInTheOrderSet) {
    Rig rig;
    rig.record->setQ1Speed(4);
    rig.record->setQ1Address(0x0102);
    rig.record->setQ1Speed(5);
    EXPECT_TRUE(rig.record->IsModified());
    EXPECT_EQ(rig.writeQueued(),
              (std::vector<std::string>{"84 0A 05 30 01 02 00 05", "84 0A 05 30 02 02 01 02"}));
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8011, 1}}));
}

// The two writes carry the defaults, 0x0083 = 131 and 7, between begin update (12 00 01) and end
// update (12 00 00).
TEST(Q1Data, WriteAllSendsAddressThenSpeed) {
    Rig rig;
    ASSERT_TRUE(rig.record->WriteAll());
    EXPECT_EQ(rig.serve(), (std::vector<std::string>{"84 0A 12 00 01", "84 0A 05 30 02 02 00 83",
                                                     "84 0A 05 30 01 02 00 07", "84 0A 12 00 00"}));
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8011, 1}}));
}

}  // namespace
}  // namespace orvento::records
