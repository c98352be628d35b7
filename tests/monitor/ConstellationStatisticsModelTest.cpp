/*
 * Tests ConstellationStatisticsModel, which requests statistics with 83 13 32 and shows the
 * answer's quality, 13 durations and total as coloured cells. statisticsAnswer lays out a 61-byte
 * answer: head 83 13 33, status at byte 3, quality at byte 4, then 13 u32 durations from byte 5,
 * and the sum of the durations as a u32 at 57. The fixture counts change callbacks as redraws, so
 * tests can tell which answers were taken.
 */
#include <gtest/gtest.h>

#include "monitor/ConstellationStatisticsModel.h"
#include "tests/monitor/MonitorRig.h"

namespace orvento::monitor::test {
namespace {

std::vector<std::uint8_t> statisticsAnswer(std::uint8_t quality,
                                           const std::array<std::uint32_t, 13>& durations,
                                           std::uint8_t status = 0) {
    std::vector<std::uint8_t> b(61, 0);
    b[0] = 0x83;
    b[1] = 0x13;
    b[2] = 0x33;
    b[3] = status;
    b[4] = quality;
    std::uint32_t total = 0;
    for (std::size_t n = 0; n < 13; ++n) {
        putU32(b, 5 + 4 * n, durations[n]);
        total += durations[n];
    }
    putU32(b, 57, total);
    return b;
}

class ConstellationStatisticsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback is set before start so that no change reported after start is missed by the
        // redraw count.
        model.setChangeCallback([this] { ++redraws; });
        model.start();
    }
    MonitorRig rig;
    ConstellationStatisticsModel model{rig.context(), rig.strings};
    int redraws = 0;
};

// The request is sent after the model is made visible and refreshed, as five bytes: type, object,
// operation and two zero data bytes.
TEST_F(ConstellationStatisticsModelTest, Request) {
    model.setVisible(true);
    model.refresh();
    EXPECT_EQ(rig.sent(), std::vector<std::string>{"83 13 32 00 00"});
}

TEST_F(ConstellationStatisticsModelTest, NotValidShowsQuestionMarks) {
    EXPECT_EQ(model.durationCell(0).text, "?");
    EXPECT_EQ(model.totalText(), "?");
    EXPECT_EQ(model.qualityCell(), (Cell{"?"}));
}

// Row colours once valid: none for a zero duration, then dark red, gold and green by row.
TEST_F(ConstellationStatisticsModelTest, DurationsAndTheirColours) {
    rig.answer(statisticsAnswer(0, {5, 10, 0, 30, 40, 0, 0, 0, 0, 0, 0, 0, 4000000000u}));
    struct Case {
        int row;
        Cell cell;
    };
    // Rows 1 and 3 are both Intermediate with durations 10 and 30, and row 12 is Good; only a zero
    // duration leaves the colour at WindowText. The total is the sum 4000000085, followed by "
    // sec".
    const Case cases[] = {
        {0, {"5", CellColour::Bad}},
        {1, {"10", CellColour::Intermediate}},
        {2, {"0", CellColour::WindowText}},
        {3, {"30", CellColour::Intermediate}},
        {4, {"40", CellColour::Good}},
        {5, {"0", CellColour::WindowText}},
        {12, {"4000000000", CellColour::Good}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.durationCell(c.row), c.cell) << "row " << c.row;
    EXPECT_EQ(model.totalText(), "4000000085 sec");
}

TEST_F(ConstellationStatisticsModelTest, QualityPane) {
    struct Case {
        std::uint8_t quality;
        Cell pane;
    };
    // Quality codes 0, 1, 2 and 255 map to padded labels, and any other code shows "?". Each
    // answer carries a non-zero duration in row 0.
    const Case cases[] = {
        {0, {"    Good        ", CellColour::Good}},
        {1, {"Sufficient     ", CellColour::Intermediate}},
        {2, {"    Bad         ", CellColour::Bad}},
        {255, {"Initializing     ", CellColour::WindowText}},
        {7, {"?", CellColour::WindowText}},
    };
    for (const Case& c : cases) {
        rig.answer(statisticsAnswer(c.quality, {1}));
        EXPECT_EQ(model.qualityCell(), c.pane) << int(c.quality);
    }
}

TEST_F(ConstellationStatisticsModelTest, InitializingShowsDashesInEveryRow) {
    // Quality 255 replaces every duration with "--", whatever the unit sent.
    rig.answer(statisticsAnswer(255, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    for (int row = 0; row < 13; ++row)
        EXPECT_EQ(model.durationCell(row).text, "--") << row;
    EXPECT_EQ(model.qualityCell().text, "Initializing     ");
}

TEST_F(ConstellationStatisticsModelTest, OtherStatusIsIgnoredAndFailureClears) {
    rig.answer(statisticsAnswer(0, {1, 2}));
    const int shown = redraws;
    // A non-zero status byte leaves the shown values and the redraw count untouched. The failure
    // notice 0x831332 matches the request's bytes 83 13 32 and clears the model back to "?".
    rig.answer(statisticsAnswer(2, {9, 9}, 1));
    EXPECT_EQ(redraws, shown);
    EXPECT_EQ(model.durationCell(0).text, "1");

    rig.failureNotice(0x831332);
    EXPECT_FALSE(model.valid());
    EXPECT_EQ(model.durationCell(0).text, "?");
    EXPECT_EQ(model.totalText(), "?");
}

TEST_F(ConstellationStatisticsModelTest, ShortAnswerIsNotShown) {
    // At 20 bytes the cut falls inside row 3's duration at bytes 17 to 20. Rows 0 to 2 are already
    // stored, but the model stays invalid and sends no redraw.
    auto bytes = statisticsAnswer(0, {1, 2, 3});
    bytes.resize(20);
    rig.answer(bytes);
    EXPECT_EQ(redraws, 0);
    EXPECT_FALSE(model.valid());
    EXPECT_EQ(model.durations()[2], 3u);  // read before the message ended
}

}  // namespace
}  // namespace orvento::monitor::test
