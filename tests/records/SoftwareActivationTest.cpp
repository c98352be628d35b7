/*
 * Tests the software activation record, object 0x0C. It reads the active image name (item 0x0008)
 * and then the inactive one (0x0009), and sends an activate request (0x36) naming an image. It
 * reports through kNamesRead and kActivated. After a successful activation it waits ten seconds,
 * reads the names again and posts a Connected link event to the frame window, which the record
 * takes as its main window.
 */
#include <gtest/gtest.h>

#include "DownloadRig.h"
#include "core/DownloadStrings.h"
#include "link/LinkEvents.h"
#include "records/SoftwareActivation.h"

namespace orvento::records {
namespace {

using namespace std::chrono_literals;

std::string hex(const std::vector<std::uint8_t>& bytes) {
    return core::toHex(std::span(bytes));
}

struct ActivationTest : ::testing::Test {
    ActivationTest() {
        record.Subscribe(notes.id());
        record.Register();
    }
    void answer(const std::string& hexText) { test::deliver(loop, link, hexText); }
    // Reads both names: the active image's, then the inactive one's (empty: not available).
    void readNames() {
        ASSERT_TRUE(record.ReadAll());
        // The second name is asked for only after the first is answered, so each take holds one
        // request.
        EXPECT_EQ(hex(link.take().at(0)), "84 0C 17 01 00 00 08");
        answer("84 0C 18 01 00 00 08 0C 00 6E 65 77 2E 62 69 6E 00");  // "new.bin"
        EXPECT_EQ(hex(link.take().at(0)), "84 0C 17 01 00 00 09");
        answer("84 0C 18 01 00 00 09 0C 00 6F 6C 64 2E 62 69 6E 00");  // "old.bin"
    }
    // The wParams of the notifications with this id, in the order received.
    std::vector<std::uint32_t> notesOf(std::uint32_t message) const {
        std::vector<std::uint32_t> out;
        for (const auto& [id, w] : notes.notes)
            if (id == message) out.push_back(static_cast<std::uint32_t>(w));
        return out;
    }

    core::TestLoop loop;
    test::NoteTaker notes{loop};
    test::NoteTaker frame{loop};
    test::CapturingLink link;
    core::StringTable strings;
    CSoftwareActivation record{RecordContext{&loop, frame.handle(), &link, {}}, strings};
};

TEST_F(ActivationTest, ReadsBothImageNames) {
    readNames();
    EXPECT_EQ(record.activeImage(), "new.bin");
    EXPECT_EQ(record.inactiveImage(), "old.bin");
    EXPECT_EQ(notesOf(CSoftwareActivation::kNamesRead), std::vector<std::uint32_t>{1});
}

TEST_F(ActivationTest, ANameTheUnitCannotGiveIsLeftEmptyAndTheReadGoesOn) {
    ASSERT_TRUE(record.ReadAll());
    answer("84 0C 18 01 00 00 08 0C 00 6E 65 77 2E 62 69 6E 00");
    // Length 04 with status 01 and no value bytes: the name stays empty, yet the read still
    // finishes with kNamesRead and 1.
    answer("84 0C 18 01 00 00 09 04 01");
    EXPECT_EQ(record.inactiveImage(), "");
    EXPECT_EQ(notesOf(CSoftwareActivation::kNamesRead), std::vector<std::uint32_t>{1});
}

TEST_F(ActivationTest, ActivatingTwiceBeforeTheAnswerSendsOneRequest) {
    readNames();
    EXPECT_TRUE(record.Activate("old.bin"));
    // The second call returns true but sends nothing while the first awaits its answer. The length
    // byte 08 counts the seven characters and the NUL.
    EXPECT_TRUE(record.Activate("old.bin"));
    const auto sent = link.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(hex(sent[0]), "84 0C 36 08 6F 6C 64 2E 62 69 6E 00");
}

TEST_F(ActivationTest, NotConnectedReadingOrAnUnsendableNameRefusesTheActivation) {
    ASSERT_TRUE(record.ReadAll());
    // Refused while ReadAll is still waiting for its answers.
    EXPECT_FALSE(record.Activate("old.bin"));
    link.take();
    answer("84 0C 18 01 00 00 08 0C 00 6E 65 77 2E 62 69 6E 00");
    answer("84 0C 18 01 00 00 09 04 01");
    link.take();
    EXPECT_FALSE(record.Activate(""));
    // Empty and 255-character names are refused, as is any name once the link is down; nothing was
    // sent.
    EXPECT_FALSE(record.Activate(std::string(255, 'a')));
    link.connected = false;
    EXPECT_FALSE(record.Activate("old.bin"));
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(ActivationTest, AFailureCodeIsShownInFourHexDigits) {
    readNames();
    record.Activate("old.bin");
    // Status word 0004 fails the activation, and the code is filled into the text as four hex
    // digits. No restart wait follows, so twenty seconds later the frame has heard nothing.
    answer("84 0C 37 00 04");
    EXPECT_EQ(notesOf(CSoftwareActivation::kActivated), std::vector<std::uint32_t>{0});
    EXPECT_EQ(record.errorText(),
              core::fillText(strings.text(core::strings::kActivationFailed), "0004"));
    EXPECT_NE(record.errorText().find("(0004)"), std::string::npos);
    EXPECT_FALSE(record.activating());
    loop.advance(20s);
    EXPECT_TRUE(frame.notes.empty());
}

TEST_F(ActivationTest, NoReplyOrRefusalFailsWithTheReadProblemText) {
    // Both rounds use one fixture, so the second round relies on the first having ended the
    // activation. The identifier 0x840C36 carries the request's first three bytes, 84 0C 36.
    for (const bool refusal : {false, true}) {
        notes.notes.clear();
        record.Activate("old.bin");
        if (refusal)
            answer("84 0C F0 36");
        else
            test::noAnswer(loop, link, 0x840C36);
        EXPECT_EQ(notesOf(CSoftwareActivation::kActivated), std::vector<std::uint32_t>{0});
        EXPECT_EQ(record.errorText(), strings.text(core::strings::kReadFailed));
    }
}

TEST_F(ActivationTest, SuccessWaitsTenSecondsThenReadsAgainAndTellsTheFrame) {
    readNames();
    record.Activate("old.bin");
    link.take();
    answer("84 0C 37 00 00");
    EXPECT_EQ(notesOf(CSoftwareActivation::kActivated), std::vector<std::uint32_t>{1});
    EXPECT_TRUE(record.waitingForRestart());
    loop.advance(9999ms);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(frame.notes.empty());
    // The wait is exactly ten seconds: at 9999 ms nothing is sent, and at 10000 ms the name read
    // starts again.
    loop.advance(1ms);
    EXPECT_EQ(hex(link.take().at(0)), "84 0C 17 01 00 00 08");
    ASSERT_EQ(frame.notes.size(), 1u);
    EXPECT_EQ(frame.notes[0].first, core::WM_LMU_LINK_EVENT);
    EXPECT_EQ(frame.notes[0].second, static_cast<core::WParam>(link::LinkEvent::Connected));
    EXPECT_FALSE(record.waitingForRestart());
}

}  // namespace
}  // namespace orvento::records
