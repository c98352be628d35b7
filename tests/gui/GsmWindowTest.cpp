// The GSM status window and its dialogs on Qt's offscreen platform, their models on the virtual
// clock with a fake link.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "../monitor/GsmRig.h"
#include "DialogTestSupport.h"
#include "gui/BERMeasurementDlg.h"
#include "gui/DefineNeighborListDlg.h"
#include "gui/GSMStatus.h"
#include "gui/GSMStatusView.h"
#include "gui/RssiHistoryGraph.h"
#include "gui/SelectBandDlg.h"
#include "settings/MemorySettingsStore.h"

// QString in failure messages as its text.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace orvento::gui {
namespace {

using namespace std::chrono_literals;
using monitor::Column;
using monitor::test::Cell;
using monitor::test::FakeLink;
using monitor::test::searchResult;
using test::RecordingPrompt;

// Builds a QColor from monitor::rgb's components, so expected colours compare directly with item
// brushes and grabbed pixels.
QColor colourOf(monitor::Colour colour) {
    const monitor::Rgb rgb = monitor::rgb(colour);
    return {rgb.red, rgb.green, rgb.blue};
}

// The GSM window on the virtual clock, shown, with a fake link in commissioning mode.
struct GsmWindowRig {
    // The link is attached before start(), and the destructor undoes both steps in reverse order.
    GsmWindowRig() {
        window.setLink(&link);
        window.resize(900, 600);
        window.show();
        window.start();
    }
    ~GsmWindowRig() {
        window.stop();
        window.setLink(nullptr);
    }

    // Addresses the hex message to the model's window id, the way the link routes replies.
    void answer(const std::string& hex) { monitor::test::deliver(loop, model().id(), hex); }
    monitor::GSMStatusModel& model() { return window.model(); }
    // The search is running and has found these cells; the receiver measures when flags say so.
    void found(const std::vector<Cell>& cells, std::uint8_t flags = 0x03) {
        answer("83 02 22 00 01");  // commissioning mode: the search starts
        // The flags decide between scanning (0x01, as the context-menu test uses) and measuring
        // (the default 0x03).
        answer(searchResult(2, flags, cells));
        loop.advance(1500ms);  // the progress tick redraws a measuring list
    }
    // Reads the view's item text rather than the model's, so the checks see what the user sees.
    QString cell(int row, Column column) const {
        return window.view().item(row, static_cast<int>(column))->text();
    }

