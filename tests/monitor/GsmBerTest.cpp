/*
 * Exercises the BER measurement model against a fake link, first on its own in BerTest and then
 * opened from the GSM status model through GsmRig. Requests the model sends are read back as hex
 * with taken(), which also empties the list, so each test drains setup traffic first and then
 * checks only what its own step sent. Answers are built by berAnswer and posted to the model's
 * window, and the loop runs until idle so their effect is visible at once. Answers count only
 * between a successful start and a stop, and advancing the test loop's clock drives the poll
 * timer.
 */
#include <gtest/gtest.h>

#include "GsmRig.h"

namespace orvento::monitor::test {
namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// The channel follows E0 as a big-endian word, 00 14 for 20; the channel-change test expects 00 1E
// for 30 in the same place.
constexpr const char* kStartOn20 = "83 0E 14 00 E0 00 14 00 00";
// Stop and poll share the start's first four bytes and differ from it only in the fifth byte.
constexpr const char* kStop = "83 0E 14 00 D0";
constexpr const char* kPoll = "83 0E 14 00 F0";

// A BER answer: 83 0E 15, slot, flags, two bytes, bits and error bits.
std::string berAnswer(std::uint16_t bits, std::uint16_t errors, std::uint8_t flags = 0x0E) {
    core::LmuMessage m;
    for (int b : {0x83, 0x0E, 0x15, 0x00})
        m.appendU8(static_cast<std::uint8_t>(b));
    m.appendU8(flags);
    m.appendU16(0);
    // Words are written big-endian, so berAnswer(1000, 90) ends in 03 E8 00 5A, the same bytes the
    // hand-written object-02 answer in the flags test uses.
    m.appendU16(bits);
    m.appendU16(errors);
    return core::toHex(std::span(m.data(), static_cast<std::size_t>(m.length())));
}

// Counts the model's view callbacks; closed is checked when the status model ends the measurement.
struct FakeBerView final : BERMeasurementModel::View {
    int changes = 0;
    int closed = 0;
    void changed() override { ++changes; }
    void closeDialog() override { ++closed; }
};

// A BER measurement on its own, over channels 20 and 30, with 20 selected.
struct BerTest : ::testing::Test {
    // The view is attached before any answer so every change notification has a receiver.
    BerTest() { ber.setView(&view); }

    void answer(const std::string& hex) { deliver(loop, ber.id(), hex); }
    // Asserts the start succeeded and drains its request, leaving the link empty for what the test
    // checks next.
    void startOn20() {
        ASSERT_TRUE(ber.start("20"));
        link.taken();
    }

