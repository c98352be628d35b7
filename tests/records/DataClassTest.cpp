/*
 * Drives CSystemData through the request and answer handling of CDataClass on a RecordRig, whose
 * fake link keeps what is sent and whose answer and failureNotice feed replies back. Reads and
 * writes run as batches: the queued items go out one request at a time, and only an answer for the
 * item at the head of the queue moves the batch on. The subscriber gets one note when a batch ends
 * or fails. Writes sit between a begin request and an end request, and a progress gauge counts the
 * steps.
 */
#include <gtest/gtest.h>

#include "RecordRig.h"
#include "records/SystemData.h"

namespace orvento::records {
namespace {

using test::RecordRig;
using Note = std::pair<std::uint32_t, core::WParam>;

// "00 00 ... 00": n zero bytes as hex.
std::string zeros(std::size_t n) {
    std::string out;
    // zeros(3) gives "00 00 00", and zeros(0) gives an empty string.
    for (std::size_t i = 0; i < n; ++i)
        out += i == 0 ? "00" : " 00";
    return out;
}

class DataClassTest : public ::testing::Test, public RecordRig {
public:
    DataClassTest() {
        record = std::make_unique<CSystemData>(context());
        record->Subscribe(subscriber.id());
        record->Subscribe(subscriber.id());  // once only
        // The record is subscribed twice, yet every test below expects a single note per batch.
        record->Register();
    }
    // Answers the read of item with status 0 and the value bytes given as hex.
    void readAnswer(const char* item, const std::string& value, int status = 0) {
        // The value must be valid hex, since the parse result is dereferenced unchecked.
        const auto bytes = *core::parseHex(value);
        char head[64];
        // The length byte counts the value bytes plus four, so the value "01" for item 20 02 gives
        // "84 07 18 01 00 20 02 05 00 01". Only the head goes into the buffer; the value is
        // appended after it.
        std::snprintf(head, sizeof head, "84 07 18 01 00 %s %02X %02X ", item,
                      static_cast<unsigned>(bytes.size() + 4), static_cast<unsigned>(status));
        answer(head + value);
    }
    test::Subscriber subscriber{loop};
    std::unique_ptr<CSystemData> record;
};

// Six items are read one at a time, and each answer sends the next request. The neighbour answer
// is 32 bytes, sixteen words of which only the first two are set. 01 2C is 300, carried in both
// words of 0x2005.
TEST_F(DataClassTest, ReadAllAsksForEachItemInTurnAndNotifiesOnce) {
    ASSERT_TRUE(record->ReadAll());
    EXPECT_EQ(record->state(), CDataClass::Reading);
    EXPECT_EQ(gauge.created, 1);
    // The gauge maximum equals the number of items in the batch.
    EXPECT_EQ(gauge.maximum, 6);
    EXPECT_EQ(gauge.pane, 1);
    EXPECT_EQ(sent(), std::vector<std::string>{"84 07 17 01 00 20 02"});
    readAnswer("20 02", "01");
    EXPECT_EQ(sent(), std::vector<std::string>{"84 07 17 01 00 30 06"});
    readAnswer("30 06", "01");
    readAnswer("20 0B", "00 01 00 02 " + zeros(28));
    readAnswer("20 05", "01 2C 01 2C");
    readAnswer("30 0F", "04");
    // No note arrives before the last answer, even with five items done.
    EXPECT_TRUE(subscriber.notes.empty());
    readAnswer("20 2F", "05 05");
    EXPECT_EQ(subscriber.notes, (std::vector<Note>{{0x800B, 1}}));
    EXPECT_EQ(record->state(), CDataClass::Idle);
    EXPECT_EQ(gauge.steps, 6);
    EXPECT_EQ(gauge.destroyed, 1);
    EXPECT_EQ(record->autoClockOutput(), 1);
    EXPECT_EQ(record->alarms(), 1);
    EXPECT_EQ(record->neighbourListText(), "1,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(record->frameNumberOffset(), 300);
    EXPECT_EQ(record->btsType(), 4);
    EXPECT_EQ(record->timeSlotOffset(), 5);
}

// An empty list sends nothing yet succeeds; its note arrives once the loop runs.
TEST_F(DataClassTest, EmptyReadListSucceedsAtOnce) {
    ASSERT_TRUE(record->Read({}));
    EXPECT_TRUE(sent().empty());
    loop.runUntilIdle();
    EXPECT_EQ(subscriber.notes, (std::vector<Note>{{0x800B, 1}}));
}

// Answers that end the batch with a failure, and answers that are not for it.
TEST_F(DataClassTest, AnswersThatFailOrAreIgnored) {
    // The first request awaits 0x2002, whose normal answer readAnswer would write with length 05.
    // "06" claims one byte more than follows, which fails the batch, as does an empty value
    // (length 04). Answers for another item, another object (04 instead of 07), another operation,
    // or too short to name an object are ignored.
    struct Case {
        const char* name;
        std::function<void(DataClassTest&)> act;
        bool failed;
    };
    const Case cases[] = {
        {"length byte disagrees with the message",
         [](auto& t) { t.answer("84 07 18 01 00 20 02 06 00 01"); }, true},
        {"non-zero item status", [](auto& t) { t.readAnswer("20 02", "01", 3); }, true},
        {"rejected by the unit", [](auto& t) { t.answer("84 07 F0 00"); }, true},
        {"value too short for the item", [](auto& t) { t.readAnswer("20 02", ""); }, true},
        {"failure notice of another object's request", [](auto& t) { t.failureNotice(0x830112); },
         true},
        {"late answer for another item", [](auto& t) { t.readAnswer("30 06", "01"); }, false},
        {"answer for another object", [](auto& t) { t.answer("84 04 18 01 00 20 02 05 00 01"); },
         false},
        {"answer of another operation", [](auto& t) { t.answer("84 07 06 20 02 00"); }, false},
        {"monitoring message", [](auto& t) { t.answer("83 07 22 00 05"); }, false},
        {"too short to have an object", [](auto& t) { t.answer("84 07"); }, false},
    };
    for (const auto& c : cases) {
        // DataClassTest inherits a pure TestBody from ::testing::Test, so a local subclass gives
        // each case a fresh fixture with its own record and link.
        struct Rig : DataClassTest {
            void TestBody() override {}
        } t;
        ASSERT_TRUE(t.record->ReadAll());
        // Discards the first request, so a later sent() shows only what the case caused.
        t.sent();
        c.act(t);
        // A failure clears the read queue, returns to Idle, destroys the gauge and sends one note
        // with 0.
        if (c.failed) {
            EXPECT_EQ(t.subscriber.notes, (std::vector<Note>{{0x800B, 0}})) << c.name;
            EXPECT_EQ(t.record->state(), CDataClass::Idle) << c.name;
            EXPECT_TRUE(t.record->readQueue().empty()) << c.name;
            EXPECT_EQ(t.gauge.destroyed, 1) << c.name;
        } else {
            EXPECT_TRUE(t.subscriber.notes.empty()) << c.name;
            EXPECT_EQ(t.record->state(), CDataClass::Reading) << c.name;
            EXPECT_EQ(t.record->readQueue().front(), 0x2002) << c.name;
            EXPECT_TRUE(t.sent().empty()) << c.name;  // still waiting for the same item
        }
    }
}

// With the link down, neither batch starts: both calls return false, and no gauge or note is made.
TEST_F(DataClassTest, NothingHappensWithoutALink) {
    link.connected = false;
    EXPECT_FALSE(record->ReadAll());
    EXPECT_FALSE(record->WriteAll());
    loop.runUntilIdle();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(gauge.created, 0);
    EXPECT_TRUE(subscriber.notes.empty());
}

// StartWrite is refused while a read runs, but 0x202F stays queued. ReadAll during the read
// returns true and leaves the six-item queue as it was. The read's answer 07 07 replaces the 5 set
// before, so the later write sends the unit's value.
TEST_F(DataClassTest, WriteIsRefusedDuringAReadAndKeepsItsQueue) {
    ASSERT_TRUE(record->ReadAll());
    record->setTimeSlotOffset(5);
    EXPECT_FALSE(record->StartWrite());
    EXPECT_EQ(record->writeQueue(), std::vector<std::uint16_t>{0x202F});
    EXPECT_TRUE(record->ReadAll());  // a running read is left as it is
    EXPECT_EQ(record->readQueue().size(), 6u);
    for (const char* item : {"20 02", "30 06"})
        readAnswer(item, "00");
    readAnswer("20 0B", zeros(32));
    readAnswer("20 05", "00 00 00 00");
    readAnswer("30 0F", "03");
    readAnswer("20 2F", "07 07");  // the read brings the unit's value
    sent();
    ASSERT_TRUE(record->StartWrite());
    EXPECT_EQ(sent(), std::vector<std::string>{"84 07 05 20 2F 02 07 07"});
}

// Each item goes out between the begin request 84 07 12 00 01 and the end request 84 07 12 00 00,
// eight requests in all. The single note comes only after the answer to the end request, and the
// gauge counts all eight steps.
TEST_F(DataClassTest, WriteAllBracketsTheItemsAndNotifiesOnceAfterTheEnd) {
    record->setFrameNumberOffset(300);
    ASSERT_TRUE(record->WriteAll());
    std::vector<std::string> requests;
    const char* answers[] = {"84 07 13 00 01 00", "84 07 06 20 02 00", "84 07 06 30 06 00",
                             "84 07 06 20 0B 00", "84 07 06 20 05 00", "84 07 06 30 0F 00",
                             "84 07 06 20 2F 00", "84 07 13 00 00 00"};
    for (const char* a : answers) {
        for (auto& r : sent())
            requests.push_back(r);
        EXPECT_TRUE(subscriber.notes.empty());
        answer(a);
    }
    EXPECT_EQ(subscriber.notes, (std::vector<Note>{{0x800C, 1}}));
    EXPECT_FALSE(record->IsModified());
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(requests[0], "84 07 12 00 01");
    EXPECT_EQ(requests[1], "84 07 05 20 02 01 00");
    EXPECT_EQ(requests[2], "84 07 05 30 06 01 02");
    EXPECT_EQ(requests[3], "84 07 05 20 0B 20 " + zeros(32));  // an empty list still goes whole
    EXPECT_EQ(requests[4], "84 07 05 20 05 04 01 2C 01 2C");
    EXPECT_EQ(requests[5], "84 07 05 30 0F 01 03");
    EXPECT_EQ(requests[6], "84 07 05 20 2F 02 00 00");
    EXPECT_EQ(requests[7], "84 07 12 00 00");
    EXPECT_EQ(gauge.maximum, 8);
}

// Setting one item twice queues it once and sends the last value, 06 06. While 0x202F is awaited,
// an answer for 0x300F is ignored. Status 1 on the awaited item fails the batch, sends note 0 and
// drops the rest of the queue, 0x300F included.
TEST_F(DataClassTest, QueuedWritesAndTheirFailures) {
    record->setTimeSlotOffset(5);
    record->setTimeSlotOffset(6);  // queued once
    record->setBtsType(2);
    EXPECT_TRUE(record->IsModified());
    EXPECT_EQ(record->writeQueue(), (std::vector<std::uint16_t>{0x202F, 0x300F}));
    ASSERT_TRUE(record->BeginQueuedWrite());
    EXPECT_EQ(sent(), std::vector<std::string>{"84 07 12 00 01"});
    answer("84 07 13 00 01 00");
    EXPECT_EQ(sent(), std::vector<std::string>{"84 07 05 20 2F 02 06 06"});
    answer("84 07 06 30 0F 00");  // not the awaited item: ignored
    EXPECT_TRUE(sent().empty());
    answer("84 07 06 20 2F 01");  // status 1: failure
    EXPECT_EQ(subscriber.notes, (std::vector<Note>{{0x800C, 0}}));
    EXPECT_TRUE(record->writeQueue().empty());
}

// The record cannot encode 0x1234, so StartWrite passes over it and sends only 0x300F; the batch
// still ends with success.
TEST_F(DataClassTest, AnItemTheRecordCannotBuildIsSkipped) {
    record->QueueItem(0x1234);
    record->setBtsType(2);
    ASSERT_TRUE(record->StartWrite());
    EXPECT_EQ(sent(), std::vector<std::string>{"84 07 05 30 0F 01 02"});
    answer("84 07 06 30 0F 00");
    EXPECT_EQ(subscriber.notes, (std::vector<Note>{{0x800C, 1}}));
}

// With no batch running, read answers, rejections and failure notices are dropped: no note is sent
// and autoClockOutput stays 0.
TEST_F(DataClassTest, AnswersWhileIdleChangeNothing) {
    readAnswer("20 02", "01");
    answer("84 07 F0 00");
    failureNotice(0x840717);
    EXPECT_TRUE(subscriber.notes.empty());
    EXPECT_EQ(record->autoClockOutput(), 0);
}

// The list holds sixteen entries indexed 0 to 15. Index 16 is refused without queuing a write, and
// 15 sets the last entry.
TEST_F(DataClassTest, NeighbourListIndexOutsideTheListIsRefused) {
    record->setNeighbour(16, 5);
    EXPECT_TRUE(record->writeQueue().empty());
    record->setNeighbour(15, 5);
    EXPECT_EQ(record->neighbourListText(), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,5");
}

// Starting a batch again while it runs must not take the awaited item off the head of its queue,
// or the answer to the request in flight is ignored and the batch never ends.
TEST_F(DataClassTest, StartingAgainMidBatchKeepsTheRequestInFlightAtTheHead) {
    // After the first answer, ReadAll and Read({0x2002}) both return true but leave 0x3006, whose
    // request is in flight, at the head. Its answer then moves the batch on to 0x200B.
    ASSERT_TRUE(record->ReadAll());
    readAnswer("20 02", "01");
    EXPECT_EQ(sent(), (std::vector<std::string>{"84 07 17 01 00 20 02", "84 07 17 01 00 30 06"}));
    EXPECT_TRUE(record->ReadAll());
    EXPECT_TRUE(record->Read({0x2002}));
    EXPECT_EQ(record->readQueue().front(), 0x3006);
    readAnswer("30 06", "01");
    EXPECT_EQ(sent(), std::vector<std::string>{"84 07 17 01 00 20 0B"});

    // A second fixture checks the same for writes. While 0x300F is in flight, WriteAll and
    // BeginQueuedWrite return true and only add entries behind it, 0xFFFF among them. Once 0x300F
    // is answered, the next request is the begin request 84 07 12 00 01.
    struct Rig : DataClassTest {
        void TestBody() override {}
    } w;
    w.record->setBtsType(2);
    w.record->setAlarms(1);
    ASSERT_TRUE(w.record->StartWrite());
    EXPECT_EQ(w.sent(), std::vector<std::string>{"84 07 05 30 0F 01 02"});
    EXPECT_TRUE(w.record->WriteAll());
    EXPECT_TRUE(w.record->BeginQueuedWrite());
    EXPECT_EQ(w.record->writeQueue(), (std::vector<std::uint16_t>{0x300F, 0xFFFF, 0x3006}));
    w.answer("84 07 06 30 0F 00");
    EXPECT_EQ(w.sent(), std::vector<std::string>{"84 07 12 00 01"});
}

// A record without a loop has no window: it takes values, queues and encodes their items, but it
// never reaches a link, even one it is given.
TEST(ScratchRecordTest, ValuesAreTakenAndEncodedWithoutALoop) {
    core::TestLoop loop;
    test::FakeRecordLink link(loop);
    // Built with a handler but no loop, the record gets kNoWindow as its id.
    CSystemData record(RecordContext{.handler = &link});
    EXPECT_EQ(record.id(), core::kNoWindow);
    // The setter still queues the item, and encoding gives 300 as 01 2C twice.
    record.setFrameNumberOffset(300);
    EXPECT_EQ(record.writeQueue(), std::vector<std::uint16_t>{CSystemData::kFrameNumberOffset});
    EXPECT_EQ(record.encodeItem(CSystemData::kFrameNumberOffset), (Bytes{0x01, 0x2C, 0x01, 0x2C}));
    // Register adds no receiver and the record reports no connection, so neither batch starts and
    // nothing is sent.
    record.Register();
    EXPECT_TRUE(link.receivers.empty());
    EXPECT_FALSE(record.IsConnected());
    EXPECT_FALSE(record.ReadAll());
    EXPECT_FALSE(record.WriteAll());
    EXPECT_TRUE(link.takeSent().empty());
}

}  // namespace
}  // namespace orvento::records