    core::TestLoop loop;
    FakeLink link;
    core::StringTable strings;
    RecordingPrompt prompt;
    settings::MemorySettingsStore store;
    CGSMStatus window{loop, strings, prompt, store};
};

TEST(GsmWindow, TheListShowsTheModelsRows) {
    GsmWindowRig rig;
    rig.found({{37, 62, -58}, {254, 70, -125}});
    const CGSMStatusView& view = rig.window.view();
    // Sixteen rows, from the reference row Ref to N15, and ten columns.
    ASSERT_EQ(view.rowCount(), 16);
    ASSERT_EQ(view.columnCount(), 10);
    EXPECT_EQ(view.horizontalHeaderItem(3)->text(), "RSSI");
    EXPECT_EQ(rig.cell(0, Column::Label), "Ref");
    EXPECT_EQ(rig.cell(15, Column::Label), "N15");
    EXPECT_EQ(rig.cell(0, Column::Bsic), "37");
    EXPECT_EQ(rig.cell(0, Column::Bcch), "62");
    EXPECT_EQ(rig.cell(0, Column::Rssi), "-58 dBm");
    EXPECT_EQ(rig.cell(1, Column::Bsic), "-----") << "BSIC not decoded";
    EXPECT_EQ(rig.cell(1, Column::Rssi), "---- dBm") << "-125 dBm is raised to -120";
    EXPECT_EQ(rig.cell(2, Column::Bcch), "-----") << "empty row";
    EXPECT_EQ(rig.cell(2, Column::Ber), "----");
    // Every column of row 1 must match the model's cellText, so the view shows the model's text
    // unchanged.
    for (int c = 0; c < monitor::kColumns; ++c)
        EXPECT_EQ(rig.cell(1, static_cast<Column>(c)).toStdString(),
                  rig.model().cellText(1, static_cast<Column>(c)))
            << c;
    EXPECT_EQ(rig.window.statusText(), "Measuring..") << "a dot for the tick";
    // The graph has a line for each channel found, in the order the search reported them.
    EXPECT_EQ(rig.window.graph().channels(), (std::vector<std::uint16_t>{62, 70}));

    // The label column keeps its light yellow with black text.
    const QTableWidgetItem* label = view.item(0, 0);
    EXPECT_EQ(label->background().color(), colourOf(monitor::Colour::Label));
    EXPECT_EQ(label->foreground().color(), QColor(Qt::black));
}

// The graph draws on the palette's own colours, so that a dark theme gets a dark graph with light
// text, and each channel found gets its line.
TEST(GsmWindow, GraphFollowsThePalette) {
    GsmWindowRig rig;
    rig.found({{37, 62, -58}, {12, 70, -95}});
    // A second report gives each channel further levels to draw.
    rig.answer(searchResult(2, 0x03, {{37, 62, -60}, {12, 70, -93}}));
    CRssiHistoryGraph& graph = rig.window.graph();
    graph.resize(600, 180);
    // Once with a light palette and once with a dark one.
    for (const auto& [base, text] : {std::pair{QColor(Qt::white), QColor(Qt::black)},
                                     std::pair{QColor(20, 20, 20), QColor(230, 230, 230)}}) {
        QPalette palette = graph.palette();
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        graph.setPalette(palette);
        const QImage image = graph.grab().toImage();
        // The pixel near the bottom-left corner must be the palette's Base colour.
        EXPECT_EQ(image.pixelColor(1, image.height() - 2), base) << base.name().toStdString();
        bool hasText = false;
        bool hasLines[2] = {false, false};
        // The whole image is scanned for any pixel in the text colour and any pixel in each of the
        // first two line colours.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                hasText = hasText || c == text;
                for (std::size_t i = 0; i < 2; ++i)
                    hasLines[i] = hasLines[i] || c == CRssiHistoryGraph::lineColour(i);
            }
        EXPECT_TRUE(hasText) << base.name().toStdString();
        EXPECT_TRUE(hasLines[0] && hasLines[1]) << base.name().toStdString();
    }
}

TEST(GsmWindow, StoppingClearsTheList) {
    GsmWindowRig rig;
    rig.found({{37, 62, -58}});
    ASSERT_EQ(rig.cell(0, Column::Bcch), "62");
    // Stopping puts every row back to its placeholders, unregisters the model from the link and
    // resets the status to Ready.
    rig.window.stop();
    EXPECT_EQ(rig.cell(0, Column::Bcch), "-----");
    EXPECT_FALSE(rig.link.registered(rig.model().id()));
    EXPECT_EQ(rig.window.statusText(), "Ready");
}

// The colour at the left end of a bar cell and near its right end, which a bar never reaches
// unless full.
struct BarPixels {
    QColor start;
    QColor end;
};
// Samples 3 pixels in from each edge of the cell at its vertical centre, on a grab of the
// viewport.
BarPixels barPixels(CGSMStatusView& view, int row, Column column) {
    const QRect cell = view.visualItemRect(view.item(row, static_cast<int>(column)));
    const QImage image = view.viewport()->grab().toImage();
    const int y = cell.center().y();
    return {image.pixelColor(cell.left() + 3, y), image.pixelColor(cell.right() - 3, y)};
}