    core::TestLoop loop;
    FakeLink link;
    core::StringTable strings;
    FakeBerView view;
    // The 0xFFFF entry in the found list is left out of the combo texts, so channel 20 sits at
    // index 0.
    BERMeasurementModel ber{loop, link, strings, {20, 0xFFFF, 30}, 20};
};

TEST_F(BerTest, ComboListsTheFoundChannels) {
    EXPECT_EQ(ber.channelTexts(), (Strings{"20", "30"}));
    EXPECT_EQ(ber.initialSelection(), 0u);
    EXPECT_EQ(ber.buttonText(), "&Start");
}

// The first poll comes exactly 2000 ms after the start: nothing at 1999 ms, one poll at 2000 ms
// and another 2000 ms later.
TEST_F(BerTest, StartRegistersSendsAndPollsEveryTwoSeconds) {
    EXPECT_TRUE(ber.pressStartStop("20"));
    EXPECT_EQ(link.taken(), Strings{kStartOn20});
    EXPECT_TRUE(ber.measuring());
    EXPECT_TRUE(link.registered(ber.id()));
    EXPECT_EQ(ber.buttonText(), "&Stop");
    loop.advance(1999ms);
    EXPECT_TRUE(link.taken().empty());
    loop.advance(1ms);
    EXPECT_EQ(link.taken(), Strings{kPoll});
    loop.advance(2000ms);
    EXPECT_EQ(link.taken(), Strings{kPoll});
}

TEST_F(BerTest, StopSendsStopAndEndsThePoll) {
    startOn20();
    EXPECT_TRUE(ber.pressStartStop("20"));
    EXPECT_EQ(link.taken(), Strings{kStop});
    EXPECT_FALSE(ber.measuring());
    EXPECT_FALSE(link.registered(ber.id()));
    loop.advance(10s);
    EXPECT_TRUE(link.taken().empty());
}

// Empty, zero, negative, 65535, non-numeric and over-16-bit texts are all refused. A link level of
// 2 then refuses even a valid channel, without registering the window or sending anything, while
// the default level 3 accepts.
TEST_F(BerTest, StartRefusesBadChannelsAndAMissingLink) {
    for (const char* text : {"", "0", "-3", "65535", "abc", "123456"}) {
        EXPECT_FALSE(ber.start(text)) << text;
        EXPECT_FALSE(ber.measuring()) << text;
    }
    link.level = 2;
    EXPECT_FALSE(ber.start("20"));
    EXPECT_FALSE(link.registered(ber.id()));
    EXPECT_TRUE(link.taken().empty());
}

// At link level 1 stop() fails and the model still reports measuring, yet its poll timer is
// already off: after level 3 is restored, ten seconds pass without a poll.
TEST_F(BerTest, StopWithoutLinkStaysMeasuringWithTheTimerStopped) {
    startOn20();
    link.level = 1;
    EXPECT_FALSE(ber.stop());
    EXPECT_TRUE(ber.measuring());
    link.level = 3;
    loop.advance(10s);
    EXPECT_TRUE(link.taken().empty());
}

// Zero bits, or more errors than bits, yield an empty BER text while the bit and error texts still
// show the raw counts; for 1000 bits, 250 errors read as 50.0 and 90 errors as 10.0.
TEST_F(BerTest, BerFromBitsAndErrors) {
    const struct {
        std::uint16_t bits, errors;
        const char* text;
    } cases[] = {
        {1000, 0, "0.0"}, {1000, 250, "50.0"}, {1000, 90, "10.0"},
        {0, 0, ""},       {0, 5, ""},          {10, 11, ""},  // more errors than bits is no rate
    };
    startOn20();
    for (const auto& c : cases) {
        answer(berAnswer(c.bits, c.errors));
        EXPECT_EQ(ber.berText(), c.text) << c.bits << "/" << c.errors;
        EXPECT_EQ(ber.bitsText(), std::to_string(c.bits));
        EXPECT_EQ(ber.errorsText(), std::to_string(c.errors));
    }
}

// Min and max follow each valid rate: 10.0 then 0.0 leaves min 0.0 and max 10.0, and the 0/0
// answer neither resets nor widens them.
TEST_F(BerTest, ExtremesAndResult) {
    startOn20();
    EXPECT_FALSE(ber.hasResult());
    answer(berAnswer(1000, 90));
    EXPECT_TRUE(ber.hasResult());
    EXPECT_FLOAT_EQ(ber.berMin(), 10.0f);
    EXPECT_FLOAT_EQ(ber.berMax(), 10.0f);
    answer(berAnswer(1000, 0));
    answer(berAnswer(0, 0));
    EXPECT_FLOAT_EQ(ber.berMin(), 0.0f);
    EXPECT_FLOAT_EQ(ber.berMax(), 10.0f) << "an answer without bits changes nothing";
}

// Counts start summing only with answers after setCumulative(true): 1000 + 3000 bits and 10 + 80
// errors give 4000 and 90, leaving out the two earlier answers. Switching back shows the latest
// answer alone.
TEST_F(BerTest, CumulativeCountsGrow) {
    startOn20();
    answer(berAnswer(1000, 10));
    answer(berAnswer(1000, 30));
    EXPECT_EQ(ber.bitsText(), "1000");
    EXPECT_EQ(ber.errorsText(), "30");
    ber.setCumulative(true);
    answer(berAnswer(1000, 10));
    answer(berAnswer(3000, 80));
    EXPECT_EQ(ber.bitsText(), "4000");
    EXPECT_EQ(ber.errorsText(), "90");
    ber.setCumulative(false);
    answer(berAnswer(500, 1));
    EXPECT_EQ(ber.bitsText(), "500");
}

// The flags must hold every bit of 0x0E: 0x0C and 0x06 are dropped and 0xFF is taken. An answer
// cut before its counts and one of object 02 are dropped too. After stop() a new answer leaves the
// last rate at 10.0.
TEST_F(BerTest, AnswersWithoutAllFlagsOrWhileIdleAreIgnored) {
    startOn20();
    answer(berAnswer(1000, 90, 0x0C));
    answer(berAnswer(1000, 90, 0x06));
    answer("83 0E 15 00 0E 00 00 03");
    answer("83 02 15 00 0E 00 00 03 E8 00 5A");
    EXPECT_FALSE(ber.hasResult());
    EXPECT_EQ(ber.bitsText(), "0");
    answer(berAnswer(1000, 90, 0xFF));
    EXPECT_TRUE(ber.hasResult());
    ber.stop();
    answer(berAnswer(1000, 0));
    EXPECT_EQ(ber.berText(), "10.0");
}

// While measuring, a change sends stop and then a start carrying 00 1E, clears the result,
// extremes and texts, and restarts the poll period: the change came 1000 ms into the old period,
// yet the next poll is 2000 ms after it.
TEST_F(BerTest, ChannelChangeRestartsTheMeasurement) {
    startOn20();
    answer(berAnswer(1000, 90));
    loop.advance(1000ms);
    ber.changeChannel("30");
    EXPECT_EQ(link.taken(), (Strings{kStop, "83 0E 14 00 E0 00 1E 00 00"}));
    EXPECT_EQ(ber.channel(), 30);
    EXPECT_FALSE(ber.hasResult());
    EXPECT_EQ(ber.berMin(), BERMeasurementModel::kNoBer);
    EXPECT_EQ(ber.berText(), "");
    EXPECT_EQ(ber.bitsText(), "0");
    loop.advance(1999ms);
    EXPECT_TRUE(link.taken().empty()) << "the poll starts afresh";
    loop.advance(1ms);
    EXPECT_EQ(link.taken(), Strings{kPoll});
}

// The single request taken is the stop, so the idle change sent nothing, and the following start
// begins without a result and with no maximum.
TEST_F(BerTest, ANewStartForgetsTheLastChannelsExtremes) {
    startOn20();
    answer(berAnswer(1000, 90));
    ber.stop();
    ber.changeChannel("30");
    EXPECT_TRUE(link.taken().size() == 1) << "only the stop: idle channel changes send nothing";
    ASSERT_TRUE(ber.start("30"));
    EXPECT_FALSE(ber.hasResult());
    EXPECT_EQ(ber.berMax(), BERMeasurementModel::kNoBer);
}

// Only the first close sends a stop; a second close while idle sends nothing.
TEST_F(BerTest, ClosingWhileMeasuringSendsStop) {
    startOn20();
    ber.close();
    EXPECT_EQ(link.taken(), Strings{kStop});
    EXPECT_FALSE(ber.measuring());
    ber.close();
    EXPECT_TRUE(link.taken().empty());
}

// Leaving the scope destroys a measuring model, which must send the stop and unregister its window
// from the link.
TEST(BerLifetimeTest, DestroyingAMeasuringModelStopsTheUnit) {
    core::TestLoop loop;
    FakeLink link;
    core::StringTable strings;
    {
        BERMeasurementModel ber{loop, link, strings, {20}, 20};
        ber.start("20");
        link.taken();
    }
    EXPECT_EQ(link.taken(), Strings{kStop});
    EXPECT_TRUE(link.receivers.empty());
}

// The BER measurement opened from the GSM status model, found cells 5/20 and 6/30, measuring.
struct GsmBerTest : ::testing::Test {
    // found() answers the search with flags 0x03, which the status tests treat as measuring; row 1
    // holds channel 30, so the context menu selects it before the dialog opens.
    void SetUp() override {
        rig.found({{5, 20, -60}, {6, 30, -70}});
        rig.model.contextMenu(1);
        ber = rig.model.openBerMeasurement();
        ASSERT_TRUE(ber);
        ber->setView(&berView);
        rig.link.taken();
    }
    void berAnswerIn(std::uint16_t bits, std::uint16_t errors) {
        deliver(rig.loop, ber->id(), berAnswer(bits, errors));
    }

