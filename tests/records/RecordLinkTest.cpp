#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Hex.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "link/CommHandler.h"
#include "records/GSMData.h"

namespace orvento::records {
namespace {

// A link that keeps what a record sends and registers, and is connected when the test says so.
struct FakeLink final : link::RecordLink {
    void sendRecord(std::unique_ptr<core::LmuMessage> request) override {
        sent.push_back(
            core::toHex(std::span(request->data(), static_cast<std::size_t>(request->length()))));
    }
    void AddReceiver(core::WindowId window) override { receivers.push_back(window); }
    void RemoveReceiver(core::WindowId window) override {
        receivers.erase(std::remove(receivers.begin(), receivers.end(), window), receivers.end());
    }
    bool isConnected() const override { return connected; }

    bool connected = true;
    std::vector<std::string> sent;
    std::vector<core::WindowId> receivers;
};

struct Notes final : core::MessageWindow {
    using MessageWindow::MessageWindow;
    std::vector<std::pair<std::uint32_t, core::WParam>> got;
    core::LResult onMessage(core::Message& msg) override {
        got.emplace_back(msg.id, msg.wParam);
        return 0;
    }
};

struct RecordOnFakeLink : ::testing::Test {
    // Delivers an answer to the record as the handler does: a copy posted to each receiver.
    void answer(const std::string& hex) {
        const auto bytes = *core::parseHex(hex);
        for (core::WindowId window : link.receivers) {
            auto m = std::make_unique<core::LmuMessage>();
            m->appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
            loop.post(window, core::Message(core::WM_LMU_RECEIVED, 1, core::Payload(std::move(m))));
        }
        loop.runUntilIdle();
    }

    core::TestLoop loop;
    Notes notes{loop};
    FakeLink link;
    CGSMData record{RecordContext{loop, notes.handle(), &link, {}}};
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
    EXPECT_EQ(link.sent, std::vector<std::string>{"84 05 17 01 00 20 04"});
    answer("84 05 18 01 00 20 04 05 00 01");
    EXPECT_EQ(record.band(), 1);
    EXPECT_EQ(notes.got, (std::vector<std::pair<std::uint32_t, core::WParam>>{
                             {record.notifications().readDone, 1}}));
}

TEST_F(RecordOnFakeLink, AnUnansweredRequestFailsTheRead) {
    record.Subscribe(notes.id());
    record.Register();
    ASSERT_TRUE(record.ReadAll());
    loop.post(record.id(), core::Message(core::WM_LMU_RECEIVED, 0, 0));
    loop.runUntilIdle();
    EXPECT_EQ(record.band(), 0);
    EXPECT_EQ(notes.got, (std::vector<std::pair<std::uint32_t, core::WParam>>{
                             {record.notifications().readDone, 0}}));
}

}  // namespace
}  // namespace orvento::records