TEST(GsmWindow, RssiColoursAtTheThresholds) {
    struct Case {
        std::int16_t rssi;
        monitor::Colour colour;
    };
    // -40 and -90 are good while one dBm beyond either is bad, so good levels run from -90 to -40
    // inclusive.
    const Case cases[] = {{-39, monitor::Colour::Bad},
                          {-40, monitor::Colour::Good},
                          {-90, monitor::Colour::Good},
                          {-91, monitor::Colour::Bad}};
    for (const Case& c : cases) {
        GsmWindowRig rig;
        rig.found({{37, 62, c.rssi}});
        const QColor expected = colourOf(c.colour);
        // Good levels are written in the list's own text colour; bad ones stand out.
        const QColor text = c.colour == monitor::Colour::Bad
                                ? expected
                                : rig.window.view().palette().color(QPalette::Text);
        EXPECT_EQ(rig.window.view().item(0, static_cast<int>(Column::Rssi))->foreground().color(),
                  text)
            << c.rssi;
        const BarPixels bar = barPixels(rig.window.view(), 0, Column::RssiBar);
        EXPECT_EQ(bar.start, expected) << c.rssi;
        // None of these levels fills the bar, so its far end still shows the list's Base colour.
        EXPECT_EQ(bar.end, rig.window.view().palette().color(QPalette::Base)) << c.rssi;
    }
}

TEST(GsmWindow, DriftColoursAtTheLimit) {
    struct Case {
        std::int16_t raw;  // 0.0149896229 m/s each
        monitor::Colour colour;
        int percent;
    };
    // -141 × 0.0149896229 ≈ -2.11 m/s is bad and shows 52 %; 133 × 0.0149896229 ≈ 1.99 m/s is good
    // and shows 49 %.
    const Case cases[] = {{-141, monitor::Colour::Bad, 52}, {133, monitor::Colour::Good, 49}};
    for (const Case& c : cases) {
        GsmWindowRig rig;
        rig.found({{37, 62, -60}});
        rig.answer(monitor::test::measurementReport(true, c.raw, {}));
        const QColor expected = colourOf(c.colour);
        EXPECT_EQ(rig.window.view().item(0, static_cast<int>(Column::Drift))->foreground().color(),
                  c.colour == monitor::Colour::Bad
                      ? expected
                      : rig.window.view().palette().color(QPalette::Text))
            << c.raw;
        EXPECT_EQ(rig.model().bar(0, Column::DriftBar)->percent, c.percent);
        // The bar's left end takes the same colour the text check expects for a bad drift, and the
        // plain colour for a good one.
        EXPECT_EQ(barPixels(rig.window.view(), 0, Column::DriftBar).start, expected) << c.raw;
    }
}

TEST(GsmWindow, ContextMenuOffersBerOnlyWhileMeasuring) {
    GsmWindowRig rig;
    rig.found({{37, 62, -58}}, 0x01);  // scanning
    // contextMenu hands the caller a menu to own, which the unique_ptr deletes on each reset.
    std::unique_ptr<QMenu> menu(rig.window.contextMenu(0));
    // The BER action is found by its object name, not by its text, because the text changes with
    // the channel.
    QAction* ber = menu->findChild<QAction*>("command32816");
    ASSERT_NE(ber, nullptr);
    EXPECT_FALSE(ber->isEnabled());
    EXPECT_EQ(ber->text(), "BER Measurement...");

    rig.answer(searchResult(2, 0x03, {{37, 62, -58}}));  // now measuring
    rig.loop.advance(1500ms);
    menu.reset(rig.window.contextMenu(0));
    ber = menu->findChild<QAction*>("command32816");
    EXPECT_TRUE(ber->isEnabled());
    EXPECT_EQ(ber->text(), "BER Measurement for Channel 62...");
    // Building the menu for row 0 also makes that row's channel the selected one.
    EXPECT_EQ(rig.model().selectedChannel(), 62);

    menu.reset(rig.window.contextMenu(5));  // a row without a channel
    EXPECT_FALSE(menu->findChild<QAction*>("command32816")->isEnabled());
    menu.reset(rig.window.contextMenu(std::nullopt));  // below the rows
    EXPECT_TRUE(menu->findChild<QAction*>("command32816")->isEnabled());
}

// A right-click tells the row under the pointer, or none below the rows.
TEST(GsmWindow, RightClickNamesTheRowUnderThePointer) {
    GsmWindowRig rig;
    CGSMStatusView& view = rig.window.view();
    for (int row = 0; row < view.rowCount(); ++row)
        view.setRowHeight(row, 8);  // room below the rows
    std::vector<std::optional<int>> rows;
    QObject::connect(&view, &CGSMStatusView::contextMenuAt,
                     [&](const QPoint&, std::optional<int> row) { rows.push_back(row); });
    const auto click = [&](QWidget* widget, QPoint pos) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
        QApplication::sendEvent(widget, &event);
    };
    click(view.viewport(), view.visualItemRect(view.item(2, 1)).center());
    // A point 3 pixels above the viewport's bottom lies below the last row, so the signal carries
    // no row.
    click(view.viewport(), QPoint(10, view.viewport()->height() - 3));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::optional<int>(2));
    EXPECT_EQ(rows[1], std::nullopt);
}

