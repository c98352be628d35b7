// The simulated unit on a pseudo-terminal against Orvento's own link library.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "PtyUnit.h"
#include "core/Hex.h"
#include "link/FbusLink.h"

namespace orvento::sim {
namespace {

using namespace std::chrono_literals;
using link::FbusCode;

class UnitOverPtyTest : public ::testing::Test {
protected:
    void start(std::string_view faultList = "", UnitHost::Options options = {}) {
        std::string error;
        auto plan = FaultPlan::parse(faultList, error);
        ASSERT_TRUE(plan) << error;
        options.faults = *plan;
        unit = std::make_unique<PtyUnit>(options);
        ASSERT_TRUE(unit->start(error)) << error;
    }
    bool open(int timeout = 2) {
        return fbus.open({}, link::PortSpec::ofDevice(unit->device()), timeout, status);
    }
    // Sends a unit message (type first) and returns the reply the same way, or "failed: <text>".
    std::string exchange(std::string_view message) {
        const Bytes bytes = core::parseHex(message).value();
        link::FbusMessage request;
        request.assign(bytes[0], std::span(bytes).subspan(1));
        link::FbusMessage reply;
        if (!fbus.sendMessage(&request, nullptr, &reply, status)) return "failed: " + status.text;
        Bytes out{reply.type};
        out.insert(out.end(), reply.bytes().begin(), reply.bytes().end());
        return core::toHex(out);
    }

