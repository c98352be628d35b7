/*
 * Drives the firmware download and activation dialogs against a capturing link on a virtual clock.
 * Each test opens a dialog and feeds it unit messages as hex through answer(). It then checks the
 * labels, the buttons, the requests the link captured and what the recording prompt was told.
 * FirmwareDialogTest holds the shared pieces; frame is declared after loop, so it is built from an
 * already constructed loop. DownloadDialogTest writes an image file of a chosen size before
 * opening, and ActivationDialogTest starts the dialog and feeds it the two image names through
 * names(). Every check follows straight after the answer or clock advance that causes it, with no
 * modal loop in between.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "../records/DownloadRig.h"
#include "DialogTestSupport.h"
#include "core/DownloadStrings.h"
#include "gui/SoftwareActivationDlg.h"
#include "gui/SoftwareDownloadDlg.h"

namespace orvento::gui {
namespace {

using namespace std::chrono_literals;
namespace strings = core::strings;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

struct FirmwareDialogTest : ::testing::Test {
    // Hands a unit message written as hex to records::test::deliver with this fixture's loop and
    // link; the dialogs have reacted by the time it returns, as the checks after each call rely
    // on.
    void answer(const std::string& hex) { records::test::deliver(loop, link, hex); }
    // The record context every dialog here gets: the virtual loop, the note taker's frame handle
    // and the capturing link, with the last member left empty.
    records::RecordContext context() { return {&loop, frame.handle(), &link, {}}; }

    core::TestLoop loop;
    records::test::NoteTaker frame{loop};
    records::test::CapturingLink link;
    core::StringTable strings;
    test::RecordingPrompt prompt;
    records::test::ImageFolder folder;
};

struct DownloadDialogTest : FirmwareDialogTest {
    // Writes an image of size bytes under a fixed name and builds the dialog without starting it.
    // packetSize plays the value read from the settings; 228 is also the size the record falls
    // back to when given an unusable one.
    std::unique_ptr<CSoftwareDownloadDlg> open(std::size_t size, int packetSize = 228) {
        path = folder.write("lmu_image_190101.bin", records::test::imageBytes(size));
        auto dialog = std::make_unique<CSoftwareDownloadDlg>(CSoftwareDownloadDlg::Setup{
            context(), strings, prompt, "Local (COM1)", path, packetSize});
        return dialog;
    }
    std::string path;
};

TEST_F(DownloadDialogTest, ShowsEachPhaseAndClosesWithOkAtTheEnd) {
    auto dialog = open(1000);
    // The last 16 characters of the path.
    EXPECT_EQ(dialog->windowTitle().toStdString(),
              "Software download - Local (COM1) - image_190101.bin");
    // start() must succeed before show(); the status and percent labels already show the
    // initialising phase at 0 %.
    ASSERT_TRUE(dialog->start());
    dialog->show();
    EXPECT_EQ(dialog->statusLabel()->text(), qs(strings.text(strings::kDownloadInitializing)));
    EXPECT_EQ(dialog->percentLabel()->text(), "0 %");
    // Two answers take the download from initialising to erasing, which the dialog shows as half
    // of the progress bar.
    answer("84 0B 31 00 06");
    answer("84 0B 31 32 FE");
    EXPECT_EQ(dialog->statusLabel()->text(), qs(strings.text(strings::kDownloadErasing)));
    EXPECT_EQ(dialog->percentLabel()->text(), "50 %");
    EXPECT_EQ(dialog->progressBar()->value(), 50);
    answer("84 0B 31 00 00");
    answer("84 0B 31 00 00");
    EXPECT_EQ(dialog->statusLabel()->text(), qs(strings.text(strings::kDownloadSending)));
    // 22 % matches one 228-byte packet of the 1000-byte image being out: 228 / 1000 = 22.8, shown
    // rounded down.
    EXPECT_EQ(dialog->percentLabel()->text(), "22 %");
    // A second of virtual time passes before the next acknowledgement, and the rate label is then
    // checked for a bytes-per-second figure and a time left.
    loop.advance(1s);
    answer("84 0B 33 00 00");
    EXPECT_TRUE(dialog->rateLabel()->text().contains("B/s"))
        << dialog->rateLabel()->text().toStdString();
    EXPECT_TRUE(dialog->rateLabel()->text().contains("left"));
    // With the acknowledgement above, these make four. Five packets cover the image (4 × 228 =
    // 912, plus 88), so the percentage reaches 100 once the fifth is out.
    for (int i = 0; i < 3; ++i)
        answer("84 0B 33 00 00");
    EXPECT_EQ(dialog->percentLabel()->text(), "100 %");
    answer("84 0B 33 00 00");
    loop.advance(1s);
    // The closing answer ends the dialog with Accepted and no message, since a successful download
    // asks nothing.
    answer("84 0B 35 00 00");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(prompt.asked().empty());
}

TEST_F(DownloadDialogTest, AFailureShowsTheReasonAndClosesWithCancel) {
    auto dialog = open(1000);
    ASSERT_TRUE(dialog->start());
    dialog->show();
    answer("84 0B 31 00 06");
    answer("84 0B 31 00 00");
    // This answer differs from the earlier ones only in its last byte. The dialog shows the
    // state-error text with the error icon and closes rejected.
    answer("84 0B 31 00 08");
    ASSERT_EQ(prompt.asked().size(), 1u);
    EXPECT_EQ(prompt.asked()[0].text, strings.text(strings::kDownloadStateError));
    EXPECT_EQ(prompt.asked()[0].icon, core::PromptIcon::Error);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DownloadDialogTest, EscapeDoesNothingAndAbortStopsTheDownload) {
    auto dialog = open(1000);
    ASSERT_TRUE(dialog->start());
    dialog->show();
    answer("84 0B 31 00 06");
    answer("84 0B 31 00 00");
    answer("84 0B 31 00 00");
    // take() empties the captured requests, so the checks below see only what Escape and Abort
    // send.
    link.take();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(link.sent.empty());
    // Abort sends exactly one request and closes the dialog as rejected without asking anything,
    // while Escape before it neither closed nor sent.
    QTest::mouseClick(dialog->abortButton(), Qt::LeftButton);
    const auto sent = link.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at(2), 0x34);  // the end request
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(prompt.asked().empty());
}

TEST_F(DownloadDialogTest, AnImageThatCannotBeSentIsRefusedBeforeTheDialogShows) {
    auto dialog = open(0);
    // A zero-byte image is refused inside run() itself, without start() being called. The
    // empty-file message is shown, Rejected is returned and no request reaches the link.
    EXPECT_EQ(dialog->run(), QDialog::Rejected);
    ASSERT_EQ(prompt.asked().size(), 1u);
    EXPECT_EQ(prompt.asked()[0].text, strings.text(strings::kDownloadEmptyFile));
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(DownloadDialogTest, AnUnusablePacketSizeFromTheSettingsLeavesTheDefault) {
    // 301 is refused and the record keeps 228, while 130 is taken as given.
    EXPECT_EQ(open(10, 301)->record().packetSize(), 228);
    EXPECT_EQ(open(10, 130)->record().packetSize(), 130);
}

struct ActivationDialogTest : FirmwareDialogTest {
    std::unique_ptr<CSoftwareActivationDlg> open(bool fullControl = true) {
        auto dialog = std::make_unique<CSoftwareActivationDlg>(
            CSoftwareActivationDlg::Setup{context(), strings, prompt, "Local (COM1)", fullControl});
        // open() starts and shows the dialog, then checks that Activate stays disabled until the
        // names have been read.
        EXPECT_TRUE(dialog->start());
        dialog->show();
        EXPECT_FALSE(dialog->activateButton()->isEnabled());
        return dialog;
    }
    // Both names; an empty inactive one is answered as unavailable.
    void names(const std::string& inactiveHex) {
        answer("84 0C 18 01 00 00 08 0C 00 6E 65 77 2E 62 69 6E 00");  // "new.bin"
        answer(inactiveHex.empty() ? "84 0C 18 01 00 00 09 04 01"
                                   : "84 0C 18 01 00 00 09 0C 00 " + inactiveHex);
    }
    static constexpr const char* kOld = "6F 6C 64 2E 62 69 6E 00";  // "old.bin"
};

TEST_F(ActivationDialogTest, ShowsTheNamesAndOffersActivationOnlyWhenItCanWork) {
    struct Case {
        const char* what;
        bool fullControl;
        std::string inactive;
        bool enabled;
    };
    // Activate is enabled only when both names arrive and the user has full control; a missing
    // inactive image or a read-only user each keeps it disabled.
    for (const Case& c :
         {Case{"both names", true, kOld, true}, Case{"no inactive image", true, "", false},
          Case{"read only user", false, kOld, false}}) {
        SCOPED_TRACE(c.what);
        // Clears the requests the previous case's dialog left on the shared link.
        link.take();
        auto dialog = open(c.fullControl);
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Software Activation - Local (COM1)");
        names(c.inactive);
        EXPECT_EQ(dialog->activeLabel()->text(), "new.bin");
        EXPECT_EQ(dialog->inactiveLabel()->text(), c.inactive.empty() ? "" : "old.bin");
        EXPECT_EQ(dialog->activateButton()->isEnabled(), c.enabled);
    }
}

TEST_F(ActivationDialogTest, PressingActivateTwiceSendsOneRequestAndAFailureIsShown) {
    auto dialog = open();
    names(kOld);
    link.take();
    QTest::mouseClick(dialog->activateButton(), Qt::LeftButton);
    // The second click sends nothing, so one request is captured.
    QTest::mouseClick(dialog->activateButton(), Qt::LeftButton);
    EXPECT_EQ(link.take().size(), 1u);
    answer("84 0C 37 00 04");
    ASSERT_EQ(prompt.asked().size(), 1u);
    // The failure's value appears in the message as four hex digits in parentheses, taken from the
    // answer's last two bytes.
    EXPECT_NE(prompt.asked()[0].text.find("(0004)"), std::string::npos);
    EXPECT_TRUE(dialog->isVisible());  // the old names stay
}

TEST_F(ActivationDialogTest, SuccessDisablesActivateAndReadsTheNamesAgainLater) {
    auto dialog = open();
    names(kOld);
    QTest::mouseClick(dialog->activateButton(), Qt::LeftButton);
    link.take();
    answer("84 0C 37 00 00");
    EXPECT_FALSE(dialog->activateButton()->isEnabled());
    EXPECT_EQ(dialog->statusLabel()->text(), qs(strings.text(strings::kActivationRestarting)));
    // After ten seconds of virtual time the dialog reads the names again, and the swapped names
    // then re-enable Activate.
    loop.advance(10s);
    EXPECT_EQ(link.take().size(), 1u);  // the first name's read
    answer("84 0C 18 01 00 00 08 0C 00 6F 6C 64 2E 62 69 6E 00");
    answer("84 0C 18 01 00 00 09 0C 00 6E 65 77 2E 62 69 6E 00");
    EXPECT_EQ(dialog->activeLabel()->text(), "old.bin");
    EXPECT_TRUE(dialog->activateButton()->isEnabled());
}

TEST_F(ActivationDialogTest, AFailedReadClosesTheDialogAfterTheMessage) {
    auto dialog = open();
    // records::test::noAnswer runs the names read to a failure on the virtual clock. The dialog
    // shows kReadFailed and then closes rejected.
    records::test::noAnswer(loop, link, 0x840C17);
    ASSERT_EQ(prompt.asked().size(), 1u);
    EXPECT_EQ(prompt.asked()[0].text, strings.text(strings::kReadFailed));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
}  // namespace orvento::gui