TEST(GsmWindow, CopyPutsTheModelsTextOnTheClipboard) {
    GsmWindowRig rig;
    rig.found({{37, 62, -58}});
    rig.window.command(CGSMStatus::kCopy);
    // The clipboard gets exactly the model's clipboardText, which starts with a heading line ended
    // by CRLF.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), rig.model().clipboardText());
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("GSM STATUS\r\n"));
}

TEST(GsmWindow, ColumnWidthsAreKeptUnderTheWindowsName) {
    settings::MemorySettingsStore store;
    // Ten widths, one per column; anything else would be refused, as the next test shows.
    const std::vector<std::int32_t> widths{40, 50, 60, 70, 150, 90, 80, 150, 100, 66};
    {
        GsmWindowRig rig;
        rig.window.view().setColumnWidths(widths);
        rig.window.savePlacement();
        // The store is copied out before the rig goes, keeping what savePlacement wrote.
        store = rig.store;
    }
    core::TestLoop loop;
    core::StringTable strings;
    RecordingPrompt prompt;
    CGSMStatus restored(loop, strings, prompt, store);
    // A new window does not take stored widths when it is built, only on restorePlacement.
    EXPECT_NE(restored.view().columnWidths(), widths);
    restored.restorePlacement();
    EXPECT_EQ(restored.view().columnWidths(), widths);
    EXPECT_FALSE(restored.isVisible()) << "restoring does not show the window";
}

TEST(GsmWindow, BadStoredColumnWidthsAreIgnored) {
    GsmWindowRig rig;
    const std::vector<std::int32_t> before = rig.window.view().columnWidths();
    rig.window.view().setColumnWidths({10, 20});                         // too few
    rig.window.view().setColumnWidths({0, -5, 0, 0, 0, 0, 0, 0, 0, 0});  // not positive
    // Both a wrong count and non-positive widths are refused whole, leaving the earlier widths.
    EXPECT_EQ(rig.window.view().columnWidths(), before);
}

TEST(GsmWindow, ClosingOnlyHidesAndStopsThePolls) {
    GsmWindowRig rig;
    rig.found({{37, 62, -58}});
    ASSERT_TRUE(rig.model().progressRunning());
    // Closing hides the window and stops the progress ticks, but the model stays registered with
    // the link.
    rig.window.close();
    EXPECT_FALSE(rig.window.isVisible());
    EXPECT_FALSE(rig.model().progressRunning());
    EXPECT_TRUE(rig.link.registered(rig.model().id())) << "still started";
}

TEST(GsmWindow, MeasuringUnitIsStoppedOnlyWhenTheUserAgrees) {
    // Each case builds its own loop, link, store and prompt, because the prompt answers
    // differently and the window asks only once.
    for (const bool agree : {true, false}) {
        core::TestLoop loop;
        FakeLink link;
        core::StringTable strings;
        settings::MemorySettingsStore store;
        struct Answering final : core::Prompt {
            bool yes = false;
            std::vector<std::string> asked;
            core::PromptAnswer ask(std::string_view text, core::PromptButtons,
                                   core::PromptIcon) override {
                asked.emplace_back(text);
                return yes ? core::PromptAnswer::Yes : core::PromptAnswer::No;
            }
        } prompt;
        prompt.yes = agree;
        CGSMStatus window(loop, strings, prompt, store);
        window.setLink(&link);
        window.show();
        window.start();
        // Drops the requests sent by start(), so the comparison below sees only what follows the
        // question.
        link.taken();
        monitor::test::deliver(loop, window.model().id(), "83 02 22 00 05");  // measuring
        // The question comes after deliver returns, so the test spins Qt's event loop for up to
        // two seconds until it arrives.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !prompt.asked.empty(); }, 2000));
        ASSERT_EQ(prompt.asked.size(), 1u) << agree;
        EXPECT_EQ(prompt.asked[0].rfind("The target device is in the measurement mode.", 0), 0u);
        // Agreeing sends exactly one request; refusing sends nothing.
        EXPECT_EQ(link.taken(),
                  agree ? std::vector<std::string>{"83 02 21 03"} : std::vector<std::string>{})
            << agree;
        window.stop();
        window.setLink(nullptr);
    }
}

