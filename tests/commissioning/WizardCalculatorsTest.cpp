/*
 * Drives the wizard's delay-calculator buttons against scripted calculators and checks what each
 * call receives and what the wizard keeps. Leaving the BTS page fills entry 0 of the target
 * latitude and longitude tables; leaving the neighbour page fills entries 1 to 15. A button loads
 * its library, fills a calculation block from the targets and calls the calculator. The result is
 * kept only when the answer is 1. The blocks stay in the wizard between calls, so what one call
 * writes is what the next one receives.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "WizardRig.h"
#include "commissioning/CommissionWiz.h"
#include "commissioning/DelayCalculator.h"

namespace orvento::commissioning::test {
namespace {

// Calculators that keep each block as it was passed in, answer as scripted and write the scripted
// result into the block.
struct FakeCalculators final : DelayCalculators {
    // Records every load and reports the library as unavailable, with a file, a folder and a
    // reason, when it is in missing.
    std::optional<CalculatorUnavailable> load(CalculatorLibrary library) override {
        loads.push_back(library);
        if (missing.contains(library))
            return CalculatorUnavailable{"liborvento-test.so", "/opt/test/lib", "file not found"};
        return std::nullopt;
    }
    int showCalculator(CalcParam& param) override {
        // The whole GSM block is recorded as passed, so flags set only during the call can be
        // checked; the other calculators record just their delay.
        gsmCalls.push_back(param);
        param.result = result;
        return answer;
    }
    int fclkDelayCalculator(CalcFCLKParam& param) override {
        clockCalls.push_back(param.delay);
        param.delay = result;
        return answer;
    }
    int showGpsCalculator(CalcGPSParam& param) override {
        gpsCalls.push_back(param.delay);
        param.delay = result;
        return answer;
    }

    // 1 is the answer the wizard accepts; 0, 2 and -1 are shown below to count as refusals.
    int answer = 1;
    std::int32_t result = 0;
    std::set<CalculatorLibrary> missing;
    std::vector<CalculatorLibrary> loads;
    std::vector<CalcParam> gsmCalls;
    std::vector<std::int32_t> clockCalls;
    std::vector<std::int32_t> gpsCalls;
};

struct CalcRig {
    // rig is given the address of calculators. Declaring calculators first keeps it alive for as
    // long as rig.
    CalcRig() : rig(WizardForm::Full, link::LinkLevel::LocalCommissioning, &calculators) {}

    // Leaves the BTS page with the reference antenna at the position given.
    void leaveBtsPage(double latitude, double longitude) {
        // storeBts returns a failure result, so an empty one means the page was left and target
        // entry 0 was filled.
        ASSERT_FALSE(wizard().storeBts({latitude, longitude, "100", "0"}));
    }
    // Leaves the neighbour page with row k at latitude 10 + k, longitude -20 - k.
    void leaveNeighbourPage() {
        std::array<NeighbourEntry, kNeighbourRows> rows{};
        // Row k gets CI 100 + k, so all CIs are distinct and the duplicate check passes. Row 7,
        // for example, lies at 17, -27.
        for (int k = 1; k <= static_cast<int>(kNeighbourRows); ++k)
            rows[static_cast<std::size_t>(k - 1)] = {10.0 + k, -20.0 - k, "50",
                                                     std::to_string(100 + k)};
        ASSERT_FALSE(wizard().storeNeighbours(rows));
    }
    CCommissionWiz& wizard() { return *rig.wizard; }

    FakeCalculators calculators;
    WizardRig rig;
};

template <typename T>
T readAt(const CalcParam& param, std::size_t offset) {
    // Copies the block into bytes and reads a T at a byte offset, without casting the block's
    // address.
    unsigned char bytes[sizeof(CalcParam)];
    std::memcpy(bytes, &param, sizeof bytes);
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// --- The block layout the libraries rely on

TEST(CalcParamLayout, FieldsTheWizardUsesSitAtTheirOffsets) {
    // The block goes to the libraries as it is, so its size is fixed at 56 bytes: referenceBts at
    // 0, longitude at 24, latitude at 32, result at 48 and neighbour at 52. The values are exact
    // in binary, so byte copies compare equal.
    CalcParam p;
    p.referenceBts = 1;
    p.longitude = 24.9375;
    p.latitude = 60.171875;
    p.result = -1234;
    p.neighbour = 15;
    EXPECT_EQ(sizeof(CalcParam), 56u);
    EXPECT_EQ(readAt<std::int32_t>(p, 0), 1);
    EXPECT_EQ(readAt<double>(p, 24), 24.9375);
    EXPECT_EQ(readAt<double>(p, 32), 60.171875);
    EXPECT_EQ(readAt<std::int32_t>(p, 48), -1234);
    EXPECT_EQ(readAt<std::int32_t>(p, 52), 15);
}

// --- Target tables

TEST(CalcTargets, BtsPageFillsEntryZeroAndNeighbourPageTheRest) {
    CalcRig r;
    r.leaveBtsPage(60.25, 24.5);
    EXPECT_EQ(r.wizard().targetLatitudes()[0], 60.25);
    EXPECT_EQ(r.wizard().targetLongitudes()[0], 24.5);
    EXPECT_EQ(r.wizard().targetLatitudes()[1], 0.0);

    r.leaveNeighbourPage();
    for (int k = 1; k <= static_cast<int>(kNeighbourRows); ++k) {
        const auto at = static_cast<std::size_t>(k);
        EXPECT_EQ(r.wizard().targetLatitudes()[at], 10.0 + k) << "row " << k;
        EXPECT_EQ(r.wizard().targetLongitudes()[at], -20.0 - k) << "row " << k;
    }
    EXPECT_EQ(r.wizard().targetLatitudes()[0], 60.25);
}

TEST(CalcTargets, PageThatFailsItsCheckLeavesTheTablesAlone) {
    CalcRig r;
    r.leaveBtsPage(60.25, 24.5);
    // A failing page returns a result and leaves its table entries alone. Row 4's CI of 70000 is
    // above the CI limit of 65535.
    EXPECT_TRUE(r.wizard().storeBts({1.0, 2.0, "not a number", "0"}));
    EXPECT_EQ(r.wizard().targetLatitudes()[0], 60.25);

    std::array<NeighbourEntry, kNeighbourRows> rows{};
    for (auto& row : rows)
        row = {5.0, 6.0, "0", "0"};
    rows[3].ci = "70000";
    EXPECT_TRUE(r.wizard().storeNeighbours(rows));
    EXPECT_EQ(r.wizard().targetLatitudes()[1], 0.0);
}

TEST(CalcTargets, TablesAndBlocksOutliveAReset) {
    CalcRig r;
    r.leaveBtsPage(60.25, 24.5);
    r.calculators.result = 321;
    ASSERT_TRUE(r.wizard().calcGpsAntennaDelay());
    // Reset keeps both the target tables and the GPS block's last delay.
    r.wizard().Reset();
    EXPECT_EQ(r.wizard().targetLatitudes()[0], 60.25);
    EXPECT_EQ(r.wizard().gpsCalcParam().delay, 321);
}

// --- GSM antenna delay (reference BTS)

TEST(GsmAntennaDelayCalc, CallsForTheReferenceBtsAndTakesAnAcceptedResult) {
    CalcRig r;
    r.leaveBtsPage(60.25, 24.5);
    r.calculators.result = -4321;
    ASSERT_TRUE(r.wizard().calcGsmAntennaDelay());
    ASSERT_EQ(r.calculators.gsmCalls.size(), 1u);
    const CalcParam& passed = r.calculators.gsmCalls[0];
    // The reference flag is set only for the call: the calculator saw 1, and the wizard's block
    // holds 0 afterwards.
    EXPECT_EQ(passed.referenceBts, 1);
    EXPECT_EQ(passed.latitude, 60.25);
    EXPECT_EQ(passed.longitude, 24.5);
    EXPECT_EQ(r.wizard().gsmCalcParam().referenceBts, 0);
    EXPECT_EQ(r.wizard().rf().gsmAntennaDelay, -4321);
    EXPECT_EQ(r.calculators.loads, std::vector{CalculatorLibrary::Gsm});
}

TEST(GsmAntennaDelayCalc, AnythingButOneChangesNoValueAndStillClearsTheFlag) {
    for (const int answer : {0, 2, -1}) {
        CalcRig r;
        // The preset 77 survives every refusal, and the reference flag is still cleared.
        r.wizard().rf().gsmAntennaDelay = 77;
        r.calculators.answer = answer;
        r.calculators.result = 999;
        EXPECT_FALSE(r.wizard().calcGsmAntennaDelay()) << "answer " << answer;
        ASSERT_EQ(r.calculators.gsmCalls.size(), 1u);
        EXPECT_EQ(r.calculators.gsmCalls[0].referenceBts, 1);
        EXPECT_EQ(r.wizard().gsmCalcParam().referenceBts, 0) << "answer " << answer;
        EXPECT_EQ(r.wizard().rf().gsmAntennaDelay, 77) << "answer " << answer;
    }
}

// --- RTD rows

TEST(RtdDelayCalc, RowCallsForItsNeighbourAndTakesTheResultIntoThatRowOnly) {
    CalcRig r;
    r.leaveBtsPage(60.25, 24.5);
    r.leaveNeighbourPage();
    r.calculators.result = 250;
    // Row 7 passes neighbour 7 with target entry 7. The result lands only in rows[6], since rows
    // are indexed from row 1 at 0.
    ASSERT_TRUE(r.wizard().calcRtdDelay(7));
    ASSERT_EQ(r.calculators.gsmCalls.size(), 1u);
    const CalcParam& passed = r.calculators.gsmCalls[0];
    EXPECT_EQ(passed.referenceBts, 0);
    EXPECT_EQ(passed.neighbour, 7);
    EXPECT_EQ(passed.latitude, 17.0);
    EXPECT_EQ(passed.longitude, -27.0);
    for (std::size_t k = 1; k <= kNeighbourRows; ++k)
        EXPECT_EQ(r.wizard().rtd().rows[k - 1].delay, k == 7 ? 250 : 0) << "row " << k;
}

TEST(RtdDelayCalc, NeighbourNumberStaysAfterTheCallEvenForTheReferenceBts) {
    CalcRig r;
    r.leaveNeighbourPage();
    r.calculators.answer = 0;
    EXPECT_FALSE(r.wizard().calcRtdDelay(15));
    // The neighbour field is not cleared after the call, so the next GSM antenna call still
    // carries 15.
    EXPECT_EQ(r.wizard().gsmCalcParam().neighbour, 15);
    EXPECT_EQ(r.wizard().rtd().rows[14].delay, 0);
    r.calculators.answer = 1;
    ASSERT_TRUE(r.wizard().calcGsmAntennaDelay());
    EXPECT_EQ(r.calculators.gsmCalls.back().neighbour, 15);
}

TEST(RtdDelayCalc, RowOutsideOneToFifteenCallsNothing) {
    for (const int row : {0, 16, -1}) {
        CalcRig r;
        // Rows 0, 16 and -1 return false before any calculator is called or any message is shown.
        EXPECT_FALSE(r.wizard().calcRtdDelay(row)) << "row " << row;
        EXPECT_TRUE(r.calculators.gsmCalls.empty()) << "row " << row;
        EXPECT_TRUE(r.rig.prompt.shown.empty()) << "row " << row;
    }
}

// --- GPS antenna and frame clock delays

TEST(GpsAntennaDelayCalc, PreviousResultIsPassedIntoTheNextCall) {
    CalcRig r;
    r.calculators.result = 410;
    ASSERT_TRUE(r.wizard().calcGpsAntennaDelay());
    EXPECT_EQ(r.wizard().rf().gpsAntennaDelay, 410);
    r.calculators.result = 500;
    r.calculators.answer = 0;
    EXPECT_FALSE(r.wizard().calcGpsAntennaDelay());
    EXPECT_EQ(r.wizard().rf().gpsAntennaDelay, 410);
    // The first call received 0 and the second the accepted 410; the refused 500 was not stored.
    // The library is loaded on each press.
    EXPECT_EQ(r.calculators.gpsCalls, (std::vector<std::int32_t>{0, 410}));
    EXPECT_EQ(r.calculators.loads, std::vector(2, CalculatorLibrary::ClockGps));
}

TEST(FrameClockDelayCalc, EachButtonFillsItsOwnFieldFromTheSharedBlock) {
    CalcRig r;
    r.calculators.result = 120;
    ASSERT_TRUE(r.wizard().calcFrameClockDelay());
    r.calculators.result = 340;
    ASSERT_TRUE(r.wizard().calcExtFrameClockDelay());
    EXPECT_EQ(r.wizard().rf().frameClockDelay, 120);
    EXPECT_EQ(r.wizard().rf().extFrameClockDelay, 340);
    // Both frame clock buttons share one block, so the external button's call received 120, the
    // other button's result.
    EXPECT_EQ(r.calculators.clockCalls, (std::vector<std::int32_t>{0, 120}));

    r.calculators.answer = 0;
    r.calculators.result = 9;
    EXPECT_FALSE(r.wizard().calcFrameClockDelay());
    EXPECT_FALSE(r.wizard().calcExtFrameClockDelay());
    EXPECT_EQ(r.wizard().rf().frameClockDelay, 120);
    EXPECT_EQ(r.wizard().rf().extFrameClockDelay, 340);
}

// --- A calculator that cannot be used

TEST(MissingCalculator, UserIsToldWhatIsMissingWhereItWasLookedForAndNothingIsCalled) {
    struct Case {
        const char* name;
        CalculatorLibrary missing;
        bool (*press)(CCommissionWiz&);
    };
    const Case cases[] = {
        {"gps", CalculatorLibrary::ClockGps,
         [](CCommissionWiz& w) { return w.calcGpsAntennaDelay(); }},
        {"gsm", CalculatorLibrary::Gsm, [](CCommissionWiz& w) { return w.calcGsmAntennaDelay(); }},
        {"clock", CalculatorLibrary::ClockGps,
         [](CCommissionWiz& w) { return w.calcFrameClockDelay(); }},
        {"ext clock", CalculatorLibrary::ClockGps,
         [](CCommissionWiz& w) { return w.calcExtFrameClockDelay(); }},
        {"rtd", CalculatorLibrary::Gsm, [](CCommissionWiz& w) { return w.calcRtdDelay(3); }},
    };
    // For every button, exactly one message names the file, the folder and the reason. No
    // calculator runs and no value changes.
    for (const Case& c : cases) {
        CalcRig r;
        r.calculators.missing = {c.missing};
        EXPECT_FALSE(c.press(r.wizard())) << c.name;
        EXPECT_TRUE(r.calculators.gsmCalls.empty() && r.calculators.clockCalls.empty() &&
                    r.calculators.gpsCalls.empty())
            << c.name;
        ASSERT_EQ(r.rig.prompt.shown.size(), 1u) << c.name;
        const std::string& text = r.rig.prompt.shown[0];
        EXPECT_NE(text.find("liborvento-test.so"), std::string::npos) << text;
        EXPECT_NE(text.find("/opt/test/lib"), std::string::npos) << text;
        EXPECT_NE(text.find("file not found"), std::string::npos) << text;
        EXPECT_EQ(r.wizard().gsmCalcParam().referenceBts, 0) << c.name;
        EXPECT_EQ(r.wizard().rf().gpsAntennaDelay, 0) << c.name;
    }
}

TEST(MissingCalculator, WizardWithoutCalculatorsSaysSo) {
    // Without calculators, each press shows a message and returns false; the first message is the
    // not-available text.
    WizardRig rig(WizardForm::Full);
    EXPECT_FALSE(rig.wizard->calcGsmAntennaDelay());
    EXPECT_FALSE(rig.wizard->calcRtdDelay(1));
    ASSERT_EQ(rig.prompt.shown.size(), 2u);
    EXPECT_EQ(rig.prompt.shown[0], rig.strings.text(core::strings::kCalculatorsNotAvailable));
}

}  // namespace
}  // namespace orvento::commissioning::test
