/*
 * Exercises the simulated unit's request handling directly, with no link or clock. Each request is
 * a hex string whose first byte is the message type and second the object, and ask collects the
 * hex answers that UnitModel::handle returns. The cases cover the mode the objects share,
 * rejections, reads, and the begin/end update that stages writes until its end. They also cover
 * reset and a new link discarding staged writes, aliased items, direct set calls, and the static
 * answers that faults put in place. Write and transaction cases first send 83 00 21 03 to enter
 * commissioning, because the same requests are refused while measuring.
 */
#include <gtest/gtest.h>

#include <string>

#include "UnitModel.h"
#include "core/Hex.h"

namespace orvento::sim {
namespace {

Bytes hex(std::string_view text) {
    return core::parseHex(text).value();
}

// The answers of one request, as hex lines.
std::vector<std::string> ask(UnitModel& unit, std::string_view request) {
    std::vector<std::string> out;
    // Only the answers are kept here; the reply's restart flag is checked by calling handle
    // directly in the reset test.
    for (const Bytes& a : unit.handle(hex(request)).answers)
        out.push_back(core::toHex(a));
    return out;
}

using Answers = std::vector<std::string>;

// Each answer echoes type and object, turns operation 21 into 22, and carries the mode after a 00
// byte; a switch made through object 02 must show when object 00 is queried.
TEST(UnitModelTest, UnitModeIsOneModeOnBothObjects) {
    struct Step {
        const char* request;
        const char* answer;
    };
    // The power-up mode is a measurement mode; enter switches to commissioning, leave goes back.
    const Step steps[] = {
        {"83 00 21 00", "83 00 22 00 05"},  // query
        {"83 02 21 00", "83 02 22 00 05"},
        {"83 02 21 03", "83 02 22 00 01"},  // enter ("stop measurements")
        {"83 00 21 00", "83 00 22 00 01"},  // the same mode through the other object
        {"83 00 21 01", "83 00 22 00 05"},  // leave
        {"83 02 21 00", "83 02 22 00 05"},
    };
    UnitModel unit;
    for (const Step& s : steps)
        EXPECT_EQ(ask(unit, s.request), Answers{s.answer}) << s.request;
}

TEST(UnitModelTest, PowerUpModeComesFromTheOptions) {
    // A power-up mode of 0x14 is both the first mode reported and the one that leaving
    // commissioning (21 01) returns to, rather than the default 05.
    UnitModel unit({.powerUpMode = 0x14});
    EXPECT_EQ(ask(unit, "83 00 21 00"), Answers{"83 00 22 00 14"});
    ask(unit, "83 00 21 03");
    EXPECT_EQ(ask(unit, "83 00 21 01"), Answers{"83 00 22 00 14"});
}

TEST(UnitModelTest, WhatTheUnitDoesNotKnowOrAllowIsRejected) {
    struct Case {
        const char* name;
        const char* request;
        bool commissioning;
        const char* answer;
    };
    // Every rejection keeps the type and object bytes, then F0 and the operation byte; when the
    // message ends before any operation byte (84 07) the operation is given as 00.
    const Case cases[] = {
        {"unknown object", "84 05 1B", true, "84 05 F0 1B"},
        {"object without items", "84 01 17 01 00 00 01", true, "84 01 F0 17"},
        {"unknown operation", "84 07 99 00", true, "84 07 F0 99"},
        {"monitoring request on another object", "83 01 30 00 00", true, "83 01 F0 30"},
        {"unknown message type", "85 07 17 01 00 20 05", true, "85 07 F0 17"},
        {"message too short", "84 07", true, "84 07 F0 00"},
        {"read without its item", "84 07 17 01 00 20", true, "84 07 F0 17"},
        {"read with other leading bytes", "84 07 17 02 00 20 05", true, "84 07 F0 17"},
        {"write whose length byte disagrees", "84 07 05 20 02 02 01", true, "84 07 F0 05"},
        {"update without its flag", "84 07 12 00", true, "84 07 F0 12"},
        {"unknown mode request", "83 00 21 02", false, "83 00 F0 21"},
        {"mode request without data", "83 00 21", false, "83 00 F0 21"},
        {"reset with other data", "84 0D 36 01", true, "84 0D F0 36"},
        {"write while measuring", "84 07 05 20 02 01 01", false, "84 07 F0 05"},
        {"begin update while measuring", "84 07 12 00 01", false, "84 07 F0 12"},
        {"end update while measuring", "84 07 12 00 00", false, "84 07 F0 12"},
    };
    for (const Case& c : cases) {
        // A fresh unit per case keeps one refused request from leaving state for the next; only
        // cases marked commissioning switch mode first.
        UnitModel unit;
        if (c.commissioning) ask(unit, "83 00 21 03");
        // The snapshot of all items before the request shows that a rejection changes no stored
        // value and opens no transaction.
        const auto before = unit.items();
        EXPECT_EQ(ask(unit, c.request), Answers{c.answer}) << c.name;
        EXPECT_EQ(unit.items(), before) << c.name;
        EXPECT_FALSE(unit.transactionOpen()) << c.name;
    }
}

TEST(UnitModelTest, ReadsWorkInEveryMode) {
    // No switch to commissioning here, so the unit is still in its measuring power-up mode and
    // must answer the read anyway.
    UnitModel unit;
    EXPECT_EQ(ask(unit, "84 09 17 01 00 30 05"),
              Answers{"84 09 18 01 00 30 05 0A 00 56 41 5A 4F 5A 00"});
}

class TransactionTest : public ::testing::Test {
protected:
    // Every transaction test starts in commissioning, the only mode where writes and 12 updates
    // are accepted.
    void SetUp() override { ask(unit, "83 00 21 03"); }
    // stored() gives the applied value, not a staged one, so this shows whether a batch has taken
    // effect yet.
    std::string frameNumberOffset() { return core::toHex(*unit.stored({0x07, 0x2005})); }

