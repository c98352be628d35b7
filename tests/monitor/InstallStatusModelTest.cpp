/*
 * Checks the installation status model against a rig that plays the unit: the model's requests are
 * read as hex from the rig's send queue, and answers are written in as hex. An answer sets five
 * state rows, read through stateCell as text and colour, and the fixture counts change callbacks
 * to see whether an answer was taken.
 */
#include <gtest/gtest.h>

#include "monitor/InstallStatusModel.h"
#include "tests/monitor/MonitorRig.h"

namespace orvento::monitor::test {
namespace {

// The model is started but never made visible, so it sends nothing by itself; a test that needs a
// request calls refresh.
class InstallStatusModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.setChangeCallback([this] { ++redraws; });
        model.start();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (int row = 0; row < InstallStatusModel::kRows; ++row)
            out.push_back(model.stateCell(row).text);
        return out;
    }
    MonitorRig rig;
    InstallStatusModel model{rig.context(), rig.strings};
    int redraws = 0;
};

using Texts = std::vector<std::string>;

TEST_F(InstallStatusModelTest, RequestIsThreeBytes) {
    model.setVisible(true);
    model.refresh();
    EXPECT_EQ(rig.sent(), std::vector<std::string>{"84 03 1B"});
}

TEST_F(InstallStatusModelTest, EveryRowShowsQuestionMarkBeforeAnyAnswer) {
    EXPECT_EQ(texts(), Texts(5, "?"));
}

// Bytes 3 to 7 hold one state per row: 00 04 01 01 01 gives OK, Locked, On, OK and OK, all Good.
TEST_F(InstallStatusModelTest, ShortAnswerAllGood) {
    rig.answer("84 03 1C 00 04 01 01 01");
    EXPECT_EQ(texts(), (Texts{"OK", "Locked", "On", "OK", "OK"}));
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(model.stateCell(row).colour, CellColour::Good) << row;
    EXPECT_EQ(model.label(0), "LMU internal self-tests:");
    EXPECT_EQ(model.label(4), "Q1 transmission:");
}

// Each row's values and what they show.
TEST(InstallState, ValuesOfEachRow) {
    struct Case {
        int row;
        std::uint8_t value;
        InstallState state;
    };
    // Each row maps its byte differently: the value 2 gives Undefined in row 0, NotOk in row 1 and
    // Off in row 2, and row 2 still gives On or Off for values above 1.
    const Case cases[] = {
        {0, 0, InstallState::Ok},        {0, 1, InstallState::NotOk},
        {0, 2, InstallState::Undefined}, {1, 0, InstallState::Unknown},
        {1, 1, InstallState::Ok},        {1, 2, InstallState::NotOk},
        {1, 3, InstallState::Survey},    {1, 4, InstallState::Locked},
        {1, 5, InstallState::Undefined}, {2, 0, InstallState::Off},
        {2, 1, InstallState::On},        {2, 2, InstallState::Off},
        {2, 0xFF, InstallState::On},     {3, 0, InstallState::Unknown},
        {3, 2, InstallState::NotOk},     {3, 3, InstallState::Undefined},
        {4, 1, InstallState::Ok},        {4, 9, InstallState::Undefined},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstallStatusModel::stateOf(c.row, c.value), c.state)
            << "row " << c.row << " value " << int(c.value);
}

// Row 4's byte 07 maps to Undefined, which shows "?" as if no answer had come; NotOk and Off are
// Bad, while Unknown and Undefined keep the window colour.
TEST_F(InstallStatusModelTest, ColoursOfTheStates) {
    rig.answer("84 03 1C 01 00 02 02 07");
    EXPECT_EQ(texts(), (Texts{"Not OK", "Unknown", "Off", "Not OK", "?"}));
    EXPECT_EQ(model.stateCell(0).colour, CellColour::Bad);
    EXPECT_EQ(model.stateCell(1).colour, CellColour::WindowText);
    EXPECT_EQ(model.stateCell(2).colour, CellColour::Bad);
    EXPECT_EQ(model.stateCell(4).colour, CellColour::WindowText);
}

// Progress is read only from a 17-byte answer and is then kept: a later 8-byte answer keeps it,
// and after a failure notice the next survey answer shows the same counts again.
TEST_F(InstallStatusModelTest, SurveyProgressAndItsPersistence) {
    rig.answer("84 03 1C 00 03 01 01 01");
    EXPECT_EQ(model.stateCell(1).text, "Survey");  // no progress reported yet
    // 17 bytes: the states, then done 120 and total 3600 at 9 and 13.
    rig.answer("84 03 1C 00 03 01 01 01 00 00 00 00 78 00 00 0E 10");
    EXPECT_EQ(model.stateCell(1), (Cell{"Survey (120/3600)", CellColour::Good}));
    rig.answer("84 03 1C 00 03 01 01 01");
    EXPECT_EQ(model.stateCell(1).text, "Survey (120/3600)");
    rig.failureNotice(0x84031B);
    rig.answer("84 03 1C 00 03 01 01 01");
    EXPECT_EQ(model.stateCell(1).text, "Survey (120/3600)");
}

// Answers of 7, 9 or 18 bytes, or with a changed second or third byte, bring no change callback
// and leave the shown states as they were.
TEST_F(InstallStatusModelTest, AnswersOfOtherLengthsAreDropped) {
    rig.answer("84 03 1C 00 04 01 01 01");
    const int shown = redraws;
    for (const char* hex : {"84 03 1C 01 01 01 01", "84 03 1C 01 01 01 01 01 00",
                            "84 03 1C 01 01 01 01 01 00 00 00 00 00 00 00 00 00 00",
                            "84 03 1D 01 01 01 01 01", "84 04 1C 01 01 01 01 01"})
        rig.answer(hex);
    EXPECT_EQ(redraws, shown);
    EXPECT_EQ(texts(), (Texts{"OK", "Locked", "On", "OK", "OK"}));
}

// The failure notice carries the three request bytes as its identifier and sets all five rows back
// to "?".
TEST_F(InstallStatusModelTest, FailureShowsQuestionMarks) {
    rig.answer("84 03 1C 00 04 01 01 01");
    rig.failureNotice(0x84031B);
    EXPECT_EQ(texts(), Texts(5, "?"));
}

// State texts come from the rig's string table, so replacing an entry before the answer changes
// what row 0 shows.
TEST_F(InstallStatusModelTest, ReplacedTextsAreUsed) {
    rig.strings.replace(61224, "Fine");
    rig.answer("84 03 1C 00 04 01 01 01");
    EXPECT_EQ(model.stateCell(0).text, "Fine");
}

}  // namespace
}  // namespace orvento::monitor::test