// ---- Select Band ----

TEST(SelectBandDlg, OpensWithTheBand) {
    struct Case {
        int band;
        bool useDefault, european, american, b900, b1800;
    };
    // 0 is the default setting, 1 to 3 are the European bands (900, 1800, both) and 4 the American
    // ones.
    const Case cases[] = {
        {0, true, false, false, false, false}, {1, false, true, false, true, false},
        {2, false, true, false, false, true},  {3, false, true, false, true, true},
        {4, false, false, true, false, false},
    };
    core::StringTable strings;
    for (const Case& c : cases) {
        CSelectBandDlg dialog(c.band, strings);
        EXPECT_EQ(dialog.useDefault()->isChecked(), c.useDefault) << c.band;
        EXPECT_EQ(dialog.europeanBands()->isChecked(), c.european) << c.band;
        EXPECT_EQ(dialog.americanBands()->isChecked(), c.american) << c.band;
        EXPECT_EQ(dialog.band900()->isChecked(), c.b900) << c.band;
        EXPECT_EQ(dialog.band1800()->isChecked(), c.b1800) << c.band;
        // The region radios are enabled unless the default is used; the band boxes are enabled
        // only for the European region.
        EXPECT_EQ(dialog.europeanBands()->isEnabled(), !c.useDefault) << c.band;
        EXPECT_EQ(dialog.band900()->isEnabled(), c.european) << c.band;
        EXPECT_EQ(dialog.band(), c.band) << c.band;
    }
}

TEST(SelectBandDlg, InterlocksFollowTheClicks) {
    core::StringTable strings;
    CSelectBandDlg dialog(0, strings);
    dialog.show();
    EXPECT_FALSE(dialog.americanBands()->isEnabled());
    EXPECT_FALSE(dialog.band900()->isEnabled());

    // Clearing the default enables the radios and picks European with 900 ticked, which is band 1.
    QTest::mouseClick(dialog.useDefault(), Qt::LeftButton);  // clear: the radios come alive
    EXPECT_TRUE(dialog.americanBands()->isEnabled());
    EXPECT_TRUE(dialog.europeanBands()->isChecked());
    EXPECT_TRUE(dialog.band900()->isChecked()) << "one band box is ticked";
    EXPECT_EQ(dialog.band(), 1);

    // Unticking the only ticked box ticks the other one, giving band 2; ticking 900 again gives
    // both, band 3.
    QTest::mouseClick(dialog.band900(), Qt::LeftButton);  // the only one ticked
    EXPECT_FALSE(dialog.band900()->isChecked());
    EXPECT_TRUE(dialog.band1800()->isChecked()) << "the other one takes over";
    EXPECT_EQ(dialog.band(), 2);
    QTest::mouseClick(dialog.band900(), Qt::LeftButton);
    EXPECT_EQ(dialog.band(), 3);

    // American disables both band boxes and gives band 4; ticking the default again gives 0.
    QTest::mouseClick(dialog.americanBands(), Qt::LeftButton);
    EXPECT_TRUE(dialog.americanBands()->isChecked());
    EXPECT_FALSE(dialog.europeanBands()->isChecked());
    EXPECT_FALSE(dialog.band900()->isEnabled());
    EXPECT_FALSE(dialog.band1800()->isEnabled());
    EXPECT_EQ(dialog.band(), 4);

    QTest::mouseClick(dialog.useDefault(), Qt::LeftButton);
    EXPECT_FALSE(dialog.americanBands()->isEnabled());
    EXPECT_EQ(dialog.band(), 0);
}

// ---- Show Selected Neighbours ----