    GsmRig rig;
    FakeBerView berView;
    std::unique_ptr<BERMeasurementModel> ber;
};

// The dialog takes the selected row's channel 30 but lists every found channel, and the status
// model switches to its MeasuringBer phase.
TEST_F(GsmBerTest, OpensOnTheSelectedChannel) {
    EXPECT_EQ(ber->channel(), 30);
    EXPECT_EQ(ber->channelTexts(), (Strings{"20", "30"}));
    EXPECT_EQ(rig.model.phase(), GSMStatusModel::Phase::MeasuringBer);
}

// Without any found row or context selection there is nothing to measure, so no model is returned.
TEST(GsmBerOpenTest, NeedsARowWithAChannel) {
    GsmRig rig;
    EXPECT_FALSE(rig.model.openBerMeasurement());
}

// Two answers give rates 10.0 and 0.0. After one 1500 ms tick of the status model, row 1 (channel
// 30) shows the range, row 0 shows the no-value text, and the status line has gained its second
// dot.
TEST_F(GsmBerTest, ResultsReachTheRowOfTheChannel) {
    ASSERT_TRUE(ber->start("30"));
    berAnswerIn(1000, 90);
    berAnswerIn(1000, 0);
    rig.loop.advance(1500ms);
    EXPECT_EQ(rig.model.cellText(1, Column::Ber), "0.0 - 10.0 %");
    EXPECT_EQ(rig.model.cellText(0, Column::Ber), "---- %");
    EXPECT_TRUE(rig.model.berActive());
    EXPECT_EQ(rig.model.statusText(), "Measuring BER..");
}

// While BER runs, the status model's first 1500 ms tick sends no mode query and the second does,
// and neither sends the search poll.
TEST_F(GsmBerTest, WhileMeasuringBerTheTicksAskTheModeInsteadOfPolling) {
    ASSERT_TRUE(ber->start("30"));
    rig.link.taken();
    rig.loop.advance(1500ms);
    const auto first = rig.link.taken();
    EXPECT_TRUE(std::find(first.begin(), first.end(), "83 02 21 00") == first.end());
    rig.loop.advance(1500ms);
    const auto second = rig.link.taken();
    EXPECT_TRUE(std::find(second.begin(), second.end(), "83 02 21 00") != second.end());
    EXPECT_TRUE(std::find(second.begin(), second.end(), "83 02 14 00 C0") == second.end());
}

// A mode answer of 14 leaves the dialog open; 01 closes it through the view, ends both
// measurements and sends the BER stop.
TEST_F(GsmBerTest, LeavingMeasurementModeClosesTheDialogWithStop) {
    ASSERT_TRUE(ber->start("30"));
    rig.loop.advance(3000ms);
    rig.link.taken();
    rig.answer("83 02 22 00 14");
    EXPECT_EQ(berView.closed, 0) << "still measuring cells";
    rig.answer("83 02 22 00 01");
    EXPECT_EQ(berView.closed, 1);
    EXPECT_FALSE(ber->measuring());
    EXPECT_FALSE(rig.model.measuring());
    const auto sent = rig.link.taken();
    EXPECT_TRUE(std::find(sent.begin(), sent.end(), kStop) != sent.end());
}

// Close, berClosed and reset run in the order a view uses; afterwards the phase is Ready, the
// progress timer is off and the selection is back to 0xFFFF.
TEST_F(GsmBerTest, ClosingAfterBerShowsReadyAndStopsTheTimer) {
    ASSERT_TRUE(ber->start("30"));
    rig.loop.advance(1500ms);
    ber->close();
    rig.model.berClosed();
    ber.reset();
    EXPECT_EQ(rig.model.phase(), GSMStatusModel::Phase::Ready);
    EXPECT_FALSE(rig.model.progressRunning());
    EXPECT_EQ(rig.model.selectedChannel(), 0xFFFF);
}

// berClosed without a started BER returns the status model to Measuring with its progress timer
// running again.
TEST_F(GsmBerTest, ClosingWithoutMeasuringGoesBackToMeasuring) {
    rig.model.berClosed();
    ber.reset();
    EXPECT_EQ(rig.model.phase(), GSMStatusModel::Phase::Measuring);
    EXPECT_TRUE(rig.model.progressRunning());
}

// The dialog is destroyed without berClosed; the status model must still handle ticks and a mode
// answer without reaching it, and its search polls resume.
TEST_F(GsmBerTest, ADestroyedDialogIsNotTouched) {
    ASSERT_TRUE(ber->start("30"));
    ber.reset();
    rig.link.taken();
    rig.loop.advance(6000ms);
    rig.answer("83 02 22 00 01");
    EXPECT_FALSE(rig.link.taken().empty()) << "the search polls again";
}

// 0x830221 matches the first three bytes of the mode query; while BER runs, its failure leaves the
// found rows in place, unlike the search failure in the status tests.
TEST_F(GsmBerTest, FailuresWhileMeasuringBerKeepTheRows) {
    ASSERT_TRUE(ber->start("30"));
    rig.loop.advance(1500ms);
    rig.failure(0x830221);
    EXPECT_FALSE(rig.model.row(0).empty());
}

}  // namespace
}  // namespace orvento::monitor::test
