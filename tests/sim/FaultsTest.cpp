/*
 * Tests the fault plan parser, the injector that decides when a parsed fault fires, and the pacer
 * that delays bytes by a line rate. FaultPlan::parse turns a comma-separated list into rules: a
 * kind, then an optional probability after '@', byte match after '/', count after '#' and value
 * after '='. FaultInjector takes a plan, and an optional seed, and answers fire() for a kind and a
 * message. LinePacer is tested on its own: push stamps bytes with their send time, and pop returns
 * only those whose arrival time has passed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "Faults.h"
#include "LinePacer.h"
#include "core/Hex.h"

namespace orvento::sim {
namespace {

using namespace std::chrono_literals;

// Unwraps the parse result, so every literal passed here must be well-formed hex.
Bytes hex(std::string_view text) {
    return core::parseHex(text).value();
}

TEST(FaultPlanTest, ParsesEveryPartOfAFault) {
    std::string error;
    // The list uses each syntax part once: drop-ack with only a probability, withhold with a byte
    // match and a count, status and delay with values, and a bare kind. The rules keep the order
    // of the list.
    const auto plan = FaultPlan::parse(
        "drop-ack@0.25, withhold/84091701003005#1,status=05/8407050020,delay=1200,noise", error);
    ASSERT_TRUE(plan) << error;
    const auto& rules = plan->rules();
    ASSERT_EQ(rules.size(), 5u);
    EXPECT_EQ(rules[0].kind, FaultKind::DropAck);
    EXPECT_DOUBLE_EQ(rules[0].probability, 0.25);
    // Without a '#' count the rule holds -1 rather than a number of firings.
    EXPECT_EQ(rules[0].remaining, -1);
    EXPECT_EQ(rules[1].kind, FaultKind::Withhold);
    EXPECT_EQ(core::toHex(rules[1].match), "84 09 17 01 00 30 05");
    EXPECT_EQ(rules[1].remaining, 1);
    EXPECT_EQ(rules[2].kind, FaultKind::Status);
    EXPECT_EQ(rules[2].value, 0x05u);
    EXPECT_EQ(rules[3].kind, FaultKind::Delay);
    EXPECT_EQ(rules[3].value, 1200u);
    EXPECT_EQ(rules[4].kind, FaultKind::Noise);
    // A rule given no '@' fires with probability 1.0, and text keeps the list entry it was parsed
    // from.
    EXPECT_DOUBLE_EQ(rules[4].probability, 1.0);
    EXPECT_EQ(rules[4].text, "noise");

    const auto defaults = FaultPlan::parse("delay", error);
    ASSERT_TRUE(defaults) << error;
    // A delay with no '=' takes the value 500.
    EXPECT_EQ(defaults->rules()[0].value, 500u);
    // An empty list is a valid, empty plan, not an error.
    EXPECT_TRUE(FaultPlan::parse("", error)->empty());
}

TEST(FaultPlanTest, RefusesWhatItCannotMean) {
    struct Case {
        const char* list;
        const char* inError;
    };
    // Each case pairs a refused list with a fragment its error message must contain, so the test
    // checks why parse failed as well as that it failed.
    const Case cases[] = {
        {"drop-everything", "unknown fault 'drop-everything'"},
        {"drop-ack=3", "takes no value"},
        {"status", "needs =VALUE"},
        {"status=00", "status 00 is a success"},
        {"status=100", "not a valid value"},
        {"delay=abc", "not a valid value"},
        {"delay=60001", "not a valid value"},
        {"corrupt@1.5", "not in 0..1"},
        {"corrupt@", "not in 0..1"},
        {"corrupt@-0.1", "not in 0..1"},
        {"reject/84G", "not a list of hex bytes"},
        {"reject/", "not a list of hex bytes"},
        {"withhold#0", "not a positive number"},
        {"withhold#x", "not a positive number"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(FaultPlan::parse(c.list, error)) << c.list;
        EXPECT_NE(error.find(c.inError), std::string::npos) << c.list << ": " << error;
    }
}

// Every kind listed by faultKinds() must appear by name in help(), so a new kind without help text
// fails here.
TEST(FaultPlanTest, HelpNamesEveryKind) {
    const std::string help = FaultPlan::help();
    for (const FaultKindInfo& k : faultKinds())
        EXPECT_NE(help.find(std::string(k.name)), std::string::npos) << k.name;
}

// The match is compared against the start of the message: 84 09 matches the first message but not
// the second, which differs in its second byte. A count of 2 lets exactly two matching fires
// through before the rule is used up.
TEST(FaultInjectorTest, MatchAndCountDecideWhenAFaultFires) {
    std::string error;
    FaultInjector faults(*FaultPlan::parse("withhold/8409#2", error));
    const Bytes type = hex("84 09 17 01 00 30 05");
    const Bytes other = hex("84 07 17 01 00 20 05");
    EXPECT_EQ(faults.fire(FaultKind::Withhold, other), nullptr);
    EXPECT_EQ(faults.fire(FaultKind::Delay, type), nullptr);  // another kind
    EXPECT_NE(faults.fire(FaultKind::Withhold, type), nullptr);
    EXPECT_NE(faults.fire(FaultKind::Withhold, type), nullptr);
    EXPECT_EQ(faults.fire(FaultKind::Withhold, type), nullptr);       // used up
    EXPECT_EQ(faults.fire(FaultKind::Withhold, hex("84")), nullptr);  // shorter than the match
}

// Each pattern is 2000 draws at p = 0.3, so about 600 fire. The standard deviation is sqrt(2000 *
// 0.3 * 0.7), about 20.5, which puts 450..750 roughly seven deviations out. The same seed must
// repeat the pattern exactly, and a different seed must change it.
TEST(FaultInjectorTest, ProbabilitiesAreReproducibleFromTheSeed) {
    std::string error;
    const auto plan = *FaultPlan::parse("drop-ack@0.3", error);
    auto pattern = [&](std::uint32_t seed) {
        FaultInjector faults(plan, seed);
        std::string fired;
        for (int i = 0; i < 2000; ++i)
            fired += faults.fire(FaultKind::DropAck, hex("84")) ? '1' : '0';
        return fired;
    };
    const std::string first = pattern(7);
    EXPECT_EQ(first, pattern(7));
    EXPECT_NE(first, pattern(8));
    const auto count = std::count(first.begin(), first.end(), '1');
    EXPECT_GT(count, 450);  // 600 expected
    EXPECT_LT(count, 750);

    // A probability of 0 must never fire.
    FaultInjector never(*FaultPlan::parse("drop-ack@0", error));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(never.fire(FaultKind::DropAck, hex("84")), nullptr);
}

// One byte takes 10 bits / 9600 = 1041666 ns. Bytes queued together follow one another, arriving
// at about 1042, 2083 and 3125 us, so a pop at 1042 us yields 01 and a pop at 3126 us yields 02
// 03.
TEST(LinePacerTest, BytesArriveOneByteTimeAfterAnother) {
    LinePacer line(9600);  // 10 bits a byte: 1041.6 us
    const auto t0 = LinePacer::TimePoint{} + 1s;
    line.push(hex("01 02 03"), t0);
    EXPECT_TRUE(line.pop(t0).empty());
    EXPECT_EQ(line.nextArrival(), t0 + 1041666ns);
    EXPECT_EQ(core::toHex(line.pop(t0 + 1042us)), "01");
    EXPECT_EQ(core::toHex(line.pop(t0 + 3126us)), "02 03");
    EXPECT_TRUE(line.empty());
    EXPECT_FALSE(line.nextArrival());

    // Bytes sent while the line is busy follow the ones on it; on an idle line they start when
    // they are sent.
    line.push(hex("04"), t0 + 10ms);
    // This byte waits behind 04 and arrives at +2083 us, so a pop at 2084 us returns both.
    line.push(hex("05"), t0 + 10ms);
    EXPECT_EQ(line.nextArrival(), t0 + 10ms + 1041666ns);
    EXPECT_EQ(core::toHex(line.pop(t0 + 10ms + 2084us)), "04 05");
    // By t0 + 1s the line is idle, so 06 starts at its own send time rather than after earlier
    // traffic.
    line.push(hex("06"), t0 + 1s);
    EXPECT_EQ(line.nextArrival(), t0 + 1s + 1041666ns);
}

// A pacer built without a rate is not paced and hands bytes back at the same time they were
// pushed.
TEST(LinePacerTest, WithoutARateBytesPassAtOnce) {
    LinePacer line;
    EXPECT_FALSE(line.paced());
    line.push(hex("01 02"), LinePacer::TimePoint{});
    EXPECT_EQ(core::toHex(line.pop(LinePacer::TimePoint{})), "01 02");
}

}  // namespace
}  // namespace orvento::sim
