#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ParameterRig.h"
#include "records/GPSData.h"
#include "records/Q1Data.h"
#include "records/SystemData.h"
#include "records/UserData.h"
#include "records/WritingOrder.h"

namespace orvento::records {
namespace {

using Items = std::vector<std::uint16_t>;

// Items given in any order come back in the record's write-list order; those the list leaves out
// follow it in the order given, and each item comes once.
TEST(WritingOrder, ItemsFollowTheWriteList) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<CDataClass>(const RecordContext&)> make;
        Items given;
        Items ordered;
    } cases[] = {
        {"user: date before name",
         [](const RecordContext& c) { return std::make_unique<CUserData>(c); },
         {0x4002, 0x4001},
         {0x4001, 0x4002}},
        {"user: every item reversed",
         [](const RecordContext& c) { return std::make_unique<CUserData>(c); },
         {0x4004, 0x4003, 0x4002, 0x4001},
         {0x4001, 0x4002, 0x4003, 0x4004}},
        {"q1: the list puts the address before the speed",
         [](const RecordContext& c) { return std::make_unique<CQ1Data>(c); },
         {0x3001, 0x3002},
         {0x3002, 0x3001}},
        {"system: a list not sorted by id",
         [](const RecordContext& c) { return std::make_unique<CSystemData>(c); },
         {0x202F, 0x300F, 0x2005, 0x200B, 0x3006, 0x2002},
         {0x2002, 0x3006, 0x200B, 0x2005, 0x300F, 0x202F}},
        {"gps: an item outside the list comes after the list's",
         [](const RecordContext& c) { return std::make_unique<CGPSData>(c); },
         {0x2035, 0x2033, 0x2034, 0x2003, 0x200E, 0x200C},
         {0x200C, 0x200E, 0x2003, 0x2034, 0x2033, 0x2035}},
        {"duplicates are dropped",
         [](const RecordContext& c) { return std::make_unique<CUserData>(c); },
         {0x4002, 0x4001, 0x4002, 0x4001},
         {0x4001, 0x4002}},
        {"ids the record does not know keep their order",
         [](const RecordContext& c) { return std::make_unique<CQ1Data>(c); },
         {0x7777, 0x3001, 0x1234, 0x7777},
         {0x3001, 0x7777, 0x1234}},
        {"nothing given",
         [](const RecordContext& c) { return std::make_unique<CUserData>(c); },
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordRig rig;
        const auto record = c.make(rig.context());
        EXPECT_EQ(inWritingOrder(*record, c.given), c.ordered);
    }
}

// With the items queued first, setters called in any order leave the queue in writing order, and
// the write sends the items in it.
TEST(WritingOrder, SettersAfterTheQueueKeepItsOrder) {
    test::ParameterRig<CUserData> rig;
    queueInWritingOrder(*rig.record, {0x4002, 0x4001});
    rig.record->setDay(3);
    rig.record->setUserName("X");
    rig.record->setMonth(7);
    EXPECT_EQ(rig.record->writeQueue(), (Items{0x4001, 0x4002}));
    rig.record->BeginQueuedWrite();
    ASSERT_TRUE(rig.record->EndQueuedWrite());
    const auto requests = rig.serve();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], "84 08 12 00 01");
    EXPECT_EQ(requests[1].substr(0, 14), "84 08 05 40 01");
    EXPECT_EQ(requests[2].substr(0, 14), "84 08 05 40 02");
    EXPECT_EQ(requests[3], "84 08 12 00 00");
}

// Items queued before keep their places: the helper only appends what is missing.
TEST(WritingOrder, ItemsAlreadyQueuedStayWhereTheyAre) {
    test::ParameterRig<CQ1Data> rig;
    rig.record->setQ1Speed(3);
    queueInWritingOrder(*rig.record, {0x3001, 0x3002});
    EXPECT_EQ(rig.record->writeQueue(), (Items{0x3001, 0x3002}));
}

}  // namespace
}  // namespace orvento::records
