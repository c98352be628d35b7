// The monitoring windows on the offscreen platform, fed by a handler the test plays the unit for.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <fstream>

#include "gui/Cn0HistoryGraph.h"
#include "gui/ConstLogDlg.h"
#include "gui/ConstellationStatistics.h"
#include "gui/GPSStatus.h"
#include "gui/GPSStatusView.h"
#include "gui/InstallStatus.h"
#include "gui/SkyPlot.h"
#include "settings/MemorySettingsStore.h"
#include "tests/gui/DialogTestSupport.h"
#include "tests/monitor/MonitorRig.h"

namespace orvento::gui::test {
namespace {

using monitor::test::MonitorRig;
using monitor::test::putU16;
using monitor::test::putU32;

// A long-layout GPS answer: channel 0 satellite 7 at C/N0 75 (shown 60) and usable, channel 1
// satellite 12 at 40 but not usable, at 35 and 60 degrees.
std::vector<std::uint8_t> gpsAnswer() {
    // Every byte not set below stays zero, so only channels 0 and 1 carry data, and the checks
    // expect row 2 onward to show the empty marker "---".
    std::vector<std::uint8_t> b(113, 0);
    b[0] = 0x83;
    b[1] = 0x01;
    b[2] = 0x13;
    b[6] = 110;
    // The latitude count is negative and goes in through an unsigned cast, so the stored bytes
    // carry the sign; the test expects this answer to show in the latitude pane with an S.
    putU32(b, 9, static_cast<std::uint32_t>(-601020345));
    putU32(b, 13, 245615000);
    putU32(b, 17, 1200);
    b[23] = 12;
    b[24] = 30;
    b[25] = 15;
    b[26] = 7;
    b[38] = 75;
    b[27] = 12;
    b[39] = 40;
    putU16(b, 53, 6109);
    putU16(b, 55, 10472);
    putU16(b, 77, 15708);
    // The field at offset 79 also gets a negative value, stored through the 16-bit unsigned cast.
    putU16(b, 79, static_cast<std::uint16_t>(-15708));
    b[101] = 1;
    b[102] = 0;
    return b;
}

// Each test gets its own rig, in-memory settings store and MDI area, so no window, poll or saved
// placement carries over from one test to the next.
class MonitorWindowsTest : public ::testing::Test {
protected:
    MonitorWindowsTest() { area.resize(1000, 700); }
    template <class W>
    W* make() {
        // The window is built on the rig's loop and strings and the fixture's store. The area
        // takes ownership through addSubWindow, and the handler is attached only after the window
        // sits in the area.
        auto* w = new W(rig.loop, rig.strings, store, 0);
        area.addSubWindow(w);
        w->setHandler(rig.handler.get());
        return w;
    }