    UnitModel unit;
};

TEST_F(TransactionTest, WritesBetweenBeginAndEndAreAppliedTogether) {
    // 12 00 01 begins an update and 12 00 00 ends it; the answer echoes both bytes and adds a
    // status, 00 when accepted.
    EXPECT_EQ(ask(unit, "84 07 12 00 01"), Answers{"84 07 13 00 01 00"});
    EXPECT_EQ(ask(unit, "84 07 05 20 05 04 01 2C 01 2C"), Answers{"84 07 06 20 05 00"});
    EXPECT_EQ(ask(unit, "84 05 05 20 04 01 01"), Answers{"84 05 06 20 04 00"});
    // Two writes are staged, one through object 07 and one through object 05, and both are applied
    // together by the single end.
    EXPECT_EQ(unit.stagedWrites(), 2u);
    // Staged, not applied: reads and the store still show the old values.
    EXPECT_EQ(ask(unit, "84 07 17 01 00 20 05"), Answers{"84 07 18 01 00 20 05 06 00 00 00"});
    EXPECT_EQ(frameNumberOffset(), "00 00 00 00");
    const auto changes = unit.changeCount();
    // The end may come through another object: the transaction belongs to the unit.
    EXPECT_EQ(ask(unit, "84 10 12 00 00"), Answers{"84 10 13 00 00 00"});
    EXPECT_EQ(frameNumberOffset(), "01 2C 01 2C");
    EXPECT_EQ(core::toHex(*unit.stored({0x05, 0x2004})), "01");
    // The whole batch counts as one change, not one change per write.
    EXPECT_EQ(unit.changeCount(), changes + 1);
    EXPECT_FALSE(unit.transactionOpen());
}

TEST_F(TransactionTest, RefusedWritesAreNotStaged) {
    ask(unit, "84 07 12 00 01");
    // Length 02 for the four-byte item gets status 04 in the answer, and the refused value is left
    // out of the batch, so the end applies nothing.
    EXPECT_EQ(ask(unit, "84 07 05 20 05 02 01 2C"), Answers{"84 07 06 20 05 04"});
    EXPECT_EQ(unit.stagedWrites(), 0u);
    ask(unit, "84 07 12 00 00");
    EXPECT_EQ(frameNumberOffset(), "00 00 00 00");
}

TEST_F(TransactionTest, WithoutATransactionWritesApplyAtOnce) {
    const auto changes = unit.changeCount();
    ask(unit, "84 07 05 20 05 04 00 07 00 07");
    EXPECT_EQ(frameNumberOffset(), "00 07 00 07");
    EXPECT_EQ(unit.changeCount(), changes + 1);
}

TEST_F(TransactionTest, ASecondBeginStartsAfresh) {
    // An abandoned batch left its begin and some writes; the next batch begins again.
    ask(unit, "84 07 12 00 01");
    ask(unit, "84 07 05 20 05 04 00 07 00 07");
    // The second begin drops the staged 00 07 00 07, so after the end only item 2002 is changed
    // and item 2005 keeps its old value.
    EXPECT_EQ(ask(unit, "84 07 12 00 01"), Answers{"84 07 13 00 01 00"});
    ask(unit, "84 07 05 20 02 01 01");
    ask(unit, "84 07 12 00 00");
    EXPECT_EQ(frameNumberOffset(), "00 00 00 00");
    EXPECT_EQ(core::toHex(*unit.stored({0x07, 0x2002})), "01");
}

TEST_F(TransactionTest, EndWithoutBeginFailsAndOtherFlagsAreRefused) {
    // Ending with no batch open gives status 06; a flag of 02 or a nonzero first byte gives status
    // 05.
    EXPECT_EQ(ask(unit, "84 07 12 00 00"), Answers{"84 07 13 00 00 06"});
    EXPECT_EQ(ask(unit, "84 07 12 00 02"), Answers{"84 07 13 00 02 05"});
    EXPECT_EQ(ask(unit, "84 07 12 01 00"), Answers{"84 07 13 01 00 05"});
}

TEST_F(TransactionTest, ResetAndNewLinkDiscardStagedWrites) {
    struct Case {
        const char* name;
        void (*lose)(UnitModel&);
        std::uint8_t modeAfter;
    };
    const Case cases[] = {
        {"reset", [](UnitModel& u) { u.boot(); }, kDefaultPowerUpMode},
        {"new link", [](UnitModel& u) { u.linkOpened(); }, link::kModeCommissioning},
    };
    for (const Case& c : cases) {
        UnitModel u;
        ask(u, "83 00 21 03");
        ask(u, "84 07 12 00 01");
        ask(u, "84 07 05 20 05 04 00 07 00 07");
        c.lose(u);
        EXPECT_FALSE(u.transactionOpen()) << c.name;
        EXPECT_EQ(u.mode(), c.modeAfter) << c.name;
        // boot returns the unit to the power-up measuring mode, where 12 requests are refused, so
        // commissioning is entered again before sending the end; linkOpened keeps commissioning
        // and needs no switch.
        if (u.mode() != link::kModeCommissioning) ask(u, "83 00 21 03");
        // The computer's end update must fail: its values never arrived.
        EXPECT_EQ(ask(u, "84 07 12 00 00"), Answers{"84 07 13 00 00 06"}) << c.name;
        EXPECT_EQ(core::toHex(*u.stored({0x07, 0x2005})), "00 00 00 00") << c.name;
    }
}

TEST(UnitModelTest, ResetIsUnansweredAndAsksForARestart) {
    for (const bool commissioning : {false, true}) {
        UnitModel unit;
        if (commissioning) ask(unit, "83 00 21 03");
        // Reset gets no answer at all; the restart flag asks the caller to call boot, which then
        // sets the power-up mode whether or not the unit was in commissioning.
        const auto reply = unit.handle(hex("84 0D 36 00"));
        EXPECT_TRUE(reply.answers.empty());
        EXPECT_TRUE(reply.restart);
        unit.boot();
        EXPECT_EQ(unit.mode(), kDefaultPowerUpMode);
    }
}

TEST(UnitModelTest, AliasesShowTheOneStoredValue) {
    UnitModel unit({.softwareVersion = "LMU SW V9 190001 test"});
    const auto on9 = ask(unit, "84 09 17 01 00 00 01");
    const auto on16 = ask(unit, "84 10 17 01 00 00 01");
    ASSERT_EQ(on9.size(), 1u);
    ASSERT_EQ(on16.size(), 1u);
    // substr(6) skips the first two hex bytes, three characters each, so the two answers are
    // compared from the operation byte on.
    EXPECT_EQ(on9[0].substr(6), on16[0].substr(6));  // all but the object byte
    EXPECT_NE(on9[0].find(core::toHex(textValue("LMU SW V9 190001 test"))), std::string::npos);
    // firmware() takes the number out of the version text, here 190001.
    EXPECT_EQ(unit.firmware(), 190001u);

    // A value set through object 00 reads back through object 09, so the aliased item is stored
    // only once.
    EXPECT_EQ(unit.set({0x00, 0x4006}, textValue("AB123456789")), ItemStatus::Ok);
    EXPECT_EQ(core::toHex(*unit.stored({0x09, 0x4006})), core::toHex(textValue("AB123456789")));
}

TEST(UnitModelTest, SetChecksValuesButNotAccessOrMode) {
    UnitModel unit;  // measuring: the computer could not write now
    const auto changes = unit.changeCount();
    // set skips the mode check (the unit is measuring) and the item's write access, but still
    // refuses a wrong length or an unknown item; only the accepted value counts as a change.
    EXPECT_EQ(unit.set({0x06, 0x2001}, hex("12 34")), ItemStatus::Ok);  // read-only to writes
    EXPECT_EQ(unit.set({0x07, 0x2005}, hex("01 2C")), ItemStatus::BadLength);
    EXPECT_EQ(unit.set({0x07, 0x9999}, hex("01")), ItemStatus::UnknownItem);
    EXPECT_EQ(unit.changeCount(), changes + 1);
    EXPECT_EQ(ask(unit, "84 06 17 01 00 20 01"), Answers{"84 06 18 01 00 20 01 06 00 12 34"});
}

TEST(UnitModelTest, AnswersThatFaultsPutInPlace) {
    // Both helpers are static and need no unit; itemStatusAnswer gives an empty answer for an
    // update (12) or a mode request (21).
    EXPECT_EQ(core::toHex(UnitModel::rejection(hex("84 07 17 01 00 20 05"))), "84 07 F0 17");
    EXPECT_EQ(core::toHex(UnitModel::itemStatusAnswer(hex("84 07 17 01 00 20 05"), 0x05)),
              "84 07 18 01 00 20 05 04 05");
    EXPECT_EQ(core::toHex(UnitModel::itemStatusAnswer(hex("84 07 05 20 02 01 01"), 0x03)),
              "84 07 06 20 02 03");
    EXPECT_TRUE(UnitModel::itemStatusAnswer(hex("84 07 12 00 01"), 0x03).empty());
    EXPECT_TRUE(UnitModel::itemStatusAnswer(hex("83 00 21 00"), 0x03).empty());
}

}  // namespace
}  // namespace orvento::sim
