/*
 * Drives the GSM status model through GsmRig with hand-built answers. The tests cover start and
 * the mode question, the search result that fills the rows, RSSI extremes and history, the
 * progress timer that polls every fourth tick, measurement reports that set drift, failures,
 * neighbour marks, work-order input and the context menu. Most tests call found(), which starts a
 * search, answers mode 01 and then delivers one search result with flags 0x03, the case the model
 * treats as measuring. Requests are compared as the hex strings below, after draining earlier
 * traffic with taken().
 */
#include <gtest/gtest.h>

#include "GsmRig.h"

namespace orvento::monitor::test {
namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr const char* kModeQuery = "83 02 21 00";
constexpr const char* kStopMeasurements = "83 02 21 03";
constexpr const char* kSearchPoll = "83 02 14 00 C0";
constexpr const char* kReportRequest = "83 02 03 01";

// Empty rows use 0xFFFF for BSIC and channel, -120 as the RSSI floor, and 255 as the no-value mark
// for extremes, drift and BER.
TEST(GsmStatusModelTest, StartsWithSixteenEmptyRows) {
    GsmRig rig;
    for (const GSMRow& row : rig.model.rows()) {
        EXPECT_EQ(row.bsic, 0xFFFF);
        EXPECT_EQ(row.bcch, 0xFFFF);
        EXPECT_EQ(row.rssi, -120);
        EXPECT_EQ(row.rssiMin, 255);
        EXPECT_EQ(row.drift, 255.0);
        EXPECT_EQ(row.driftMax, 255.0);
        EXPECT_EQ(row.berLow, 255.0);
    }
    EXPECT_EQ(rig.model.statusText(), "Ready");
}

// A hidden start only registers the window; a visible start sends the mode query, and the second
// start still leaves one registration.
TEST(GsmStatusModelTest, StartRegistersAndSearchesOnlyWhenVisible) {
    GsmRig rig;
    rig.model.start(false);
    EXPECT_TRUE(rig.link.registered(rig.model.id()));
    EXPECT_TRUE(rig.link.taken().empty());
    rig.model.start(true);
    EXPECT_EQ(rig.link.taken(), Strings{kModeQuery});
    EXPECT_EQ(rig.link.receivers.size(), 1u);
}

// refresh() at link level 1 sends nothing, empties the found rows and leaves measuring off.
TEST(GsmStatusModelTest, SearchOutsideCommissioningModeSendsNothingAndClears) {
    GsmRig rig;
    rig.found({{5, 20, -60}});
    rig.link.level = 1;
    rig.model.refresh();
    EXPECT_TRUE(rig.link.taken().empty());
    EXPECT_TRUE(rig.model.row(0).empty());
    EXPECT_FALSE(rig.model.measuring());
}

// Each of these modes starts the search at once: the request carries the count 02, then channel 10
// as 00 0A and channel 300 as 01 2C. No list stays pending and no question is asked.
TEST(GsmStatusModelTest, ReceiverModeAnswersStartTheSearchWithTheList) {
    for (const char* mode : {"01", "02", "10", "14", "81"}) {
        GsmRig rig;
        rig.model.setNeighbourList({{10, 300}, {}});
        rig.model.start(true);
        rig.link.taken();
        rig.answer(std::string("83 02 22 00 ") + mode);
        EXPECT_EQ(rig.link.taken(), Strings{"83 02 14 00 02 00 0A 01 2C"}) << mode;
        EXPECT_FALSE(rig.model.sendNeighbourList()) << mode;
        EXPECT_EQ(rig.view.questions, 0) << mode;
    }
}

// Mode 05 leads to a single question, even when it is reported twice. Answering yes sends the stop
// and marks the list as pending, and the search sent on mode 01 carries a count of 00 because no
// list was set.
TEST(GsmStatusModelTest, MeasurementModeAsksBeforeStoppingTheUnit) {
    GsmRig rig;
    rig.model.start(true);
    rig.link.taken();
    rig.answer("83 02 22 00 05");
    EXPECT_EQ(rig.view.questions, 1);
    EXPECT_TRUE(rig.link.taken().empty());
    rig.answer("83 02 22 00 05");
    EXPECT_EQ(rig.view.questions, 1) << "one question at a time";

    rig.model.answerLeaveMeasurementMode(true);
    EXPECT_EQ(rig.link.taken(), Strings{kStopMeasurements});
    EXPECT_TRUE(rig.model.sendNeighbourList());
    // The unit answers the stop with its new mode; that starts the search with the list.
    rig.answer("83 02 22 00 01");
    EXPECT_EQ(rig.link.taken(), Strings{"83 02 14 00 00"});
}

// Answering no sends nothing and leaves no list pending.
TEST(GsmStatusModelTest, DecliningTheQuestionLeavesTheUnitMeasuring) {
    GsmRig rig;
    rig.model.start(true);
    rig.link.taken();
    rig.answer("83 02 22 00 05");
    rig.model.answerLeaveMeasurementMode(false);
    EXPECT_TRUE(rig.link.taken().empty());
    EXPECT_FALSE(rig.model.sendNeighbourList());
}

// After a yes, only modes 01 and 10 send the pending search; 02, 14 and 05 send nothing and do not
// ask again.
TEST(GsmStatusModelTest, WithTheListPendingOnlyCommissioningAndSearchModesStartIt) {
    const struct {
        const char* mode;
        bool searches;
    } cases[] = {{"01", true}, {"10", true}, {"02", false}, {"14", false}, {"05", false}};
    for (const auto& c : cases) {
        GsmRig rig;
        rig.model.start(true);
        rig.answer("83 02 22 00 05");
        rig.model.answerLeaveMeasurementMode(true);
        rig.link.taken();
        rig.answer(std::string("83 02 22 00 ") + c.mode);
        EXPECT_EQ(rig.link.taken().size(), c.searches ? 1u : 0u) << c.mode;
        EXPECT_EQ(rig.view.questions, 1) << c.mode;
    }
}

// A nonzero status byte, another object byte, a wrong first byte, a missing mode byte, a BER
// answer and a two-byte message all pass without effect.
TEST(GsmStatusModelTest, AnswersWithAStatusOrOfOtherObjectsAreIgnored) {
    GsmRig rig;
    rig.model.start(true);
    rig.link.taken();
    for (const char* hex : {"83 02 22 01 01", "83 00 22 00 01", "84 02 22 00 01", "83 02 22 00",
                            "83 0E 15 00 0E", "83 02"})
        rig.answer(hex);
    EXPECT_TRUE(rig.link.taken().empty());
    EXPECT_EQ(rig.view.questions, 0);
}

// With flags 0x01 the BSIC keeps only its low byte, so 0x0105 becomes 5, and 0xFE becomes 0xFFFE,
// the not-decoded mark. RSSI -125 is raised to -120 and shown as dashes. Rows past the result stay
// empty, and without the measuring flag no extremes are kept.
TEST(GsmStatusModelTest, SearchResultFillsTheRows) {
    GsmRig rig;
    rig.found({{0x0105, 20, -60}, {0x00FE, 30, -125}, {7, 40, -39}}, 0x01);
    EXPECT_EQ(rig.model.row(0).bsic, 5) << "the low byte";
    EXPECT_EQ(rig.model.row(1).bsic, 0xFFFE) << "254 is not decoded";
    EXPECT_EQ(rig.model.row(1).rssi, -120) << "raised to the floor";
    EXPECT_EQ(rig.model.cellText(1, Column::Rssi), "---- dBm");
    EXPECT_EQ(rig.model.row(2).bcch, 40);
    EXPECT_TRUE(rig.model.row(3).empty());
    EXPECT_FALSE(rig.model.measuring());
    EXPECT_EQ(rig.model.phase(), GSMStatusModel::Phase::Scanning);
    EXPECT_EQ(rig.model.row(0).rssiMin, 255) << "extremes only while measuring";
}

// Flags 0x00 keep the full 0x0105 word, and the phase is still Measuring.
TEST(GsmStatusModelTest, SearchResultWithoutFlagsKeepsTheWholeBsicWord) {
    GsmRig rig;
    rig.found({{0x0105, 20, -60}}, 0x00);
    EXPECT_EQ(rig.model.row(0).bsic, 0x0105);
    EXPECT_EQ(rig.model.phase(), GSMStatusModel::Phase::Measuring);
}

// History is kept per channel in arrival order, -60, -72, -65 for channel 20; a channel never seen
// has no history.
TEST(GsmStatusModelTest, RssiExtremesFollowTheResultsWhileMeasuring) {
    GsmRig rig;
    rig.found({{5, 20, -60}});
    EXPECT_TRUE(rig.model.measuring());
    rig.answer(searchResult(2, 0x03, {{5, 20, -72}}));
    rig.answer(searchResult(2, 0x03, {{5, 20, -65}}));
    EXPECT_EQ(rig.model.row(0).rssiMin, -72);
    EXPECT_EQ(rig.model.row(0).rssiMax, -60);
    EXPECT_EQ(rig.model.cellText(0, Column::RssiRange), "-72 / -60 dBm");
    const std::vector<std::int16_t> history{-60, -72, -65};
    const auto seen = rig.model.rssiHistory(20);
    EXPECT_EQ(std::vector<std::int16_t>(seen.begin(), seen.end()), history);
    EXPECT_TRUE(rig.model.rssiHistory(21).empty());
}

// Samples cycle through 50 values, so sample i is -100 + i % 50. The last one, i = 299, is -51,
// and the oldest kept must read -90 once the history is full.
TEST(GsmStatusModelTest, RssiHistoryKeepsTheLatestSamples) {
    GsmRig rig;
    rig.startSearching();
    for (int i = 0; i < 300; ++i)
        rig.answer(searchResult(2, 0x01, {{5, 20, static_cast<std::int16_t>(-100 + i % 50)}}));
    const auto seen = rig.model.rssiHistory(20);
    ASSERT_EQ(seen.size(), GSMStatusModel::kHistoryLength);
    EXPECT_EQ(seen.back(), -100 + 299 % 50);
    EXPECT_EQ(seen.front(), -100 + 60 % 50);
}

// refresh() starts a new search, resetting the minimum to 255 and emptying the history.
TEST(GsmStatusModelTest, ANewSearchForgetsExtremesAndHistory) {
    GsmRig rig;
    rig.found({{5, 20, -60}});
    rig.model.refresh();
    EXPECT_EQ(rig.model.row(0).rssiMin, 255);
    EXPECT_TRUE(rig.model.rssiHistory(20).empty());
}

// Cell one is 00 05, 00 14, FF C4: BSIC 5, channel 20, RSSI -60. The second cell stops after its
// channel 00 1E.
TEST(GsmStatusModelTest, TruncatedSearchResultReadsOnlyWholeCells) {
    GsmRig rig;
    rig.startSearching();
    // The second cell lacks its RSSI: it is not taken.
    rig.answer("83 02 15 02 03 00 00 00 05 00 14 FF C4 00 06 00 1E");
    EXPECT_EQ(rig.model.row(0).bcch, 20);
    EXPECT_TRUE(rig.model.row(1).empty());
    // No flags byte at all: nothing changes.
    rig.answer("83 02 15 02");
    EXPECT_EQ(rig.model.row(0).bcch, 20);
}

// Each 1500 ms tick adds a dot: one at start, two after 1500 ms, four after 4500 ms. The fourth
// tick, at 6000 ms, sends the search poll and resets the tick count. A result with status 0 ends
// the timer and shows Ready while keeping its rows.
TEST(GsmStatusModelTest, ProgressTimerRunsFromRunningToFinished) {
    GsmRig rig;
    rig.found({{5, 20, -60}}, 0x01);
    EXPECT_TRUE(rig.model.progressRunning());
    EXPECT_EQ(rig.model.statusText(), "Scanning.");
    rig.loop.advance(1500ms);
    EXPECT_EQ(rig.model.statusText(), "Scanning..");
    rig.loop.advance(3000ms);
    EXPECT_EQ(rig.model.statusText(), "Scanning....");
    EXPECT_TRUE(rig.link.taken().empty());
    rig.loop.advance(1500ms);
    EXPECT_EQ(rig.link.taken(), Strings{kSearchPoll}) << "every fourth tick";
    EXPECT_EQ(rig.model.ticks(), 0);

    rig.answer(searchResult(0, 0x01, {{5, 20, -61}}));
    EXPECT_FALSE(rig.model.progressRunning());
    EXPECT_EQ(rig.model.statusText(), "Ready");
    EXPECT_EQ(rig.model.row(0).rssi, -61) << "a finished search keeps what it found";
    rig.loop.advance(10s);
    EXPECT_TRUE(rig.link.taken().empty());
}

// At the 6000 ms poll, a measuring model follows the search poll with the report request.
TEST(GsmStatusModelTest, PollWhileMeasuringAlsoAsksForTheReport) {
    GsmRig rig;
    rig.found({{5, 20, -60}});
    EXPECT_EQ(rig.model.statusText(), "Measuring.");
    rig.loop.advance(6000ms);
    EXPECT_EQ(rig.link.taken(), (Strings{kSearchPoll, kReportRequest}));
}

// A poll at link level 0 sends nothing and clears the rows.
TEST(GsmStatusModelTest, PollOutsideCommissioningModeClears) {
    GsmRig rig;
    rig.found({{5, 20, -60}});
    rig.link.level = 0;
    rig.loop.advance(6000ms);
    EXPECT_TRUE(rig.link.taken().empty());
    EXPECT_TRUE(rig.model.row(0).empty());
    EXPECT_FALSE(rig.model.measuring());
}

// hide() stops the timer. searchCommand() restarts with the mode query, but once a search runs a
// second command sends nothing, and stop() unregisters, halts the timer and clears the rows.
TEST(GsmStatusModelTest, HidingAndStoppingEndTheProgressTimer) {
    GsmRig rig;
    rig.found({{5, 20, -60}});
    rig.model.hide();
    EXPECT_FALSE(rig.model.progressRunning());
    rig.loop.advance(10s);
    EXPECT_TRUE(rig.link.taken().empty());

    rig.model.searchCommand();
    EXPECT_EQ(rig.link.taken(), Strings{kModeQuery});
    rig.answer(searchResult(2, 0x03, {{5, 20, -60}}));
    rig.model.searchCommand();
    EXPECT_TRUE(rig.link.taken().empty()) << "no new search while one runs";

    rig.model.stop();
    EXPECT_FALSE(rig.link.registered(rig.model.id()));
    EXPECT_FALSE(rig.model.progressRunning());
    EXPECT_TRUE(rig.model.row(0).empty());
}

TEST(GsmStatusModelTest, FailureOfOwnRequestClearsUnlessMeasuringBer) {
    GsmRig rig;
    rig.found({{5, 20, -60}});
    rig.failure(0x830114);  // the GPS status request
    EXPECT_FALSE(rig.model.row(0).empty()) << "not this window's request";
    // 0x830214 matches the first three bytes of the search requests, so this failure is the
    // window's own and clears the rows.
    rig.failure(0x830214);
    EXPECT_TRUE(rig.model.row(0).empty());
    EXPECT_FALSE(rig.model.measuring());
}

// A measurement report, with the rows found: 5/20 reference, then 6/30, 7/40, 8/50.
struct ReportTest : ::testing::Test {
    // Row 0 (5/20) is the reference cell, and report entries are matched against rows 1 to 3 in
    // order.
    void SetUp() override { rig.found({{5, 20, -60}, {6, 30, -70}, {7, 40, -80}, {8, 50, -85}}); }
    GsmRig rig;
};

// Drift is the raw value times 0.0149896229, rounded through float. Entries add the reference raw
// value: row 1 is 10 + 100 = 110; row 2 is -240 + 100 = -140, or -2.1 m/s, coloured Bad; row 3 is
// 0 + 100 = 100, or 1.5 m/s. Row 4 has no entry and stays 255.
TEST_F(ReportTest, ReferenceAndMatchingEntriesGetDrift) {
    rig.answer(measurementReport(true, 100, {{6, 30, 10}, {7, 40, -240}, {8, 50, 0}}));
    EXPECT_EQ(rig.model.referenceDriftRaw(), 100);
    EXPECT_EQ(rig.model.row(0).drift, static_cast<double>(static_cast<float>(100 * 0.0149896229)));
    EXPECT_EQ(rig.model.row(1).drift, static_cast<double>(static_cast<float>(110 * 0.0149896229)));
    EXPECT_EQ(rig.model.cellText(2, Column::Drift), "-2.1 m/s");
    EXPECT_EQ(rig.model.textColour(2, Column::Drift), Colour::Bad);
    EXPECT_EQ(*rig.model.bar(2, Column::DriftBar)->percent, 52);
    EXPECT_EQ(rig.model.cellText(3, Column::Drift), "1.5 m/s");
    EXPECT_EQ(rig.model.row(4).drift, 255.0);
}

// Without a valid reference, row 0 gets no drift and entries use their raw values alone.
TEST_F(ReportTest, EntryThatDoesNotMatchItsRowIsComparedWithTheNextRow) {
    // Row 1 (6/30) has no entry: the first entry belongs to row 2.
    rig.answer(measurementReport(false, 0, {{7, 40, 50}, {8, 50, 60}}));
    EXPECT_EQ(rig.model.row(0).drift, 255.0) << "no valid reference";
    EXPECT_EQ(rig.model.row(1).drift, 255.0);
    EXPECT_EQ(rig.model.row(2).drift, static_cast<double>(static_cast<float>(50 * 0.0149896229)));
    EXPECT_EQ(rig.model.row(3).drift, static_cast<double>(static_cast<float>(60 * 0.0149896229)));
}

// Entries of 30, 22 and 24 bytes are each stepped over by their own length byte; without a
// reference, raw 10, 20 and 30 read 0.1, 0.3 and 0.4 m/s.
TEST_F(ReportTest, EntriesAreWalkedByTheirOwnLength) {
    rig.answer(measurementReport(false, 0, {{6, 30, 10, 30}, {7, 40, 20, 22}, {8, 50, 30}}));
    EXPECT_EQ(rig.model.cellText(1, Column::Drift), "0.1 m/s");
    EXPECT_EQ(rig.model.cellText(2, Column::Drift), "0.3 m/s");
    EXPECT_EQ(rig.model.cellText(3, Column::Drift), "0.4 m/s");
}

// Reference raws 10, -20, 40 and 0 give a range of -20 to 40, about -0.30 to 0.60 m/s. Row 1's
// entry of 0 plus the reference follows the same values, and the last report shows 0.0.
TEST_F(ReportTest, DriftExtremesGrowOverReports) {
    for (int drift : {10, -20, 40, 0})
        rig.answer(measurementReport(true, static_cast<std::int16_t>(drift), {{6, 30, 0}}));
    EXPECT_EQ(rig.model.cellText(0, Column::DriftRange), "-0.3 / 0.6 m/s");
    EXPECT_EQ(rig.model.cellText(1, Column::DriftRange), "-0.3 / 0.6 m/s");
    EXPECT_EQ(rig.model.cellText(0, Column::Drift), "0.0 m/s");
}

TEST_F(ReportTest, EntriesBeyondTheCountOrTheMessageAreNotRead) {
    std::string hex = measurementReport(false, 0, {{6, 30, 10}, {7, 40, 20}});
    // A count of 1: the second entry is not one.
    hex.replace(31 * 3, 2, "01");
    rig.answer(hex);
    EXPECT_NE(rig.model.row(1).drift, 255.0);
    EXPECT_EQ(rig.model.row(2).drift, 255.0);
    // A count of 0: no entry at all, however much follows.
    hex.replace(31 * 3, 2, "00");
    rig.answer(hex);
    // A report with no entries also returns row 1 to 255, so each report replaces the drifts of
    // the previous one.
    EXPECT_EQ(rig.model.row(1).drift, 255.0);
    // The second entry cut short before its drift.
    const std::string cut = measurementReport(false, 0, {{6, 30, 10}, {7, 40, 20}});
    // Dropping the last five bytes cuts off the second entry's drift at entry offsets 20 and 21.
    rig.answer(cut.substr(0, cut.size() - 3 * 5));
    EXPECT_NE(rig.model.row(1).drift, 255.0);
    EXPECT_EQ(rig.model.row(2).drift, 255.0);
    // Too short to hold the count: ignored, the drifts stay.
    rig.answer("83 02 04 00 00 00 1B");
    EXPECT_NE(rig.model.row(1).drift, 255.0);
}

// Row 4 is empty. A BSIC pairs with the channel at the same position, and a channel with no BSIC
// matches on the channel alone: in the second case row 1 (6/30) fails its BSIC 9, while row 2
// (7/40) has no BSIC to check. With channel 20 listed twice, only its first BSIC, 8, counts, so
// row 3 (8/20) is marked and row 0 (5/20) is not.
TEST(GsmStatusModelTest, NeighbourMarks) {
    GsmRig rig;
    rig.found({{5, 20, -60}, {6, 30, -70}, {7, 40, -80}, {8, 20, -80}});
    const struct {
        const char* name;
        NeighbourList list;
        std::array<bool, 5> marked;
    } cases[] = {
        {"channels only", {{30, 40}, {}}, {false, true, true, false, false}},
        {"bsics by position", {{20, 30, 40}, {5, 9}}, {true, false, true, false, false}},
        {"first position decides", {{20, 20}, {8, 5}}, {false, false, false, true, false}},
        {"an empty row is never marked", {{0xFFFF}, {}}, {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        rig.model.setNeighbourList(c.list);
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(rig.model.isMarked(row), c.marked[static_cast<std::size_t>(row)])
                << c.name << " row " << row;
    }
}

// Pairs alternate channel and BSIC, so a trailing 30 becomes a channel without a BSIC; twenty
// pairs are cut to kMaxNeighbours of each.
TEST(GsmStatusModelTest, WorkOrderNeighboursAreSplitIntoChannelsAndBsics) {
    GsmRig rig;
    const std::vector<std::uint16_t> pairs{10, 5, 20, 7, 30};
    rig.model.setWorkOrderNeighbours(pairs);
    EXPECT_EQ(rig.model.neighbours(), (NeighbourList{{10, 20, 30}, {5, 7}}));
    std::vector<std::uint16_t> many;
    for (std::uint16_t c = 1; c <= 20; ++c)
        many.insert(many.end(), {c, 1});
    rig.model.setWorkOrderNeighbours(many);
    EXPECT_EQ(rig.model.neighbours().channels.size(), kMaxNeighbours);
    EXPECT_EQ(rig.model.neighbours().bsics.size(), kMaxNeighbours);
}

// A true work-order flag maps to band 4 and false to band 3, the numbers SelectBandModel uses for
// the American bands and for both European bands.
TEST(GsmStatusModelTest, WorkOrderBand) {
    GsmRig rig;
    rig.model.setWorkOrderBand(true);
    EXPECT_EQ(rig.model.band(), 4);
    rig.model.setWorkOrderBand(false);
    EXPECT_EQ(rig.model.band(), 3);
}

// While the model is only scanning, the row's channel 20 is still selected even though the item is
// disabled. Once measuring, the item is enabled with the channel in its text. Clicking outside any
// row gives an enabled empty item and clears the selection to 0xFFFF, and the empty row 5 disables
// it.
TEST(GsmStatusModelTest, ContextMenuOffersBerOnlyWhileMeasuring) {
    GsmRig rig;
    rig.found({{5, 20, -60}}, 0x01);
    auto item = rig.model.contextMenu(0);
    EXPECT_FALSE(item.enabled);
    EXPECT_EQ(rig.model.selectedChannel(), 20);

    rig.answer(searchResult(2, 0x03, {{5, 20, -60}}));
    item = rig.model.contextMenu(0);
    EXPECT_TRUE(item.enabled);
    EXPECT_EQ(item.text, "BER Measurement for Channel 20...");
    item = rig.model.contextMenu(std::nullopt);
    EXPECT_TRUE(item.enabled);
    EXPECT_EQ(item.text, "");
    EXPECT_EQ(rig.model.selectedChannel(), 0xFFFF);
    item = rig.model.contextMenu(5);
    EXPECT_FALSE(item.enabled) << "a row without a channel";
}

}  // namespace
}  // namespace orvento::monitor::test
