/*
 * Tests a status bar split into numbered panes: a stretching message pane, fixed panes that widen
 * for long text, key indicator panes, and panes drawn in their own text and background colours,
 * kept as one record per pane so they can be put back after plain text or indicator updates
 * overwrite them. It also tests gauges made by a factory that places a progress bar in a pane
 * beside a label, follows the pane on resize and restores the pane's text and colours when
 * destroyed. The fixture shows the bar in an 800 by 400 window and processes events so panes are
 * laid out before each case.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <memory>

#include "core/StringTable.h"
#include "gui/MMStatusBar.h"
#include "gui/ProgressBar.h"

namespace orvento::gui {
namespace {

// A main window with the status bar, shown and laid out.
class StatusBarTest : public ::testing::Test {
protected:
    StatusBarTest() {
        statusBar = new MMStatusBar(strings, &window);
        window.setStatusBar(statusBar);
        window.resize(800, 400);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Pane rectangles depend on layout, which runs through queued events after show, so those
        // events are processed before any case reads geometry.
        QApplication::processEvents();
    }

    // The colour of a pixel of the status bar as drawn now.
    QColor pixel(QPoint at) {
        // grab renders the widget into a pixmap, so the colour is what painting produced rather
        // than a stored setting.
        const QImage image = statusBar->grab().toImage();
        return image.pixelColor(at);
    }

    core::StringTable strings;
    QMainWindow window;
    MMStatusBar* statusBar = nullptr;
};

TEST_F(StatusBarTest, PanesRunLeftToRightWithTheirWidthsAndTexts) {
    EXPECT_EQ(statusBar->paneRect(1).width(), MMStatusBar::kPane1Width);
    EXPECT_EQ(statusBar->paneRect(2).width(), MMStatusBar::kPane2Width);
    // Each pane must end before the next begins, which checks both their order and that none
    // overlap; the streamed pane number names the failing pair.
    for (int pane = 1; pane < MMStatusBar::kPaneCount; ++pane)
        EXPECT_LT(statusBar->paneRect(pane - 1).right(), statusBar->paneRect(pane).left()) << pane;
    // The message pane takes what the others leave.
    EXPECT_GT(statusBar->paneRect(0).width(), statusBar->width() / 2);

    EXPECT_EQ(statusBar->paneText(0), QString());
    EXPECT_EQ(statusBar->paneText(1), QString());  // the progress pane's text is empty
    EXPECT_EQ(statusBar->paneText(2), QString());  // and so is the access level's
    EXPECT_EQ(statusBar->paneText(3), "CAP");
    EXPECT_EQ(statusBar->paneText(4), "NUM");
    EXPECT_EQ(statusBar->paneText(5), "SCRL");
}

TEST_F(StatusBarTest, AnInformationPaneGrowsToShowItsWholeText) {
    const QString text = "Access Level: Full Control and a little more";
    statusBar->setPaneText(2, text);
    QApplication::processEvents();
    // The pane must be at least as wide as the text's advance plus the margin, so the whole text
    // shows.
    EXPECT_GE(statusBar->paneRect(2).width(),
              statusBar->fontMetrics().horizontalAdvance(text) + MMStatusBar::kTextMargin);
    statusBar->setPaneText(2, "Read");
    QApplication::processEvents();
    // Shorter text shrinks the pane back to its base width.
    EXPECT_EQ(statusBar->paneRect(2).width(), MMStatusBar::kPane2Width);  // never narrower
}

TEST_F(StatusBarTest, InitialTextsComeFromTheStringTable) {
    core::StringTable replaced;
    replaced.replace(core::strings::kProgressPane, "Idle");
    replaced.replace(core::strings::kAccessLevelPane, "Engineer");
    MMStatusBar bar(replaced);
    EXPECT_EQ(bar.paneText(1), "Idle");
    EXPECT_EQ(bar.paneText(2), "Engineer");
}

TEST_F(StatusBarTest, OutOfRangePanesAreIgnored) {
    // -1 and kPaneCount lie just outside both ends of the valid range 0 to kPaneCount - 1.
    for (int pane : {-1, MMStatusBar::kPaneCount}) {
        statusBar->setPaneText(pane, "x");
        statusBar->setPaneColors(pane, "x", Qt::red, std::nullopt);
        EXPECT_EQ(statusBar->paneText(pane), QString());
        EXPECT_TRUE(statusBar->paneRect(pane).isNull());
        EXPECT_EQ(statusBar->paneWidget(pane), nullptr);
        EXPECT_FALSE(statusBar->reapplyColoredPane(pane));
    }
    // The out-of-range setPaneColors calls created no record.
    EXPECT_TRUE(statusBar->coloredPanes().empty());
}

TEST_F(StatusBarTest, KeyIndicatorsAreGreyedUnlessTheKeyIsKnownToBeOn) {
    for (int pane = MMStatusBar::kCapsPane; pane <= MMStatusBar::kScrollPane; ++pane)
        EXPECT_FALSE(statusBar->indicatorEnabled(pane)) << pane;
    // The Scroll Lock state is unknown, and an unknown state greys its indicator just as a known
    // off state does.
    statusBar->setKeyStates(true, false, std::nullopt);
    statusBar->updateKeyIndicators();
    EXPECT_TRUE(statusBar->indicatorEnabled(MMStatusBar::kCapsPane));
    EXPECT_FALSE(statusBar->indicatorEnabled(MMStatusBar::kNumPane));
    EXPECT_FALSE(statusBar->indicatorEnabled(MMStatusBar::kScrollPane));
    EXPECT_FALSE(statusBar->indicatorEnabled(1));  // not an indicator
}

TEST_F(StatusBarTest, ColoredPaneKeepsOneRecordPerPane) {
    statusBar->setPaneColors(1, "Online", Qt::white, QColor(Qt::darkGreen), 3);
    statusBar->setPaneColors(3, "LINK", QColor(), std::nullopt);
    // The second call on pane 1 replaces its record in place: the record stays first, and its
    // indent goes back to the default 0 instead of keeping 3.
    statusBar->setPaneColors(1, "Offline", Qt::yellow, QColor(Qt::red));
    ASSERT_EQ(statusBar->coloredPanes().size(), 2u);
    const auto& first = statusBar->coloredPanes()[0];
    EXPECT_EQ(first.pane, 1);
    EXPECT_EQ(first.text, "Offline");
    EXPECT_EQ(first.textColor, QColor(Qt::yellow));
    EXPECT_EQ(first.background, QColor(Qt::red));
    EXPECT_EQ(first.indent, 0);
    const auto& second = statusBar->coloredPanes()[1];
    EXPECT_EQ(second.pane, 3);
    // No colour given: the palette's text colour; no background: transparent.
    EXPECT_EQ(second.textColor, statusBar->palette().color(QPalette::WindowText));
    EXPECT_FALSE(second.background.has_value());
    EXPECT_EQ(statusBar->paneText(1), "Offline");
    EXPECT_TRUE(statusBar->paneColored(1));
}

TEST_F(StatusBarTest, ColoredPaneIsDrawnInItsColoursWithTheTextIndented) {
    // Empty text leaves the whole pane in the background colour, so its centre pixel must be red.
    statusBar->setPaneColors(2, "", Qt::black, QColor(Qt::red));
    QApplication::processEvents();
    const QRect pane = statusBar->paneRect(2);
    EXPECT_EQ(pixel(pane.center()), QColor(Qt::red));

    // A solid block as text shows where the text starts: 2 pixels plus the indent.
    const QString block(QChar(0x2588));
    statusBar->setPaneColors(2, block + block, Qt::blue, QColor(Qt::white), 10);
    QApplication::processEvents();
    const int y = pane.center().y();
    // Five pixels in lies left of where the indented text starts, so the white background still
    // shows there.
    EXPECT_EQ(pixel({pane.left() + 5, y}), QColor(Qt::white));
    const QFontMetrics metrics(statusBar->font());
    // The blue check only runs when the font has a glyph for the block, since a missing glyph
    // would be drawn differently.
    if (metrics.inFontUcs4(0x2588)) {
        EXPECT_EQ(pixel({pane.left() + MMStatusBar::kTextMargin + 10 + 2, y}), QColor(Qt::blue));
    }
}

TEST_F(StatusBarTest, PlainTextOverColoredPaneUntilReapplied) {
    statusBar->setPaneColors(1, "Coloured", Qt::white, QColor(Qt::darkBlue));
    statusBar->setPaneText(1, "Plain");
    EXPECT_FALSE(statusBar->paneColored(1));
    EXPECT_EQ(statusBar->paneText(1), "Plain");
    // Plain text hides the colouring but keeps the record, which reapplyColoredPane then uses to
    // restore the coloured text.
    ASSERT_EQ(statusBar->coloredPanes().size(), 1u);  // the record stays
    EXPECT_TRUE(statusBar->reapplyColoredPane(1));
    EXPECT_TRUE(statusBar->paneColored(1));
    EXPECT_EQ(statusBar->paneText(1), "Coloured");
}

TEST_F(StatusBarTest, IndicatorUpdateThenReapplyKeepsPaneThreeColoured) {
    statusBar->setPaneColors(3, "LINK", Qt::white, QColor(Qt::darkGreen));
    statusBar->setPaneColors(1, "Other", Qt::white, QColor(Qt::darkBlue));
    statusBar->setPaneText(1, "Plain");
    statusBar->updateKeyIndicators();  // the default update overwrites pane 3
    EXPECT_EQ(statusBar->paneText(3), "CAP");
    EXPECT_FALSE(statusBar->paneColored(3));
    statusBar->reapplyColoredPanes();
    EXPECT_EQ(statusBar->paneText(3), "LINK");
    EXPECT_TRUE(statusBar->paneColored(3));
    // Only pane 3 is restored: other panes keep what was written into them since.
    EXPECT_EQ(statusBar->paneText(1), "Plain");
}

TEST_F(StatusBarTest, SizeChangeReappliesPaneThree) {
    statusBar->setPaneColors(3, "LINK", Qt::white, QColor(Qt::darkGreen));
    statusBar->updateKeyIndicators();
    // The resize makes the status bar reapply pane 3 without an explicit call, undoing the
    // indicator text written just before.
    window.resize(640, 400);
    QApplication::processEvents();
    EXPECT_EQ(statusBar->paneText(3), "LINK");
    EXPECT_TRUE(statusBar->paneColored(3));
}

// --- Gauges ----------------------------------------------------------------------------------

TEST_F(StatusBarTest, GaugeSitsInItsPaneBesideTheLabelAndRestoresThePane) {
    statusBar->setPaneText(1, "Before");
    // The factory returns a callable taking the label, a share, the maximum and the pane; each
    // call makes a gauge whose destruction removes its bar.
    const auto gauges = gaugeFactory(*statusBar);
    auto gauge = gauges("Rd", 100, 20, 1);
    ASSERT_NE(gauge, nullptr);
    QApplication::processEvents();

    const auto bars = statusBar->findChildren<CProgressBar*>();
    ASSERT_EQ(bars.size(), 1);
    const CProgressBar* bar = bars.front();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 20);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(statusBar->paneText(1), "Rd");
    const QRect pane = statusBar->paneRect(1);
    EXPECT_TRUE(pane.contains(bar->geometry())) << "bar outside the pane";
    const QFontMetrics metrics(statusBar->font());
    EXPECT_EQ(bar->geometry().left(),
              pane.left() + metrics.horizontalAdvance("Rd") + 4 * metrics.horizontalAdvance(' '));
    EXPECT_EQ(bar->geometry().right(), pane.right());

    gauge->step();
    gauge->step();
    EXPECT_EQ(bar->value(), 2);
    gauge->setPosition(15);
    EXPECT_EQ(bar->value(), 15);
    // Positions past the maximum of 20 are held at 20, and a step at the end stays there.
    gauge->setPosition(99);  // beyond the range: held at the end
    EXPECT_EQ(bar->value(), 20);
    gauge->step();
    EXPECT_EQ(bar->value(), 20);

    // Destroying the gauge removes its bar and puts back the text the pane had before.
    gauge.reset();
    EXPECT_TRUE(statusBar->findChildren<CProgressBar*>().isEmpty());
    EXPECT_EQ(statusBar->paneText(1), "Before");
}

TEST_F(StatusBarTest, GaugeWithoutLabelTakesItsShareFromThePanesLeftEdge) {
    auto gauge = gaugeFactory(*statusBar)("", 50, 10, 2);
    ASSERT_NE(gauge, nullptr);
    const CProgressBar* bar = statusBar->findChild<CProgressBar*>();
    ASSERT_NE(bar, nullptr);
    const QRect pane = statusBar->paneRect(2);
    EXPECT_EQ(bar->geometry().left(), pane.left());
    // With no label the bar starts at the pane's left edge, and a share of 50 gives half the
    // pane's width at full pane height.
    EXPECT_EQ(bar->geometry().width(), pane.width() / 2);
    EXPECT_EQ(bar->geometry().top(), pane.top());
    EXPECT_EQ(bar->geometry().height(), pane.height());
}

TEST_F(StatusBarTest, GaugeFollowsThePaneWhenTheStatusBarResizes) {
    auto gauge = gaugeFactory(*statusBar)("Wr", 100, 10, 1);
    ASSERT_NE(gauge, nullptr);
    const CProgressBar* bar = statusBar->findChild<CProgressBar*>();
    ASSERT_NE(bar, nullptr);
    const QRect before = bar->geometry();
    window.resize(600, 400);
    QApplication::processEvents();
    const QRect pane = statusBar->paneRect(1);
    // The bar must move or resize with the pane and still end at its right edge.
    EXPECT_NE(bar->geometry(), before);
    EXPECT_TRUE(pane.contains(bar->geometry()));
    EXPECT_EQ(bar->geometry().right(), pane.right());
}

TEST_F(StatusBarTest, GaugeInAColouredPaneGivesTheColoursBack) {
    statusBar->setPaneColors(2, "State", Qt::white, QColor(Qt::darkRed));
    auto gauge = gaugeFactory(*statusBar)("Busy", 60, 5, 2);
    ASSERT_NE(gauge, nullptr);
    // While the gauge is up the pane shows its label uncoloured; destroying the gauge restores the
    // coloured State record.
    EXPECT_FALSE(statusBar->paneColored(2));
    EXPECT_EQ(statusBar->paneText(2), "Busy");
    gauge.reset();
    EXPECT_TRUE(statusBar->paneColored(2));
    EXPECT_EQ(statusBar->paneText(2), "State");
}

TEST_F(StatusBarTest, FactoryRefusesPanesTheStatusBarDoesNotHave) {
    const auto gauges = gaugeFactory(*statusBar);
    EXPECT_EQ(gauges("x", 100, 10, -1), nullptr);
    EXPECT_EQ(gauges("x", 100, 10, MMStatusBar::kPaneCount), nullptr);
    EXPECT_TRUE(statusBar->findChildren<CProgressBar*>().isEmpty());

    CProgressBar bar(*statusBar);
    // A CProgressBar can be created once: the second create fails and writes nothing into pane 2.
    EXPECT_TRUE(bar.create("a", 100, 10, 1));
    EXPECT_FALSE(bar.create("b", 100, 10, 2));  // made once
    EXPECT_EQ(statusBar->paneText(2), QString());
}

TEST_F(StatusBarTest, GaugeOutlivingTheStatusBarIsHarmless) {
    auto owner = std::make_unique<MMStatusBar>(strings);
    const auto gauges = gaugeFactory(*owner);
    auto gauge = gauges("x", 100, 10, 1);
    ASSERT_NE(gauge, nullptr);
    // Destroying the status bar destroys its child bar, so the gauge's calls after this run with
    // no bar left to drive.
    owner.reset();  // takes its bar with it
    gauge->step();
    gauge->setPosition(3);
    gauge.reset();
    // Once the status bar is gone the factory returns nullptr instead of a gauge.
    EXPECT_EQ(gauges("x", 100, 10, 1), nullptr);  // nothing left to show a gauge in
}

TEST_F(StatusBarTest, GaugeInTheMessagePaneHidesWithItDuringATemporaryMessage) {
    auto gauge = gaugeFactory(*statusBar)("Loading", 100, 10, 0);
    ASSERT_NE(gauge, nullptr);
    const CProgressBar* bar = statusBar->findChild<CProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    statusBar->showMessage("Temporary");
    QApplication::processEvents();
    // A temporary message hides the message pane's bar, and clearing the message shows it again
    // inside pane 0.
    EXPECT_FALSE(bar->isVisible());
    statusBar->clearMessage();
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(statusBar->paneRect(0).contains(bar->geometry()));
}

}  // namespace
}  // namespace orvento::gui
