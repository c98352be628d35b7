// What the simulated unit tells the status views, on a clock the test sets.
#include <gtest/gtest.h>

#include <chrono>

#include "UnitModel.h"
#include "core/Hex.h"
#include "core/LmuMessage.h"
#include "monitor/ConstellationHistory.h"
#include "monitor/GpsPosition.h"

namespace orvento::sim {
namespace {

using namespace std::chrono;

Bytes hex(std::string_view text) {
    return core::parseHex(text).value();
}

// Reads four bytes big-endian from offset at; at() bounds-checks each byte, so a short answer
// cannot be read past its end.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) |
           (std::uint32_t{b.at(at + 2)} << 8) | b.at(at + 3);
}

// A unit whose clock the test moves.
struct ClockedUnit {
    explicit ClockedUnit(SkyOptions sky = {}, int historyDays = 0) {
        MonitorOptions monitor;
        monitor.sky = sky;
        monitor.historyDays = historyDays;
        // The clock reads this->now, so a ClockedUnit must stay where it was built; a copy's model
        // would still read the original's time.
        monitor.clock = [this] { return now; };
        model = std::make_unique<UnitModel>(UnitOptions{.monitor = monitor});
    }
    Bytes ask(std::string_view request) {
        const Bytes m = hex(request);
        const UnitModel::Reply reply = model->handle(m);
        // Only the first answer is returned, or an empty one when the unit sends none.
        return reply.answers.empty() ? Bytes{} : reply.answers.front();
    }
    // 12:30:15 is the time the GPS status must echo at bytes 23 to 25.
    WallClock::time_point now = sys_days{2026y / March / 7} + 12h + 30min + 15s;
    std::unique_ptr<UnitModel> model;
};

TEST(UnitMonitorTest, GpsStatusInBothLayouts) {
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended" : "compact");
        ClockedUnit unit({.extended = extended});
        const Bytes a = unit.ask("83 01 12 00 00");
        // The compact layout ends exactly after the 12 per-channel values at 38 to 49 (38 + 12 =
        // 50); the extended layout is 113 bytes.
        ASSERT_EQ(a.size(), extended ? 113u : 50u);
        EXPECT_EQ(core::toHex(std::span(a).first(4)), "83 01 13 00");
        EXPECT_EQ(a[6] > 48, extended);
        EXPECT_EQ(a[23], 12);
        EXPECT_EQ(a[24], 30);
        EXPECT_EQ(a[25], 15);
        int tracked = 0;
        // A nonzero byte at 26+i marks a tracked satellite in slot i; its value at 38+i must be at
        // most 60.
        for (std::size_t i = 0; i < 12; ++i) {
            if (a[26 + i] == 0) continue;
            ++tracked;
            EXPECT_LE(a[38 + i], 60);
        }
        EXPECT_GE(tracked, 4);
        EXPECT_LE(tracked, 12);
    }
}

TEST(UnitMonitorTest, PositionIsPackedDegreesMinutesSeconds) {
    ClockedUnit unit({.latitude = -60.1723180, .longitude = -24.9375, .altitude = -512});
    const Bytes a = unit.ask("83 01 12 00 00");
    // Worked packing: 60.1723180° gives 60°, 10.339' and 20.345", packed as 60·10^7 + 10·10^5 +
    // 20345 = 601020345; 24.9375° gives 24°, 56' and 15.000", packed as 245615000; the sign goes
    // on the whole value.
    EXPECT_EQ(static_cast<std::int32_t>(u32(a, 9)), -601020345);
    EXPECT_EQ(static_cast<std::int32_t>(u32(a, 13)), -245615000);
    EXPECT_EQ(static_cast<std::int32_t>(u32(a, 17)), -512);
    // The log's position request on the constellation object is answered there.
    const Bytes log = unit.ask("83 12 12 00 00");
    EXPECT_EQ(core::toHex(std::span(log).first(3)), "83 12 13");
    EXPECT_EQ(static_cast<std::int32_t>(u32(log, 9)), -601020345);
}

TEST(UnitMonitorTest, SatellitesMoveWithTheClock) {
    ClockedUnit unit;
    const Bytes before = unit.ask("83 01 12 00 00");
    unit.now += minutes(20);
    const Bytes after = unit.ask("83 01 12 00 00");
    // After 20 minutes the tail from byte 53 on must differ, so the satellite data follows the
    // clock.
    EXPECT_NE(Bytes(before.begin() + 53, before.end()), Bytes(after.begin() + 53, after.end()));
}

