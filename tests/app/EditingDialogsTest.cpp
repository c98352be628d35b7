/*
 * Tests the dialog models that let the user edit values: RTD compensation, clock out timing and
 * user information. Each runs on a DialogRig whose UnitSide answers reads and acknowledges or
 * refuses writes. Fixtures and helpers open the model and serve chosen values first, so most tests
 * start in the Showing phase. The tests check which boxes enable as the user types, the warnings
 * focusLost returns, and the ranges OK refuses before anything is sent. For the dialogs that
 * write, they also check the items serve reports written, the Close that follows the unit's
 * acknowledgement, and the 61236 error that follows a refused or unstartable write.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogRig.h"
#include "app/dialogs/ClockTimingModel.h"
#include "app/dialogs/RtdCompensationModel.h"
#include "app/dialogs/UserInfoModel.h"

namespace orvento::app {
namespace {

using test::DialogRig;
using test::FieldValues;
using Kind = Outcome::Kind;

// ---- RTD compensation ----

struct RtdDialog : ::testing::Test {
    // Opens the model and answers its read before each test, with three channels in use. Row k
    // gets CI 1000+k and delay -k, so a box's text shows which row it came from.
    RtdDialog() {
        rig.model->open();
        FieldValues v = {{"channelCount", std::int64_t{3}}};
        for (int k = 1; k <= 15; ++k) {
            v["ci" + std::to_string(k)] = std::int64_t{1000 + k};
            v["delay" + std::to_string(k)] = std::int64_t{-k};
        }
        rig.serve(v);
    }

    // The rows (1-15) whose CI and delay boxes are enabled.
    std::vector<int> enabledRows() const {
        std::vector<int> rows;
        // A row's CI and delay boxes must agree on their enabled state; this is checked for all 15
        // rows on every call. Rows are reported 1-based.
        for (std::size_t row = 0; row < 15; ++row) {
            const bool ci = rig.model->isEnabled(RtdCompensationModel::ciControl(row));
            EXPECT_EQ(ci, rig.model->isEnabled(RtdCompensationModel::delayControl(row))) << row;
            if (ci) rows.push_back(static_cast<int>(row) + 1);
        }
        return rows;
    }

    // Declared after the constructor, but members are built before the constructor body runs, so
    // the rig exists when the body opens it.
    DialogRig<RtdCompensationModel> rig;
};

TEST_F(RtdDialog, ShowsTheTableWithTheRowsInUseEnabled) {
    using M = RtdCompensationModel;
    EXPECT_EQ(rig.model->text(M::kChannelCount), "3");
    EXPECT_EQ(rig.model->text(M::ciControl(0)), "1001");
    EXPECT_EQ(rig.model->text(M::delayControl(14)), "-15");
    // channelCount 3 enables rows 1 to 3 only, although every row holds a value.
    EXPECT_EQ(enabledRows(), (std::vector<int>{1, 2, 3}));
}

TEST_F(RtdDialog, BoxIdsRunInTwoBlocks) {
    using M = RtdCompensationModel;
    // The rows split into two id blocks. CI ids run 1044 to 1051 for rows 0 to 7 and 1068 to 1074
    // for rows 8 to 14. Delay ids start at 1060 for row 0 and at 1084 for row 8.
    EXPECT_EQ(M::ciControl(0), 1044);
    EXPECT_EQ(M::ciControl(7), 1051);
    EXPECT_EQ(M::ciControl(8), 1068);
    EXPECT_EQ(M::ciControl(14), 1074);
    EXPECT_EQ(M::delayControl(0), 1060);
    EXPECT_EQ(M::delayControl(8), 1084);
    EXPECT_EQ(M::delayControl(14), 1090);
}

TEST_F(RtdDialog, TypingACountEnablesExactlyThatManyRows) {
    struct Case {
        const char* typed;
        std::vector<int> rows;
    };
    // The cases run in order on one model, so each starts from the rows the previous case left. 16
    // is out of range and keeps the 15 rows from the case before it, while an empty box enables
    // none.
    const Case cases[] = {
        {"5", {1, 2, 3, 4, 5}},
        {"3", {1, 2, 3}},
        {"0", {}},
        {"15", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"16", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},  // out of range: unchanged
        {"1", {1}},
        {"", {}},
    };
    for (const Case& c : cases) {
        rig.model->setText(RtdCompensationModel::kChannelCount, c.typed);
        EXPECT_EQ(enabledRows(), c.rows) << c.typed;
    }
}

TEST_F(RtdDialog, LeavingTheCountBoxAbove15WarnsAndKeepsTheFocusThere) {
    // 16 is one past the 0 to 15 range. focusLost warns and asks for the focus back on the count
    // box, and 15 then passes with no outcome.
    rig.model->setText(RtdCompensationModel::kChannelCount, "16");
    const Outcome warned = rig.model->focusLost(RtdCompensationModel::kChannelCount);
    EXPECT_EQ(warned.kind, Kind::Warning);
    EXPECT_EQ(warned.message, "The number of channels must be between\n0 and 15.");
    EXPECT_EQ(warned.focus, RtdCompensationModel::kChannelCount);
    rig.model->setText(RtdCompensationModel::kChannelCount, "15");
    EXPECT_TRUE(rig.model->focusLost(RtdCompensationModel::kChannelCount).isNone());
}

TEST_F(RtdDialog, LeavingACiBoxAbove65535WarnsAndKeepsTheFocusThere) {
    // Row 3's CI box: 65536 is one past the CI range and the warning keeps the focus on that same
    // box, while 65535 passes.
    const int ci = RtdCompensationModel::ciControl(2);
    rig.model->setText(ci, "65536");
    const Outcome warned = rig.model->focusLost(ci);
    EXPECT_EQ(warned.kind, Kind::Warning);
    EXPECT_EQ(warned.message, "CI must be between\n0 and 65535.");
    EXPECT_EQ(warned.focus, ci);
    rig.model->setText(ci, "65535");
    EXPECT_TRUE(rig.model->focusLost(ci).isNone());
}

// RTD compensation changes are not written: OK closes and no request reaches the link.
TEST_F(RtdDialog, OkOnlyCloses) {
    rig.model->setText(RtdCompensationModel::kChannelCount, "5");
    EXPECT_EQ(rig.model->ok().kind, Kind::Close);
    rig.loop.runUntilIdle();
    EXPECT_TRUE(rig.link.sent.empty());
}

// ---- Clock out timing ----

struct ClockTimingDialog : ::testing::Test {
    // Replaces any earlier rig with a fresh one and answers its read with fix lost 10, clocks out
    // 60 and disable 30. The software version is served as well.
    void openWith(bool fullControl) {
        rig = std::make_unique<DialogRig<ClockTimingModel>>(fullControl);
        rig->model->open();
        rig->serve({{"softwareVersion", std::string("LMU SW 4.5.158100")},
                    {"fixLostAlarmTime", std::int64_t{10}},
                    {"clocksOutAlarmTime", std::int64_t{60}},
                    {"clockDisableTime", std::int64_t{30}}});
    }

    std::unique_ptr<DialogRig<ClockTimingModel>> rig;
};

TEST_F(ClockTimingDialog, ShowsTheTimesEditableOnlyWithFullControl) {
    using M = ClockTimingModel;
    // The fix lost time is never editable, while the other two boxes and OK follow fullControl.
    // The loop ends on the read-only rig, which the checks after it use.
    for (bool full : {true, false}) {
        openWith(full);
        EXPECT_EQ(rig->model->text(M::kFixLostAlarmTime), "10");
        EXPECT_EQ(rig->model->text(M::kClocksOutAlarmTime), "60");
        EXPECT_EQ(rig->model->text(M::kClockDisableTime), "30");
        EXPECT_FALSE(rig->model->isEnabled(M::kFixLostAlarmTime));
        EXPECT_EQ(rig->model->isEnabled(M::kClocksOutAlarmTime), full);
        EXPECT_EQ(rig->model->isEnabled(M::kClockDisableTime), full);
        EXPECT_EQ(rig->model->okEnabled(), full);
    }
    // Read only: OK does nothing and nothing is sent.
    EXPECT_TRUE(rig->model->ok().isNone());
    rig->loop.runUntilIdle();
    EXPECT_TRUE(rig->link.sent.empty());
}

TEST_F(ClockTimingDialog, OkRefusesTimesOutOfRangeAndSendsNothing) {
    struct Case {
        int box;
        const char* typed;
        const char* message;
    };
    using M = ClockTimingModel;
    // Each case opens a fresh rig, so typing from an earlier case cannot carry over. The disable
    // time takes 0 to 60 and the clocks out time 11 to 240. An empty box, trailing letters and a
    // number too large for any integer are refused like out-of-range values. In every case the
    // stored disable time stays 30 and nothing is sent.
    const Case cases[] = {
        {M::kClockDisableTime, "61", "Enter an integer between 0 and 60."},
        {M::kClockDisableTime, "-1", "Enter an integer between 0 and 60."},
        {M::kClockDisableTime, "", "Enter an integer between 0 and 60."},
        {M::kClockDisableTime, "3x", "Enter an integer between 0 and 60."},
        {M::kClocksOutAlarmTime, "241", "Enter an integer between 11 and 240."},
        {M::kClocksOutAlarmTime, "10", "Enter an integer between 11 and 240."},
        {M::kClocksOutAlarmTime, "99999999999999999999", "Enter an integer between 11 and 240."},
    };
    for (const Case& c : cases) {
        openWith(true);
        rig->model->setText(c.box, c.typed);
        const Outcome refused = rig->model->ok();
        EXPECT_EQ(refused.kind, Kind::Error) << c.typed;
        EXPECT_EQ(refused.messageId, 61714u);
        EXPECT_EQ(refused.message, c.message) << c.typed;
        EXPECT_EQ(refused.focus, c.box);
        rig->loop.runUntilIdle();
        EXPECT_TRUE(rig->link.sent.empty()) << c.typed;
        EXPECT_EQ(rig->model->data().clockDisableTime(), 30);
    }
}

TEST_F(ClockTimingDialog, OkTakesTimesAtTheBoundsOfTheirRanges) {
    struct Case {
        const char* clocksOut;
        const char* disable;
        int clocksOutValue;
        int disableValue;
    };
    // Both ends of each range are taken. OK returns no outcome because the dialog waits for the
    // write. serve then reports 0x2012 and 0x2015 written in that order, the record holds the
    // parsed values, and the view gets a single Close.
    const Case cases[] = {
        {"11", "0", 11, 0},
        {"240", "60", 240, 60},
        {" 45 ", "+7", 45, 7},  // blanks around and a plus sign are taken
    };
    for (const Case& c : cases) {
        openWith(true);
        rig->model->setText(ClockTimingModel::kClocksOutAlarmTime, c.clocksOut);
        rig->model->setText(ClockTimingModel::kClockDisableTime, c.disable);
        EXPECT_TRUE(rig->model->ok().isNone()) << c.clocksOut;
        EXPECT_EQ(rig->serve(), (std::vector<std::uint16_t>{0x2012, 0x2015}));
        EXPECT_EQ(rig->model->data().clocksOutAlarmTime(), c.clocksOutValue);
        EXPECT_EQ(rig->model->data().clockDisableTime(), c.disableValue);
        ASSERT_EQ(rig->view.outcomes.size(), 1u);
        EXPECT_EQ(rig->view.outcomes[0].kind, Kind::Close);
    }
}

TEST_F(ClockTimingDialog, LeavingTheClocksOutBoxAtOrBelowTheFixLostTimeWarns) {
    struct Case {
        const char* typed;
        bool warns;
    };
    openWith(true);
    // The cases run in order on one rig whose fix lost time is 10. 10, 9 and 0 warn because the
    // clocks out time must be greater, while 11 and an empty box give no outcome.
    for (const Case& c :
         {Case{"10", true}, Case{"9", true}, Case{"0", true}, Case{"11", false}, Case{"", false}}) {
        rig->model->setText(ClockTimingModel::kClocksOutAlarmTime, c.typed);
        const Outcome left = rig->model->focusLost(ClockTimingModel::kClocksOutAlarmTime);
        EXPECT_EQ(left.kind, c.warns ? Kind::Warning : Kind::None) << c.typed;
        if (c.warns) {
            EXPECT_EQ(left.messageId, 61298u);
            EXPECT_EQ(left.message,
                      "Fix lost alarm time must be smaller than clocks out alarm time!");
            EXPECT_EQ(left.focus, ClockTimingModel::kClocksOutAlarmTime);
        }
    }
}

TEST_F(ClockTimingDialog, OkWritesBothTimesAndClosesWhenTheUnitTookThem) {
    openWith(true);
    rig->model->setText(ClockTimingModel::kClocksOutAlarmTime, "120");
    rig->model->setText(ClockTimingModel::kClockDisableTime, "60");
    EXPECT_TRUE(rig->model->ok().isNone());  // the dialog waits for the write
    // OK is disabled while the write waits for the unit.
    EXPECT_FALSE(rig->model->okEnabled());
    EXPECT_EQ(rig->serve(), (std::vector<std::uint16_t>{0x2012, 0x2015}));
    ASSERT_EQ(rig->view.outcomes.size(), 1u);
    EXPECT_EQ(rig->view.outcomes[0].kind, Kind::Close);
    EXPECT_TRUE(rig->view.outcomes[0].accepted);
    EXPECT_EQ(rig->model->data().clocksOutAlarmTime(), 120);
    EXPECT_EQ(rig->model->data().clockDisableTime(), 60);
}

TEST_F(ClockTimingDialog, AFailedWriteShows61236AndKeepsTheTypedValues) {
    openWith(true);
    rig->model->setText(ClockTimingModel::kClocksOutAlarmTime, "200");
    rig->model->ok();
    // Item 0x2015 is answered with a non-zero status. The dialog returns to Showing with the typed
    // text kept, and a second OK writes again and closes once served normally.
    rig->serve({}, {}, {0x2015});
    ASSERT_EQ(rig->view.outcomes.size(), 1u);
    EXPECT_EQ(rig->view.outcomes[0].kind, Kind::Error);
    EXPECT_EQ(rig->view.outcomes[0].messageId, 61236u);
    EXPECT_EQ(rig->model->phase(), RecordDialog::Phase::Showing);
    EXPECT_EQ(rig->model->text(ClockTimingModel::kClocksOutAlarmTime), "200");
    EXPECT_TRUE(rig->model->okEnabled());
    // And OK tries again.
    EXPECT_TRUE(rig->model->ok().isNone());
    rig->serve();
    EXPECT_EQ(rig->view.outcomes.back().kind, Kind::Close);
}

TEST_F(ClockTimingDialog, AWriteThatCannotStartShows61236AtOnce) {
    openWith(true);
    // Disconnecting after the read makes the write fail to start. The 61236 error comes back from
    // ok itself, and OK stays enabled for another try.
    rig->link.connected = false;
    const Outcome failed = rig->model->ok();
    EXPECT_EQ(failed.kind, Kind::Error);
    EXPECT_EQ(failed.messageId, 61236u);
    EXPECT_TRUE(rig->model->okEnabled());
}

// ---- User information ----

FieldValues userValues() {
    // Answer values for the user record. Year, month and day are Date fields, which readValue
    // joins into one year/month/day text.
    return {{"userName", std::string("A. Installer")},
            {"year", std::int64_t{2026}},
            {"month", std::int64_t{3}},
            {"day", std::int64_t{9}},
            {"comments", std::string("Mast B")},
            {"actions", std::string("GPS antenna moved")}};
}

TEST(UserInfoModelTest, ViewModeShowsTheUnitsTextsEditableOnlyWithFullControl) {
    using M = UserInfoModel;
    for (bool full : {true, false}) {
        // In View mode the boxes are disabled before the read completes; once it is served they
        // follow fullControl, and so does OK. The limits of 29 and 99 are why names of 30 and
        // actions of 100 characters are refused in the last test.
        DialogRig<M> rig(full, M::Mode::View);
        for (int id : {M::kName, M::kDate, M::kComments, M::kActions})
            EXPECT_FALSE(rig.model->isEnabled(id));
        rig.model->open();
        rig.serve(userValues());
        EXPECT_EQ(rig.model->text(M::kName), "A. Installer");
        EXPECT_EQ(rig.model->find(M::kDate)->date, (CalendarDate{2026, 3, 9}));
        EXPECT_EQ(rig.model->text(M::kComments), "Mast B");
        EXPECT_EQ(rig.model->text(M::kActions), "GPS antenna moved");
        for (int id : {M::kName, M::kDate, M::kComments, M::kActions, kIdOk})
            EXPECT_EQ(rig.model->isEnabled(id), full) << id;
        EXPECT_EQ(rig.model->find(M::kName)->textLimit, 29);
        EXPECT_EQ(rig.model->find(M::kActions)->textLimit, 99);
    }
}

TEST(UserInfoModelTest, OkWritesTheFourItemsAndClosesWhenTheUnitTookThem) {
    using M = UserInfoModel;
    DialogRig<M> rig(true, M::Mode::View);
    rig.model->open();
    rig.serve(userValues());
    rig.model->setText(M::kName, "B. Fitter");
    rig.model->setDate(M::kDate, CalendarDate{2026, 12, 13});
    EXPECT_TRUE(rig.model->ok().isNone());
    // After only the name and date are edited, OK still writes all four items, 0x4001 to 0x4004,
    // in order. The record's date text takes the slash-separated form.
    EXPECT_EQ(rig.serve(), (std::vector<std::uint16_t>{0x4001, 0x4002, 0x4003, 0x4004}));
    ASSERT_EQ(rig.view.outcomes.size(), 1u);
    EXPECT_EQ(rig.view.outcomes[0].kind, Kind::Close);
    EXPECT_EQ(rig.model->data().userName(), "B. Fitter");
    EXPECT_EQ(rig.model->data().dateText(), "2026/12/13");
}

TEST(UserInfoModelTest, AFailedWriteShows61236AndKeepsTheTypedTexts) {
    using M = UserInfoModel;
    DialogRig<M> rig(true, M::Mode::View);
    rig.model->open();
    rig.serve(userValues());
    rig.model->setText(M::kComments, "new comment");
    rig.model->ok();
    // Refusing only the third item fails the whole write with 61236. The typed comment stays in
    // its box and the dialog returns to Showing.
    rig.serve({}, {}, {0x4003});
    ASSERT_EQ(rig.view.outcomes.size(), 1u);
    EXPECT_EQ(rig.view.outcomes[0].messageId, 61236u);
    EXPECT_EQ(rig.model->text(M::kComments), "new comment");
    EXPECT_EQ(rig.model->phase(), RecordDialog::Phase::Showing);
}

TEST(UserInfoModelTest, EntryModeStartsEmptyAndEditableWithoutReading) {
    using M = UserInfoModel;
    // Entry mode takes a starting date as an extra argument. open sends no read, every box and OK
    // are enabled at once, and OK writes the same four items as View mode.
    DialogRig<M> rig(true, M::Mode::Entry, CalendarDate{2026, 12, 13});
    EXPECT_TRUE(rig.model->open().isNone());
    rig.loop.runUntilIdle();
    EXPECT_TRUE(rig.link.sent.empty());
    EXPECT_EQ(rig.model->text(M::kName), "");
    EXPECT_EQ(rig.model->find(M::kDate)->date, (CalendarDate{2026, 12, 13}));
    for (int id : {M::kName, M::kDate, M::kComments, M::kActions, kIdOk})
        EXPECT_TRUE(rig.model->isEnabled(id)) << id;
    rig.model->setText(M::kName, "C. Rigger");
    rig.model->ok();
    EXPECT_EQ(rig.serve(), (std::vector<std::uint16_t>{0x4001, 0x4002, 0x4003, 0x4004}));
    EXPECT_EQ(rig.view.outcomes.back().kind, Kind::Close);
}

TEST(UserInfoModelTest, OkRefusesAMissingDateAndOverlongTextsAndSendsNothing) {
    using M = UserInfoModel;
    struct Case {
        const char* name;
        std::optional<CalendarDate> date;
        int box;
        std::string text;
        std::uint32_t message;
        int focus;
    };
    // Each case uses Entry mode with its own starting date. A missing date, month 13 or year 0 is
    // refused with the enter-date message and the focus on the date box. A name of 30 or actions
    // of 100 characters, each one past its limit, is refused with the focus on that box. Nothing
    // is sent in any case.
    const Case cases[] = {
        {"no date", std::nullopt, M::kName, "x", core::strings::kEnterDate, M::kDate},
        {"month 13", CalendarDate{2026, 13, 1}, M::kName, "x", core::strings::kEnterDate, M::kDate},
        {"year 0", CalendarDate{0, 1, 1}, M::kName, "x", core::strings::kEnterDate, M::kDate},
        {"name of 30", CalendarDate{2026, 1, 1}, M::kName, std::string(30, 'n'),
         core::strings::kTextTooLong, M::kName},
        {"actions of 100", CalendarDate{2026, 1, 1}, M::kActions, std::string(100, 'a'),
         core::strings::kTextTooLong, M::kActions},
    };
    for (const Case& c : cases) {
        DialogRig<M> rig(true, M::Mode::Entry, c.date);
        rig.model->open();
        rig.model->setText(c.box, c.text);
        const Outcome refused = rig.model->ok();
        EXPECT_EQ(refused.kind, Kind::Error) << c.name;
        EXPECT_EQ(refused.messageId, c.message) << c.name;
        EXPECT_FALSE(refused.message.empty()) << c.name;
        EXPECT_EQ(refused.focus, c.focus) << c.name;
        rig.loop.runUntilIdle();
        EXPECT_TRUE(rig.link.sent.empty()) << c.name;
    }
}

}  // namespace
}  // namespace orvento::app