struct NeighbourDialogRig {
    // The list is shown in the edit as soon as the dialog is built.
    explicit NeighbourDialogRig(monitor::NeighbourList list = {}) : dialog(list, strings, prompt) {
        dialog.show();
    }
    // Types text over the edit's text (as a user would) and presses OK.
    void enter(const QString& text, bool withBsic) {
        // Clears the edit, then types key by key so that the edit's filtering sees every
        // character.
        dialog.edit()->clear();
        QTest::keyClicks(dialog.edit(), text);
        dialog.bsicIncluded()->setChecked(withBsic);
        test::dialogButton(dialog, QDialogButtonBox::Ok)->click();
    }

    core::StringTable strings;
    RecordingPrompt prompt;
    CDefineNeighborListDlg dialog;
};

TEST(DefineNeighborListDlg, ShowsTheListItWasGiven) {
    // Consecutive channels collapse into a range.
    NeighbourDialogRig plain({{10, 11, 12, 20}, {}});
    EXPECT_EQ(plain.dialog.edit()->text(), "10-12,20");
    EXPECT_FALSE(plain.dialog.bsicIncluded()->isChecked());
    // With BSIC codes the edit alternates channel and code, a missing code showing as 0, and the
    // BSIC box is ticked.
    NeighbourDialogRig pairs({{10, 20}, {5}});
    EXPECT_EQ(pairs.dialog.edit()->text(), "10,5,20,0");
    EXPECT_TRUE(pairs.dialog.bsicIncluded()->isChecked());
}

TEST(DefineNeighborListDlg, RefusesABadListWithItsRules) {
    // In order: a falling range, an empty entry, 17 channels where 16 is the most, a number that
    // is too large, and an odd count of entries with BSIC codes.
    const std::pair<const char*, bool> bad[] = {
        {"12-10", false}, {"5,,6", false}, {"1-17", false}, {"70000", false}, {"10,5,20", true}};
    for (const auto& [text, withBsic] : bad) {
        NeighbourDialogRig rig;
        rig.enter(text, withBsic);
        ASSERT_EQ(rig.prompt.asked().size(), 1u) << text;
        const std::string shown = rig.prompt.asked()[0].text;
        EXPECT_EQ(shown.rfind("Check the validity of the default neighbour list.", 0), 0u) << text;
        EXPECT_NE(shown.find("a maximum of 16 neighbours"), std::string::npos) << shown;
        EXPECT_TRUE(rig.dialog.isVisible()) << text << ": the dialog stays open";
        EXPECT_NE(rig.dialog.result(), QDialog::Accepted) << text;
        // The whole text is selected, so the user can type over it at once.
        EXPECT_EQ(rig.dialog.edit()->selectedText(), QString(text)) << "whole text selected";
    }
}

TEST(DefineNeighborListDlg, TakesAGoodList) {
    struct Case {
        const char* text;
        bool withBsic;
        monitor::NeighbourList list;
    };
    // An empty text is accepted too and replaces the rig's list with an empty one.
    const Case cases[] = {{"10-12,20", false, {{10, 11, 12, 20}, {}}},
                          {"10,5,20,7", true, {{10, 20}, {5, 7}}},
                          {"", false, {}}};
    for (const Case& c : cases) {
        NeighbourDialogRig rig({{1}, {}});
        rig.enter(c.text, c.withBsic);
        EXPECT_TRUE(rig.prompt.asked().empty()) << c.text;
        EXPECT_EQ(rig.dialog.result(), QDialog::Accepted) << c.text;
        EXPECT_EQ(rig.dialog.list(), c.list) << c.text;
    }
}

TEST(DefineNeighborListDlg, TheEditTakesOnlyListCharacters) {
    NeighbourDialogRig rig;
    // Only digits, '-' and ',' get in; letters, spaces and ';' are dropped.
    QTest::keyClicks(rig.dialog.edit(), "1a2 -3,x4;");
    EXPECT_EQ(rig.dialog.edit()->text(), "12-3,4");
}

// ---- BER Measurement ----