    // Members are destroyed in reverse order, so the area and its windows go first, while the
    // store and the rig they were built on still exist.
    MonitorRig rig;
    settings::MemorySettingsStore store;
    QMdiArea area;
};

TEST_F(MonitorWindowsTest, GpsStatusShowsTheListBarsAndStatusBar) {
    CGPSStatus* w = make<CGPSStatus>();
    w->start();
    rig.answer(gpsAnswer());
    // The checks follow rig.answer directly, so the window has taken in the answer by the time
    // answer returns.
    const QTableWidget& list = w->view();
    EXPECT_EQ(list.item(0, CGPSStatusView::RowColumn)->text(), "1");
    EXPECT_EQ(list.item(0, CGPSStatusView::IdColumn)->text(), "7");
    EXPECT_EQ(list.item(0, CGPSStatusView::Cn0Column)->text(), "60 dBHz");
    // Row 0's C/N0 is the capped value shown as 60, and the test expects a full bar for it.
    EXPECT_EQ(list.item(0, CGPSStatusView::BarColumn)->data(CGPSStatusView::kBarPercentRole), 100);
    EXPECT_EQ(list.item(0, CGPSStatusView::ElevationColumn)->text(), QString::fromUtf8("35.00°"));
    // Channel 1 is marked not usable, so its C/N0 text and its bar take (160,32,0), while the
    // usable row 0 below takes (0,160,32).
    EXPECT_EQ(list.item(1, CGPSStatusView::Cn0Column)->foreground().color(), QColor(160, 32, 0));
    EXPECT_EQ(list.item(1, CGPSStatusView::BarColumn)
                  ->data(CGPSStatusView::kBarColourRole)
                  .value<QColor>(),
              QColor(160, 32, 0));
    EXPECT_EQ(list.item(0, CGPSStatusView::BarColumn)
                  ->data(CGPSStatusView::kBarColourRole)
                  .value<QColor>(),
              QColor(0, 160, 32));
    EXPECT_EQ(list.item(2, CGPSStatusView::IdColumn)->text(), "---");
    // Row 3 is a zero channel, yet its row-number cell is still expected to carry the
    // (250,230,150) background.
    EXPECT_EQ(list.item(3, CGPSStatusView::RowColumn)->background().color(), QColor(250, 230, 150));
    EXPECT_EQ(w->paneText(CGPSStatus::LatitudePane), QString::fromUtf8("S 60°10'20.345\""));
    EXPECT_EQ(w->paneText(CGPSStatus::LongitudePane), QString::fromUtf8("E 024°56'15.000\""));
    EXPECT_EQ(w->paneText(CGPSStatus::TimePane), " 12:30:15 ");
    EXPECT_EQ(w->paneText(CGPSStatus::PositionLabel), "Position:");
}

// The bar keeps the cell's left edge and scales its width by the percentage, inset by two pixels
// at top and bottom. For an 18-high cell at y 20, the bar sits at y 22 with height 14; 50% of 150
// gives 75, and 0% gives an empty width.
TEST_F(MonitorWindowsTest, BarFillsItsShareOfTheCellInsideTwoPixels) {
    const QRect cell(10, 20, 150, 18);
    EXPECT_EQ(Cn0BarDelegate::barRect(cell, 100), QRect(10, 22, 150, 14));
    EXPECT_EQ(Cn0BarDelegate::barRect(cell, 50), QRect(10, 22, 75, 14));
    EXPECT_EQ(Cn0BarDelegate::barRect(cell, 0).width(), 0);
}

// rig.sent() is called on its own elsewhere to throw away what was sent. Each count here therefore
// covers only the polls since the previous call.
TEST_F(MonitorWindowsTest, PollsOnlyWhileShownAndClosingOnlyHides) {
    CGPSStatus* w = make<CGPSStatus>();
    w->start();
    // The window is started but the area was never shown, so nine seconds of loop time must pass
    // without any request.
    rig.loop.advance(std::chrono::milliseconds(9000));
    EXPECT_TRUE(rig.sent().empty()) << "hidden: no polls";
    area.show();
    w->bringToTop();
    // Once the window is visible, refresh sends one poll straight away, without waiting for the
    // timer.
    w->refresh();
    EXPECT_EQ(rig.sent().size(), 1u);
    rig.loop.advance(std::chrono::milliseconds(4500));
    // Within the next 4.5 seconds exactly one more poll goes out.
    EXPECT_EQ(rig.sent().size(), 1u);
    // Closing only hides the window and leaves it started; only stop() below clears started(), and
    // while hidden no polls go out.
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->started());
    rig.loop.advance(std::chrono::milliseconds(9000));
    EXPECT_TRUE(rig.sent().empty());
    w->stop();
    EXPECT_FALSE(w->started());
}

// savePlacement writes the column width and geometry to the fixture's store. Changing the width to
// 60 afterwards shows that restorePlacement reads the stored 173 back, not a value the widget
// still holds.
TEST_F(MonitorWindowsTest, ColumnWidthsAndPlacementAreKept) {
    CInstallStatus* w = make<CInstallStatus>();
    w->list()->setColumnWidth(1, 173);
    w->setGeometry(40, 50, 300, 220);
    w->savePlacement();
    w->list()->setColumnWidth(1, 60);
    w->restorePlacement();
    EXPECT_EQ(w->list()->columnWidth(1), 173);
    EXPECT_EQ(w->geometry().topLeft(), QPoint(40, 50));
}

TEST_F(MonitorWindowsTest, InstallStatusTextsAndColours) {
    CInstallStatus* w = make<CInstallStatus>();
    w->start();
    // Before any answer arrives, the status cells show "?".
    EXPECT_EQ(w->list()->item(0, 1)->text(), "?");
    rig.answer("84 03 1C 01 03 00 02 01 00 00 00 00 78 00 00 0E 10");
    const QTableWidget& list = *w->list();
    EXPECT_EQ(list.item(0, 0)->text(), "LMU internal self-tests:");
    EXPECT_EQ(list.item(0, 1)->text(), "Not OK");
    // A failed item takes (160,32,0), and the survey line in progress below takes (0,160,32).
    EXPECT_EQ(list.item(0, 1)->foreground().color(), QColor(160, 32, 0));
    EXPECT_EQ(list.item(1, 1)->text(), "Survey (120/3600)");
    EXPECT_EQ(list.item(1, 1)->foreground().color(), QColor(0, 160, 32));
    EXPECT_EQ(list.item(2, 1)->text(), "Off");
    EXPECT_EQ(list.item(3, 1)->text(), "Not OK");
    EXPECT_EQ(list.item(4, 1)->text(), "OK");
}

TEST_F(MonitorWindowsTest, ConstellationQualityPaneTakesTheVerdictsColour) {
    CConstellationStatistics* w = make<CConstellationStatistics>();
    w->start();
    EXPECT_EQ(w->pane(CConstellationStatistics::TotalPane).text(), "?");
    struct Case {
        std::uint8_t quality;
        QString text;
        // A default QColor is invalid, which here means the pane is expected not to fill its
        // background at all.
        QColor background;  // invalid: none
    };
    // The expected texts include their padding, so the comparison is on the padded strings.
    // Quality 255 is none of the first three verdicts and gets "Initializing" with no colour.
    const Case cases[] = {
        {0, "    Good        ", QColor(0, 160, 32)},
        {1, "Sufficient     ", QColor(255, 215, 0)},
        {2, "    Bad         ", QColor(160, 32, 0)},
        {255, "Initializing     ", QColor()},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh 61-byte answer. Only the quality byte changes between cases,
        // and 300 is written at offsets 33 and 57.
        std::vector<std::uint8_t> b(61, 0);
        b[0] = 0x83;
        b[1] = 0x13;
        b[2] = 0x33;
        b[4] = c.quality;
        putU32(b, 5 + 4 * 7, 300);
        putU32(b, 57, 300);
        rig.answer(b);
        const QLabel& pane = w->pane(CConstellationStatistics::QualityPane);
        EXPECT_EQ(pane.text(), c.text);
        // All cases go to the same window in order, so going from Bad to 255 also checks that the
        // background fill is turned off again, not just left with the old colour.
        EXPECT_EQ(pane.autoFillBackground(), c.background.isValid()) << c.quality;
        if (c.background.isValid()) {
            EXPECT_EQ(pane.palette().color(QPalette::Window), c.background) << c.quality;
        }
    }
    // After the loop the total pane shows the 300 that the last answer carried.
    EXPECT_EQ(w->pane(CConstellationStatistics::TotalPane).text(), "300 sec");
    EXPECT_EQ(w->list()->item(7, 1)->text(), "--");
}

// The sky plot and the history graph draw in light and dark themes without losing their lines.
TEST_F(MonitorWindowsTest, PlotsDrawOnLightAndDarkPalettes) {
    CGPSStatus* w = make<CGPSStatus>();
    w->start();
    // Two answers five seconds of loop time apart give the history graph more than one point, so
    // it has lines to draw.
    rig.answer(gpsAnswer());
    rig.loop.advance(std::chrono::seconds(5));
    rig.answer(gpsAnswer());
    // Each pass sets the Base, Text and Mid colours of one theme, renders both plots into an image
    // and requires the drawing to span more than 100 of the 240 pixels in width.
    for (const bool dark : {false, true}) {
        QPalette palette;
        palette.setColor(QPalette::Base, dark ? QColor(30, 30, 30) : Qt::white);
        palette.setColor(QPalette::Text, dark ? QColor(230, 230, 230) : Qt::black);
        palette.setColor(QPalette::Mid, dark ? QColor(90, 90, 90) : QColor(160, 160, 160));
        for (QWidget* plot :
             {static_cast<QWidget*>(&w->skyPlot()), static_cast<QWidget*>(&w->history())}) {
            plot->setPalette(palette);
            plot->resize(240, 200);
            QImage image(plot->size(), QImage::Format_RGB32);
            plot->render(&image);
            // inkBounds is given the Base colour as the background to ignore, over the whole
            // image.
            const QRect ink = inkBounds(image, palette.color(QPalette::Base).rgb(), image.rect());
            EXPECT_GT(ink.width(), 100) << plot->objectName().toStdString() << " dark " << dark;
        }
        // The line colour for satellite 7 is picked against the base colour and must differ from
        // it in lightness by more than 60, so it stays visible in both themes.
        const QColor line = Cn0HistoryGraph::lineColour(7, palette.color(QPalette::Base));
        EXPECT_GT(std::abs(line.lightness() - palette.color(QPalette::Base).lightness()), 60);
    }
}

// In a 200-pixel square, elevation 90 lands on the centre (100,100). Elevation 0 at azimuth 0
// lands on the top middle (100,0), and at azimuth 90 on the right edge (200,100). EXPECT_NEAR
// absorbs rounding from the trigonometry.
TEST(SkyPlotGeometry, ZenithInTheMiddleNorthUpEastRight) {
    const QRectF square(0, 0, 200, 200);
    EXPECT_EQ(SkyPlot::position(square, 90, 0), QPointF(100, 100));
    const QPointF north = SkyPlot::position(square, 0, 0);
    EXPECT_NEAR(north.x(), 100, 1e-9);
    EXPECT_NEAR(north.y(), 0, 1e-9);
    const QPointF east = SkyPlot::position(square, 0, 90);
    EXPECT_NEAR(east.x(), 200, 1e-9);
    EXPECT_NEAR(east.y(), 100, 1e-9);
    // With the flag set, 45 gives Bad; without it, 30 gives Intermediate and 45 gives Good.
    EXPECT_EQ(SkyPlot::levelColour(45, true), monitor::CellColour::Bad);
    EXPECT_EQ(SkyPlot::levelColour(30, false), monitor::CellColour::Intermediate);
    EXPECT_EQ(SkyPlot::levelColour(45, false), monitor::CellColour::Good);
}

class ConstLogDlgTest : public MonitorWindowsTest {
protected:
    ConstLogDlgTest() {
        // The folder name includes the process id, so test processes running at the same time do
        // not share a folder. It is created here and removed with its contents in the destructor.
        folder = std::filesystem::temp_directory_path() /
                 ("orvento-logdlg-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    ~ConstLogDlgTest() override { std::filesystem::remove_all(folder); }
    records::RecordContext context() {
        // The context uses the rig's loop, main-window handle and handler, and leaves the last
        // member default-constructed.
        return {&rig.loop, rig.main.handle(), rig.handler.get(), {}};
    }
    std::filesystem::path folder;
    RecordingPrompt prompt;
};

TEST_F(ConstLogDlgTest, ReadsSavesAndOpensTheLog) {
    CConstLogDlg dialog(context(), rig.strings, prompt);
    const auto file = folder / "Constellation Log.txt";
    std::vector<std::filesystem::path> opened;
    // The chooser always answers with the fixed file. The opener only records the path and reports
    // success, so nothing is launched.
    dialog.setFileChooser([&] { return std::optional(file); });
    dialog.setFileOpener([&](const std::filesystem::path& f) {
        opened.push_back(f);
        return true;
    });
    dialog.start();
    dialog.open();
    EXPECT_EQ(dialog.progressBar().maximum(), 50);
    rig.loop.advance(std::chrono::milliseconds(200));
    // After 200 ms of loop time the bar stands at 20 out of its maximum of 50.
    EXPECT_EQ(dialog.progressBar().value(), 20);
    // The first request goes out before any answer, and this call also clears it from rig.sent().
    EXPECT_EQ(rig.sent(), std::vector<std::string>{"83 12 12 00 00"});
    rig.answer("83 12 13 00 00 00 00 00 00 23 D2 D7 B9 0E A3 C9 98 00 00 04 B0");
    // Each bare rig.sent() throws away the next request, so the following answer is read as the
    // reply to it.
    rig.sent();
    rig.answer("84 00 18 01 00 40 06 10 00 53 4E 31 32 33 34 35 36 37 38 39 00");
    rig.sent();
    // The history answer is 5 + 7 × 56 = 397 bytes. 86400 goes in the slot at index 8, and bytes
    // 57 to 60 carry 6, 3 and 2026; the file is expected to show these as "8 visible satellites =
    // 86400" and the heading [06-03-2026].
    std::vector<std::uint8_t> history(5 + 7 * 56, 0);
    history[0] = 0x83;
    history[1] = 0x12;
    history[2] = 0x31;
    putU32(history, 5 + 4 * 8, 86400);
    history[5 + 52] = 6;
    history[5 + 53] = 3;
    putU16(history, 5 + 54, 2026);
    rig.answer(history);
    // After the last answer the dialog has closed by itself, and run() reports the log as written.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.run().outcome(), monitor::ConstLogRun::Outcome::Written);
    EXPECT_EQ(opened, std::vector<std::filesystem::path>{file});
    EXPECT_TRUE(prompt.asked().empty());
    std::ifstream in(file);
    // The whole file is read into one string, which stays empty if the file is missing.
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("[06-03-2026] (UTC+0)"), std::string::npos);
    EXPECT_NE(text.find("Duration for  8 visible satellites = 86400\n"), std::string::npos);
}

TEST_F(ConstLogDlgTest, AbortClosesAtOnceAndNothingFollows) {
    CConstLogDlg dialog(context(), rig.strings, prompt);
    int asked = 0;
    // The chooser counts its calls, so the test can show it was never asked.
    dialog.setFileChooser([&] {
        ++asked;
        return std::optional<std::filesystem::path>();
    });
    dialog.start();
    dialog.open();
    // Clicking Abort hides the dialog at once, without waiting for the request that is still
    // pending.
    dialog.abortButton().click();
    EXPECT_FALSE(dialog.isVisible());
    // This throws away the request sent before the abort, so the later check sees only what the
    // late answer leads to.
    rig.sent();
    rig.answer("83 12 13 00 00 00 00 00 00 23 D2 D7 B9 0E A3 C9 98 00 00 04 B0");
    // The late answer brings no further request, no file question and no prompt.
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(prompt.asked().empty());
}

TEST_F(ConstLogDlgTest, FailureShowsTheReadMessageWithTheErrorIcon) {
    CConstLogDlg dialog(context(), rig.strings, prompt);
    dialog.start();
    dialog.open();
    // The failure notice carries the same three bytes that open the dialog's first request.
    rig.failureNotice(0x831212);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(prompt.asked().size(), 1u);
    EXPECT_EQ(prompt.asked()[0].icon, core::PromptIcon::Error);
    // rfind with position 0 is a starts-with check, so the message may carry more text after this
    // opening.
    EXPECT_EQ(prompt.asked()[0].text.rfind("Problems encountered when reading data", 0), 0u);
}

}  // namespace
}  // namespace orvento::gui::test