TEST(UnitMonitorTest, InstallationAnswerAndSelfSurveyAfterReset) {
    ClockedUnit unit;
    EXPECT_EQ(core::toHex(unit.ask("84 03 1B")), "84 03 1C 00 04 01 01 01");

    // Receiver mode 2 with a survey of 2 hours: the next restart surveys.
    ASSERT_EQ(unit.model->set(kReceiverModeItem, hex("00 02")), ItemStatus::Ok);
    ASSERT_EQ(unit.model->set(kSurveyTimeItem, hex("00 02")), ItemStatus::Ok);
    EXPECT_EQ(unit.ask("84 03 1B").size(), 8u);
    unit.model->boot();
    unit.now += seconds(120);
    // 120 seconds after the restart, 78 (120) appears with 1C 20 (7200 seconds, the 2-hour
    // survey), and byte 4 reads 03 instead of 04; once 2 more hours pass the unit gives the short
    // answer again.
    EXPECT_EQ(core::toHex(unit.ask("84 03 1B")),
              "84 03 1C 00 03 01 01 01 00 00 00 00 78 00 00 1C 20");
    unit.now += hours(2);
    EXPECT_EQ(core::toHex(unit.ask("84 03 1B")), "84 03 1C 00 04 01 01 01");
}

TEST(UnitMonitorTest, StatisticsAccumulateAndGiveAQuality) {
    ClockedUnit unit;
    Bytes a = unit.ask("83 13 32 00 00");
    ASSERT_EQ(a.size(), 61u);
    EXPECT_EQ(a[4], 255);  // nothing counted yet
    unit.now += seconds(600);
    a = unit.ask("83 13 32 00 00");
    std::uint32_t sum = 0;
    for (std::size_t n = 0; n < 13; ++n)
        sum += u32(a, 5 + 4 * n);
    EXPECT_EQ(sum, 600u);
    EXPECT_EQ(u32(a, 57), 600u);
    EXPECT_EQ(u32(a, 5), 0u);  // never without satellites
    EXPECT_LE(a[4], 2);
}

TEST(UnitMonitorTest, HistoryRingHoldsPreloadedDaysAndToday) {
    ClockedUnit unit({}, 6);
    unit.now += minutes(10);
    const Bytes a = unit.ask("83 12 30 00 00");
    // 5 header bytes, then 7 days of 56 bytes each: the 6 preloaded days and today.
    ASSERT_EQ(a.size(), 5u + 7 * 56);
    core::LmuMessage m;
    m.appendBytes(a.data(), static_cast<std::int32_t>(a.size()));
    monitor::ConstellationHistory history;
    ASSERT_TRUE(history.parse(m));
    const auto order = history.chronologicalOrder();
    const monitor::ConstellationDay& oldest = history.days()[static_cast<std::size_t>(order[0])];
    const monitor::ConstellationDay& newest = history.days()[static_cast<std::size_t>(order[6])];
    EXPECT_EQ(monitor::logDate(oldest), "01-03-2026");
    EXPECT_EQ(oldest.total(), 86400u);
    EXPECT_EQ(monitor::logDate(newest), "07-03-2026");
    // 12 × 3600 + 40 × 60 + 15 = 45615 seconds.
    EXPECT_EQ(newest.total(), 45615u);  // counted since midnight: 12:40:15
}

// Hosts replace a unit by assignment (a new unit for a new run): the statistics go with it.
TEST(UnitMonitorTest, AssignedUnitKeepsCounting) {
    WallClock::time_point now = sys_days{2026y / March / 7};
    UnitOptions options;
    options.monitor.clock = [&now] { return now; };
    UnitModel unit(options);
    auto replacement = std::make_unique<UnitModel>(options);
    unit = std::move(*replacement);
    // The replacement is destroyed before the clock moves, so 30 counted seconds show that the
    // assigned unit no longer depends on the object it came from.
    replacement.reset();
    now += seconds(30);
    const UnitModel::Reply reply = unit.handle(hex("83 13 32 00 00"));
    ASSERT_EQ(reply.answers.size(), 1u);
    EXPECT_EQ(u32(reply.answers[0], 57), 30u);
}

TEST(UnitMonitorTest, HistoryWithoutPreloadHoldsOnlyToday) {
    ClockedUnit unit;
    const Bytes a = unit.ask("83 12 30 00 00");
    core::LmuMessage m;
    m.appendBytes(a.data(), static_cast<std::int32_t>(a.size()));
    monitor::ConstellationHistory history;
    // With no preloaded days and no time gone by, the answer still parses but holds no counted
    // data.
    ASSERT_TRUE(history.parse(m));
    EXPECT_FALSE(history.hasData());
}

}  // namespace
}  // namespace orvento::sim
