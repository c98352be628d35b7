/*
 * Runs the GSM status model and the BER model against a simulated unit instead of recorded bytes.
 * SimLink hands each request to the unit model at once and posts every answer, one copy per
 * registered window, to the test loop, so answers arrive only when the loop runs. The tests cover
 * the whole search-then-measure flow, neighbour-list narrowing, the question before stopping a
 * unit in another measurement mode, and BER from start to close.
 */
#include <gtest/gtest.h>

#include "GsmRig.h"
#include "UnitModel.h"

namespace orvento::monitor::test {
namespace {

using namespace std::chrono_literals;

// The models against the simulated unit: every request goes to the unit model at once, and its
// answers reach every registered window as the handler would post them.
struct SimLink final : ViewLink {
    explicit SimLink(core::TestLoop& l) : loop(l) {}

    int linkLevel() const override { return 3; }
    // The reply may hold several answers; each window gets its own LmuMessage for each one, since
    // ownership passes into the posted payload.
    void send(std::unique_ptr<core::LmuMessage> request) override {
        const auto reply =
            unit.handle(std::span(request->data(), static_cast<std::size_t>(request->length())));
        for (const sim::Bytes& answer : reply.answers)
            for (core::WindowId window : receivers) {
                auto copy = std::make_unique<core::LmuMessage>();
                copy->appendBytes(answer.data(), static_cast<std::int32_t>(answer.size()));
                loop.post(window,
                          core::Message(core::WM_LMU_RECEIVED, 1, core::Payload(std::move(copy))));
            }
    }
    void addReceiver(core::WindowId window) override { receivers.push_back(window); }
    void removeReceiver(core::WindowId window) override { std::erase(receivers, window); }

    core::TestLoop& loop;
    sim::UnitModel unit;
    std::vector<core::WindowId> receivers;
};

struct GsmSimTest : ::testing::Test {
    GsmSimTest() {
        model.setView(&view);
        // Commissioning mode lets the first mode answer start the search without asking the user.
        link.unit.setMode(link::kModeCommissioning);
    }

    int filledRows() const {
        int n = 0;
        for (const GSMRow& row : model.rows())
            n += row.empty() ? 0 : 1;
        return n;
    }

    core::TestLoop loop;
    SimLink link{loop};
    core::StringTable strings;
    FakeGsmView view;
    GSMStatusModel model{loop, link, strings};
};

// runUntilIdle alone carries the start, mode answer and search request through. The 30 s of ticks
// let the search finish and measurement reports arrive, filling every simulated cell with a BSIC
// and a drift.
TEST_F(GsmSimTest, SearchFindsTheCellsThenMeasuresTheirDrift) {
    model.start(true);
    loop.runUntilIdle();
    EXPECT_EQ(link.unit.mode(), link::kModeChannelSearch);
    EXPECT_EQ(model.row(0).bsic, kBsicNotDecoded) << "just found";
    EXPECT_EQ(model.statusText(), "Scanning.");

    loop.advance(30s);
    EXPECT_EQ(link.unit.mode(), link::kModeMeasuringCells);
    EXPECT_TRUE(model.measuring());
    EXPECT_EQ(filledRows(), static_cast<int>(sim::GsmCells::cells().size()));
    for (int i = 0; i < filledRows(); ++i) {
        EXPECT_TRUE(model.row(i).bsicKnown()) << i;
        EXPECT_NE(model.row(i).drift, kNoValue) << i;
    }
    EXPECT_EQ(model.row(0).bcch, sim::GsmCells::cells()[0].bcch);
    EXPECT_EQ(model.reportRows().size(), sim::GsmCells::cells().size());
}

// With the list set, only three rows fill, and the marks fall on rows 1 and 2 but not on row 0.
TEST_F(GsmSimTest, NeighbourListNarrowsTheSearch) {
    model.setNeighbourList({{70, 512}, {}});
    model.start(true);
    loop.advance(30s);
    EXPECT_EQ(filledRows(), 3);
    EXPECT_TRUE(model.isMarked(1));
    EXPECT_TRUE(model.isMarked(2));
    EXPECT_FALSE(model.isMarked(0));
}

// Mode 0x05 makes the model ask the view, and the unit keeps that mode until the question is
// answered yes.
TEST_F(GsmSimTest, MeasuringUnitIsStoppedOnlyAfterTheQuestion) {
    link.unit.setMode(0x05);
    model.start(true);
    loop.runUntilIdle();
    EXPECT_EQ(view.questions, 1);
    EXPECT_EQ(link.unit.mode(), 0x05);
    model.answerLeaveMeasurementMode(true);
    loop.runUntilIdle();
    EXPECT_EQ(link.unit.mode(), link::kModeChannelSearch);
}

TEST_F(GsmSimTest, BerMeasurementShowsTheUnitsErrorRate) {
    model.start(true);
    loop.advance(30s);
    model.contextMenu(2);
    auto ber = model.openBerMeasurement();
    ASSERT_TRUE(ber);
    // The channel text comes from a found row, so the BER request targets a channel the unit
    // reported.
    ASSERT_TRUE(ber->start(std::to_string(model.row(2).bcch)));
    loop.advance(10s);
    EXPECT_TRUE(link.unit.gsmCells().berRunning());
    EXPECT_EQ(ber->bitsText().size(), 4u) << ber->bitsText();
    // 2 % error bits read as a little over 2 % BER.
    EXPECT_GT(model.row(2).berLow, 1.0);
    EXPECT_LT(model.row(2).berHigh, 3.5);
    EXPECT_EQ(model.statusText().rfind("Measuring BER.", 0), 0u);

    // After close and berClosed, the remaining posted messages must run before the unit's BER
    // state is checked.
    ber->close();
    model.berClosed();
    ber.reset();
    loop.runUntilIdle();
    EXPECT_FALSE(link.unit.gsmCells().berRunning());
    EXPECT_EQ(model.phase(), GSMStatusModel::Phase::Ready);
}

}  // namespace
}  // namespace orvento::monitor::test