struct BerDialogRig {
    BerDialogRig() {
        dialog.show();
        // Drops anything sent while the dialog was being built, so the tests start from an empty
        // link.
        link.taken();
    }
    // Builds a report from four fixed bytes, the flags, a 16-bit zero and then the bit and error
    // counts, and delivers it as hex to the model.
    void answer(std::uint8_t flags, std::uint16_t bits, std::uint16_t errors) {
        core::LmuMessage m;
        for (int b : {0x83, 0x0E, 0x15, 0x00})
            m.appendU8(static_cast<std::uint8_t>(b));
        m.appendU8(flags);
        m.appendU16(0);
        m.appendU16(bits);
        m.appendU16(errors);
        monitor::test::deliver(
            loop, model.id(),
            core::toHex(std::span(m.data(), static_cast<std::size_t>(m.length()))));
    }

    core::TestLoop loop;
    FakeLink link;
    core::StringTable strings;
    // Channels 62, 0xFFFF and 70 with 70 selected; the 0xFFFF row is the empty one the channel box
    // leaves out.
    monitor::BERMeasurementModel model{loop, link, strings, {62, 0xFFFF, 70}, 70};
    CBERMeasurementDlg dialog{model, strings};
};

TEST(BERMeasurementDlg, OpensOnTheSelectedChannelIdle) {
    BerDialogRig rig;
    ASSERT_EQ(rig.dialog.channelBox()->count(), 2) << "empty rows are left out";
    EXPECT_EQ(rig.dialog.channelBox()->currentText(), "70");
    EXPECT_EQ(rig.dialog.startStopButton()->text(), "&Start");
    // Opening the dialog sends no request.
    EXPECT_TRUE(rig.link.requests.empty());
}

TEST(BERMeasurementDlg, StartPollsAndStop) {
    BerDialogRig rig;
    rig.dialog.startStopButton()->click();
    // Start sends one request and turns the button into Stop.
    EXPECT_EQ(rig.link.taken(), std::vector<std::string>{"83 0E 14 00 E0 00 46 00 00"});
    EXPECT_EQ(rig.dialog.startStopButton()->text(), "&Stop");
    rig.loop.advance(2s);
    // Two virtual seconds later a single poll goes out.
    EXPECT_EQ(rig.link.taken(), std::vector<std::string>{"83 0E 14 00 F0"});
    rig.answer(0x0E, 1000, 90);
    EXPECT_EQ(rig.dialog.bitsEdit()->text(), "1000");
    EXPECT_EQ(rig.dialog.errorsEdit()->text(), "90");
    EXPECT_EQ(rig.dialog.berEdit()->text(), "10.0");

    rig.dialog.cumulativeBox()->click();
    rig.answer(0x0E, 1000, 0);
    rig.answer(0x0E, 1000, 0);
    // The 1000 bits from before the click are not counted: the two later reports add up to 2000.
    EXPECT_EQ(rig.dialog.bitsEdit()->text(), "2000") << "cumulative counts grow";

    rig.dialog.startStopButton()->click();
    // Stop sends one request and no poll follows, however long the clock runs; the dialog stays
    // open.
    EXPECT_EQ(rig.link.taken(), std::vector<std::string>{"83 0E 14 00 D0"});
    EXPECT_EQ(rig.dialog.startStopButton()->text(), "&Start");
    rig.loop.advance(10s);
    EXPECT_TRUE(rig.link.taken().empty()) << "no polls after the stop";
    EXPECT_TRUE(rig.dialog.isVisible());
}

TEST(BERMeasurementDlg, ChannelChangeRestartsOnTheNewChannel) {
    BerDialogRig rig;
    rig.dialog.startStopButton()->click();
    rig.answer(0x0E, 1000, 250);
    rig.link.taken();
    // Changing the channel while measuring sends a stop and then a start for the new channel, and
    // clears the counts and the result.
    rig.dialog.channelBox()->setCurrentText("62");
    EXPECT_EQ(rig.link.taken(),
              (std::vector<std::string>{"83 0E 14 00 D0", "83 0E 14 00 E0 00 3E 00 00"}));
    EXPECT_EQ(rig.dialog.bitsEdit()->text(), "0");
    EXPECT_EQ(rig.dialog.berEdit()->text(), "");
    EXPECT_FALSE(rig.model.hasResult());
}