    std::unique_ptr<PtyUnit> unit;
    link::FbusLink fbus;  // closed before the unit goes
    link::FbusStatus status;
};

constexpr const char* kTypeRead = "84 09 17 01 00 30 05";
constexpr const char* kTypeAnswer = "84 09 18 01 00 30 05 0A 00 56 41 5A 4F 5A 00";

TEST_F(UnitOverPtyTest, IdentifiesAndCommissionsThroughTheLinkLibrary) {
    start("", {.link = {.idText = "LMU-SIM test"}});
    ASSERT_TRUE(open()) << status.text;
    EXPECT_EQ(status.text, "LMU-SIM test");
    EXPECT_EQ(exchange(kTypeRead), kTypeAnswer);
    EXPECT_EQ(exchange("84 07 05 20 05 04 01 2C 01 2C"), "84 07 F0 05");  // measuring
    EXPECT_EQ(exchange("83 00 21 03"), "83 00 22 00 01");
    EXPECT_EQ(exchange("84 07 12 00 01"), "84 07 13 00 01 00");
    EXPECT_EQ(exchange("84 07 05 20 05 04 01 2C 01 2C"), "84 07 06 20 05 00");
    EXPECT_EQ(exchange("84 07 05 20 2F 02 05 05"), "84 07 06 20 2F 00");
    EXPECT_EQ(exchange("84 07 12 00 00"), "84 07 13 00 00 00");
    EXPECT_EQ(exchange("84 07 17 01 00 20 05"), "84 07 18 01 00 20 05 06 00 01 2C");
    EXPECT_EQ(exchange("84 07 17 01 00 20 2F"), "84 07 18 01 00 20 2F 05 00 05");
    EXPECT_EQ(exchange("83 00 21 01"), "83 00 22 00 05");
    EXPECT_EQ(unit->command("get 07 2005").answer, "ok 01 2C 01 2C");
}

TEST_F(UnitOverPtyTest, LongMessagesTravelInFragmentsBothWays) {
    const std::string text(300, 'i');
    start("", {.link = {.idText = text}});
    ASSERT_TRUE(open()) << status.text;
    // The whole identification text, asked for again: 303 payload bytes in three frames.
    EXPECT_EQ(exchange("D1 00 03 00"), "D2 00 03 " + core::toHex(textValue(text)));
    EXPECT_EQ(exchange("83 00 21 03"), "83 00 22 00 01");
    Bytes write = core::parseHex("84 04 05 20 0C FF").value();
    write.insert(write.end(), 254, 's');
    write.push_back(0);
    EXPECT_EQ(exchange(core::toHex(write)), "84 04 06 20 0C 04");  // joined, then refused
    const auto frames = unit->inspect([](UnitHost& h) { return h.link().counters(); });
    EXPECT_GE(frames.framesSent, 3u + 4u);
}

TEST_F(UnitOverPtyTest, SingleFaultsAreSurvived) {
    // Each of these loses or spoils one frame or acknowledgement; retransmission on either side
    // must carry every exchange through with the right answer.
    const char* faults[] = {
        "drop-ack#1", "drop-frame#1",    "corrupt#1",         "corrupt#2",
        "noise",      "drop-ack/8409#2", "drop-frame/8409#1", "corrupt/8409#1,noise@0.5",
        "delay=300",
    };
    for (const char* f : faults) {
        SCOPED_TRACE(f);
        fbus.close();
        start(f);
        ASSERT_TRUE(open()) << status.text;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(exchange(kTypeRead), kTypeAnswer) << i;
        const auto fired = unit->inspect([](UnitHost& h) { return h.link().counters().faults; });
        EXPECT_GE(fired, 1u);
    }
}

TEST_F(UnitOverPtyTest, WithheldAnswerEndsInATimeoutAndTheLinkGoesOn) {
    start("withhold/840705#1");
    ASSERT_TRUE(open(1)) << status.text;
    EXPECT_EQ(exchange("83 00 21 03"), "83 00 22 00 01");
    EXPECT_EQ(exchange("84 07 05 20 05 04 00 09 00 09"),
              "failed: Communication error: No response from phone");
    EXPECT_EQ(status.code(), FbusCode::NoResponse);
    // The answer was lost, the write was not.
    EXPECT_EQ(unit->command("get 07 2005").answer, "ok 00 09 00 09");
    EXPECT_EQ(exchange(kTypeRead), kTypeAnswer);
}

TEST_F(UnitOverPtyTest, AUnitThatNeverAcknowledgesFailsTheSend) {
    start("drop-ack/8409");
    ASSERT_TRUE(open(1)) << status.text;
    EXPECT_EQ(exchange(kTypeRead), "failed: Communication error: Message send failed");
    EXPECT_EQ(exchange("83 00 21 00"), "83 00 22 00 05");
}

TEST_F(UnitOverPtyTest, RandomFaultsGiveRightAnswersOrCleanFailures) {
    start("drop-ack@0.2,drop-frame@0.1,corrupt@0.2,noise@0.3", {.seed = 11});
    if (!open(1)) {
        // Even the opening may fail cleanly; a second try must not find the unit confused.
        ASSERT_TRUE(open(1)) << status.text;
    }
    int answered = 0;
    for (int i = 0; i < 12; ++i) {
        const std::string reply = exchange(kTypeRead);
        if (reply == kTypeAnswer) {
            ++answered;
            continue;
        }
        EXPECT_TRUE(status.code() == FbusCode::SendFailed || status.code() == FbusCode::NoResponse)
            << i << ": " << reply;
    }
    EXPECT_GE(answered, 1);
    const auto counters = unit->inspect([](UnitHost& h) { return h.link().counters(); });
    EXPECT_GT(counters.faults, 0u);
}

TEST_F(UnitOverPtyTest, ResetRestartsTheUnitAndTheLinkFollows) {
    start("", {.link = {.bootTime = 200ms}});
    ASSERT_TRUE(open()) << status.text;
    EXPECT_EQ(exchange("83 00 21 03"), "83 00 22 00 01");
    // No answer of its own, and the restart indication that follows is no answer either.
    EXPECT_EQ(exchange("84 0D 36 00"), "failed: Communication error: No response from phone");
    EXPECT_EQ(status.code(), FbusCode::NoResponse);
    // The link handshakes again before its next send; the unit is back in its power-up mode.
    EXPECT_EQ(exchange("83 00 21 00"), "83 00 22 00 05");
    EXPECT_EQ(unit->command("restart").answer, "ok restarting");
}

TEST_F(UnitOverPtyTest, LineRateMakesTransfersTakeTheirLineTime) {
    // 303-byte identification at 9600 baud: over 300 ms on the line alone.
    start("", {.link = {.idText = std::string(300, 'r')}, .lineRate = 9600});
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(open()) << status.text;
    EXPECT_EQ(exchange("D1 00 03 00").size(), 3u * (3 + 301) - 1);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 600ms);
}

}  // namespace
}  // namespace orvento::sim
