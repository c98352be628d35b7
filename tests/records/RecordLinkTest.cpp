/*
 * Tests a GSM record, object 0x05, against the fake link and once against the real message
 * handler. Registration adds and removes the record as a receiver, and the connected state is read
 * from the link. A read of item 0x2004 goes out, is answered, and ends with the readDone
 * notification. The fake-link tests share the fixture's loop, link and subscriber.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordRig.h"
#include "core/Hex.h"
#include "core/StringTable.h"
#include "core/WindowMessages.h"
#include "link/CommHandler.h"
#include "records/GSMData.h"

namespace orvento::records {
namespace {

using Note = std::pair<std::uint32_t, core::WParam>;

// Fixture combining gtest with RecordRig. The GSM record is built from the rig's context, so it
// sends through the fake link.
struct RecordOnFakeLink : ::testing::Test, test::RecordRig {
    test::Subscriber notes{loop};
    CGSMData record{context()};
};

TEST_F(RecordOnFakeLink, RegisteringAddsAndRemovesTheRecordAsReceiver) {
    record.Register();
    EXPECT_EQ(link.receivers, std::vector<core::WindowId>{record.id()});
    record.Unregister();
    EXPECT_TRUE(link.receivers.empty());
}

TEST_F(RecordOnFakeLink, ConnectedFollowsTheLink) {
    EXPECT_TRUE(record.IsConnected());
    link.connected = false;
    EXPECT_FALSE(record.IsConnected());
}

TEST_F(RecordOnFakeLink, AReadGoesOutAndItsAnswerIsTaken) {
    record.Subscribe(notes.id());
    record.Register();
    ASSERT_TRUE(record.ReadAll());
    EXPECT_EQ(sent(), std::vector<std::string>{"84 05 17 01 00 20 04"});
    // Length byte 05 is four plus the single value byte; that byte, 01, becomes band 1.
    answer("84 05 18 01 00 20 04 05 00 01");
    EXPECT_EQ(record.band(), 1);
    EXPECT_EQ(notes.notes, (std::vector<Note>{{record.notifications().readDone, 1}}));
}

TEST_F(RecordOnFakeLink, AnUnansweredRequestFailsTheRead) {
    record.Subscribe(notes.id());
    record.Register();
    ASSERT_TRUE(record.ReadAll());
    // The failure notice ends the batch with readDone and 0, and band stays 0.
    failureNotice(0);
    EXPECT_EQ(record.band(), 0);
    EXPECT_EQ(notes.notes, (std::vector<Note>{{record.notifications().readDone, 0}}));
}

// A driver that does nothing: the test plays the unit through the handler's queues.
class IdleDriver final : public link::CCommDriver {
public:
    using CCommDriver::CCommDriver;
};

// Answers Ok to every question the handler asks.
struct Prompt final : core::Prompt {
    core::PromptAnswer ask(std::string_view, core::PromptButtons, core::PromptIcon) override {
        return core::PromptAnswer::Ok;
    }
};

// The one run of a record through the real message handler: its request reaches the handler's
// send queue, and an answer the driver hands over reaches the record as the handler's copy.
TEST(RecordOnTheHandler, AReadGoesThroughTheHandlerBothWays) {
    core::TestLoop loop;
    test::Subscriber main{loop};
    Prompt prompt;
    core::StringTable strings;
    link::CCommHandler handler(
        loop, main.handle(),
        link::CCommHandler::Services{
            prompt,
            strings,
            [](core::MessageLoop& l, bool) { return std::make_unique<IdleDriver>(l); },
            {}});
    // isConnected is checked only after the posted link event, with wParam 0, has run on the loop.
    handler.Connect(link::ConnectionKind::Local, "1");
    handler.post(core::Message(core::WM_LMU_LINK_EVENT, 0));
    loop.runUntilIdle();
    ASSERT_TRUE(handler.isConnected());

    test::Subscriber notes{loop};
    CGSMData record(RecordContext{&loop, main.handle(), &handler, {}});
    record.Subscribe(notes.id());
    record.Register();
    ASSERT_TRUE(record.ReadAll());
    std::unique_ptr<core::LmuMessage> request;
    ASSERT_TRUE(handler.DequeueSend(request));
    EXPECT_EQ(core::toHex(std::span(request->data(), static_cast<std::size_t>(request->length()))),
              "84 05 17 01 00 20 04");
    // The read queued exactly one request.
    EXPECT_FALSE(handler.DequeueSend(request));

    const auto bytes = *core::parseHex("84 05 18 01 00 20 04 05 00 01");
    auto answer = std::make_unique<core::LmuMessage>();
    answer->appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    handler.EnqueueReceived(std::move(answer));
    // The answer waits in the handler's received queue. The posted WM_LMU_RECEIVED message,
    // handled during runUntilIdle, passes it to the registered record.
    handler.post(core::Message(core::WM_LMU_RECEIVED, 1, 1));
    loop.runUntilIdle();
    EXPECT_EQ(record.band(), 1);
    EXPECT_EQ(notes.notes, (std::vector<Note>{{record.notifications().readDone, 1}}));
}

}  // namespace
}  // namespace orvento::records