TEST(BERMeasurementDlg, ClosingWhileMeasuringSendsStop) {
    // Both the Close button and Escape send the stop and leave the model idle.
    for (const bool byCloseButton : {true, false}) {
        BerDialogRig rig;
        rig.dialog.startStopButton()->click();
        rig.link.taken();
        if (byCloseButton)
            rig.dialog.closeButton()->click();
        else
            QTest::keyClick(&rig.dialog, Qt::Key_Escape);
        EXPECT_EQ(rig.link.taken(), std::vector<std::string>{"83 0E 14 00 D0"}) << byCloseButton;
        EXPECT_FALSE(rig.dialog.isVisible());
        EXPECT_FALSE(rig.model.measuring());
    }
}

TEST(BERMeasurementDlg, WithoutCommissioningModeStartSaysWhy) {
    BerDialogRig rig;
    // With the link's level at 1, Start sends nothing, stays Start, and the note says why.
    rig.link.level = 1;
    rig.dialog.startStopButton()->click();
    EXPECT_TRUE(rig.link.taken().empty());
    EXPECT_EQ(rig.dialog.startStopButton()->text(), "&Start");
    EXPECT_TRUE(rig.dialog.note()->text().contains("not in commissioning mode"));
}

TEST(BERMeasurementDlg, ClosesWhenTheReceiverLeavesMeasurementMode) {
    BerDialogRig rig;
    rig.dialog.startStopButton()->click();
    rig.link.taken();
    // The model's notice closes the dialog and sends the stop.
    rig.model.receiverLeftMeasurement();
    EXPECT_FALSE(rig.dialog.isVisible());
    EXPECT_EQ(rig.link.taken(), std::vector<std::string>{"83 0E 14 00 D0"});
}

// The window's BER command runs the dialog on the right-clicked channel and hands its results to
// the list; closing it stops the measurement.
TEST(GsmWindow, BerResultsReachTheList) {
    GsmWindowRig rig;
    rig.found({{37, 62, -58}, {12, 70, -71}});
    // Building the menu for row 1 selects channel 70; the temporary deletes the menu at the end of
    // the statement.
    std::unique_ptr<QMenu>(rig.window.contextMenu(1));  // right-click on channel 70
    QString initialChannel;
    QString listText;
    // The zero-delay timer fires inside the modal loop of runBerMeasurement, where the dialog is
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CBERMeasurementDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        initialChannel = dialog->channelBox()->currentText();
        dialog->startStopButton()->click();
        // The last receiver registered is the BER model, which Start has just registered.
        const core::WindowId berModel = rig.link.receivers.back();  // registered by the start
        // 1000 bits, 90 error bits: 10.0 %.
        monitor::test::deliver(rig.loop, berModel, "83 0E 15 00 0E 00 00 03 E8 00 5A");
        rig.loop.advance(1500ms);  // a progress tick copies the result into the row
        listText = rig.cell(1, Column::Ber);
        rig.link.taken();
        // reject() ends the modal loop, so runBerMeasurement returns and the checks below run.
        dialog->reject();
    });
    rig.window.runBerMeasurement();
    EXPECT_EQ(initialChannel, "70");
    EXPECT_EQ(listText, "10.0 %");
    const std::vector<std::string> afterClose = rig.link.taken();
    // The stop is among the requests sent on close, and the window's selected channel is cleared
    // afterwards.
    EXPECT_NE(std::find(afterClose.begin(), afterClose.end(), "83 0E 14 00 D0"), afterClose.end());
    EXPECT_EQ(rig.model().selectedChannel(), monitor::kEmptyValue);
}

TEST(GsmWindow, BerWithoutChannelsSaysSo) {
    GsmWindowRig rig;
    // With no channel found yet, the command shows a message and opens no dialog.
    rig.window.runBerMeasurement();
    ASSERT_EQ(rig.prompt.asked().size(), 1u);
    EXPECT_EQ(rig.prompt.asked()[0].text.rfind("No GSM channel has been found yet.", 0), 0u);
}

}  // namespace
}  // namespace orvento::gui
