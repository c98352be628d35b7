/*
 * Drives a UnitModel through the cell search requests and checks its answers byte by byte. A
 * search request starts the scan, repeated polls advance it until the unit switches to the
 * measuring-cells mode, and the poll answer then lists the cells found. The fixture puts each unit
 * in commissioning mode first. The tests show that other modes refuse the search and that leaving
 * commissioning mode ends a running one. The helpers send hex requests, return the first answer as
 * hex or bytes, and read big-endian 16-bit fields from it.
 */
#include <gtest/gtest.h>

#include <string>

#include "UnitModel.h"
#include "core/Hex.h"

namespace orvento::sim {
namespace {

// Returns an empty string when the unit gives no answer, so a comparison fails instead of reading
// past an empty list.
std::string ask(UnitModel& unit, std::string_view request) {
    const auto reply = unit.handle(core::parseHex(request).value());
    return reply.answers.empty() ? std::string() : core::toHex(reply.answers.front());
}

// Big-endian: bytes 01 2C at offset `at` give 300. The caller must keep at + 1 inside b.
std::uint16_t u16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// Unlike ask, at(0) throws when the unit gives no answer.
Bytes answerOf(UnitModel& unit, std::string_view request) {
    return unit.handle(core::parseHex(request).value()).answers.at(0);
}

// A unit in commissioning mode.
struct GsmCellsTest : ::testing::Test {
    // Every test starts in commissioning mode, the mode in which a search is accepted.
    GsmCellsTest() { unit.setMode(link::kModeCommissioning); }
    // Polls until the receiver measures; the number of polls it took.
    int pollUntilMeasuring() {
        // Gives up after 19 polls and returns -1, so a search that never reaches measuring fails
        // the caller's check instead of looping forever.
        for (int polls = 1; polls < 20; ++polls) {
            ask(unit, "83 02 14 00 C0");
            if (unit.mode() == link::kModeMeasuringCells) return polls;
        }
        return -1;
    }
    UnitModel unit;
};

// With no search run, the poll reports a finished, empty result, and the report request gets only
// its four-byte answer.
TEST_F(GsmCellsTest, PollWithoutSearchIsFinishedAndEmpty) {
    EXPECT_EQ(ask(unit, "83 02 14 00 C0"), "83 02 15 00 00 00 00 FF FF");
    EXPECT_EQ(ask(unit, "83 02 03 01"), "83 02 04 01");
}

TEST_F(GsmCellsTest, MeasuringUnitRefusesASearchAndMalformedRequestsAreRefused) {
    unit.setMode(0x05);
    EXPECT_EQ(ask(unit, "83 02 14 00 00"), "83 02 F0 14");
    unit.setMode(link::kModeCommissioning);
    // A refused request is answered with the request's first two bytes and then F0. Only the first
    // eight hex characters are compared, so whatever follows F0 does not matter.
    for (const char* bad : {"83 02 14 00 02 00 10", "83 02 14 01 C0", "83 02 14 00 C0 00",
                            "83 0E 14 00 E0 00 10", "83 0E 14 00 77", "83 02 03"})
        EXPECT_EQ(ask(unit, bad).substr(0, 8), "83 " + std::string(bad).substr(3, 2) + " F0")
            << bad;
}

TEST_F(GsmCellsTest, SearchFindsCellsUndecodedFirstThenMeasures) {
    // The search request itself is answered in the poll layout. The first cell's BSIC field holds
    // 254 until a later poll decodes it, while its channel is known at once.
    const Bytes first = answerOf(unit, "83 02 14 00 00");
    EXPECT_EQ(unit.mode(), link::kModeChannelSearch);
    EXPECT_EQ(first[3], 2) << "running";
    EXPECT_EQ(first[4], 0x01) << "scanning";
    EXPECT_EQ(u16(first, 7), 254) << "BSIC not decoded yet";
    EXPECT_EQ(u16(first, 9), GsmCells::cells()[0].bcch);

    const Bytes second = answerOf(unit, "83 02 14 00 C0");
    EXPECT_EQ(u16(second, 7), GsmCells::cells()[0].bsic) << "decoded by the next poll";
    EXPECT_GT(pollUntilMeasuring(), 0);
    const Bytes measuring = answerOf(unit, "83 02 14 00 C0");
    EXPECT_EQ(measuring[4], 0x03);
    // Each cell takes 6 bytes after a 7-byte header and before 2 closing bytes. Three cells, for
    // example, give 7 + 18 + 2 = 27 bytes.
    const std::size_t cells = (measuring.size() - 7 - 2) / 6;
    EXPECT_EQ(cells, GsmCells::cells().size());
}

TEST_F(GsmCellsTest, NeighbourListNarrowsTheNeighbours) {
    ask(unit, "83 02 14 00 02 00 46 02 00");  // channels 70 and 512
    pollUntilMeasuring();
    const Bytes result = answerOf(unit, "83 02 14 00 C0");
    // The reference cell plus the two listed channels gives 7 + 3 * 6 + 2 = 27 bytes. Their
    // channels sit at offsets 9, 15 and 21.
    ASSERT_EQ(result.size(), 7u + 3 * 6 + 2);
    EXPECT_EQ(u16(result, 9), GsmCells::cells()[0].bcch) << "the reference cell always";
    EXPECT_EQ(u16(result, 15), 70);
    EXPECT_EQ(u16(result, 21), 512);
}

TEST_F(GsmCellsTest, MeasurementReportLayout) {
    ask(unit, "83 02 14 00 01 00 55");  // channel 85
    pollUntilMeasuring();
    const Bytes report = answerOf(unit, "83 02 03 01");
    ASSERT_EQ(report.size(), 32u + 24);
    EXPECT_EQ(report[3], 0);
    EXPECT_EQ(report[15], 1);
    EXPECT_EQ(report[31], 1);
    // The entry's offset is derived from byte 6 plus 5 rather than fixed, so the checks below
    // follow wherever that byte places it.
    const std::size_t entry = report[6] + 5u;
    EXPECT_EQ(report[entry + 1], 24);
    EXPECT_EQ(report[entry + 3], 5);
    EXPECT_EQ(u16(report, entry + 4), 85);
    // Read as signed 16-bit, so a negative drift would show as negative rather than as a large
    // number.
    const auto drift = static_cast<std::int16_t>(u16(report, entry + 20));
    EXPECT_NEAR(drift, 45, 3) << "wanders a little from report to report";
}

TEST_F(GsmCellsTest, BerCountsFollowTheErrorRate) {
    UnitOptions options;
    options.berErrorRate = 0.1;
    UnitModel noisy(options);
    noisy.setMode(link::kModeCommissioning);
    // This unit is polled ten times by hand instead of through pollUntilMeasuring, which works
    // only on the fixture's own unit.
    noisy.handle(core::parseHex("83 02 14 00 00").value());
    for (int i = 0; i < 10; ++i)
        noisy.handle(core::parseHex("83 02 14 00 C0").value());
    ASSERT_EQ(noisy.mode(), link::kModeMeasuringCells);

    // The channel in the first request was not found by the search, so the unit refuses to measure
    // its error rate.
    EXPECT_EQ(ask(noisy, "83 0E 14 00 E0 03 E7 00 00").substr(0, 8), "83 0E F0")
        << "a channel the search did not find";
    EXPECT_EQ(ask(noisy, "83 0E 14 00 E0 00 55 00 00"), "83 0E 15 00 01 00 00 00 00 00 00");
    EXPECT_TRUE(noisy.gsmCells().berRunning());
    const Bytes poll = answerOf(noisy, "83 0E 14 00 F0");
    EXPECT_EQ(poll[4], 0x0E);
    const double bits = u16(poll, 7);
    const double errors = u16(poll, 9);
    // One poll counts about kBitsPerPoll bits, and the error share must land within 0.015 of the
    // configured 0.1.
    EXPECT_NEAR(bits, GsmCells::kBitsPerPoll, 100);
    EXPECT_NEAR(errors / bits, 0.1, 0.015);
    // Stopping returns all zeros, and a poll after the stop is also all zeros.
    EXPECT_EQ(ask(noisy, "83 0E 14 00 D0"), "83 0E 15 00 00 00 00 00 00 00 00");
    EXPECT_FALSE(noisy.gsmCells().berRunning());
    EXPECT_EQ(ask(noisy, "83 0E 14 00 F0"), "83 0E 15 00 00 00 00 00 00 00 00");
}

TEST_F(GsmCellsTest, LeavingCommissioningModeEndsTheSearch) {
    // The second request takes the unit out of commissioning mode. The poll that follows answers
    // as if no search had ever run.
    ask(unit, "83 02 14 00 00");
    ask(unit, "83 00 21 01");
    EXPECT_EQ(ask(unit, "83 02 14 00 C0"), "83 02 15 00 00 00 00 FF FF");
}

}  // namespace
}  // namespace orvento::sim
