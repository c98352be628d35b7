/*
 * Pins down how the GSM table presents a row: each cell's text, colour and bar, the row labels,
 * the tab-separated clipboard text and the report rows. Every test builds GSMRow values by hand,
 * mostly through cellRow, and passes them to free functions, so no window or link is involved. The
 * screen and the clipboard show the same row differently: the screen puts dashes where a value is
 * unset, while the clipboard prints the row's raw defaults.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "monitor/GSMTable.h"

namespace orvento::monitor {
namespace {

// Gives a found cell with BSIC 12 and BCCH 85; the defaults give a mid-range RSSI and no drift, so
// each case changes only the field it tests.
GSMRow cellRow(std::int16_t rssi = -70, double drift = kNoValue) {
    GSMRow row;
    row.bsic = 12;
    row.bcch = 85;
    row.rssi = rssi;
    row.drift = drift;
    return row;
}

// Row 0 is the reference cell, and any other index n is labelled "N" followed by n.
TEST(GsmTableTest, RowLabelsAreRefThenNeighbourNumbers) {
    EXPECT_EQ(rowLabel(0), "Ref");
    EXPECT_EQ(rowLabel(1), "N1");
    EXPECT_EQ(rowLabel(15), "N15");
}

// A default row has no measured values, so every text column shows only dashes, with no unit, and
// the two bar columns show no text at all.
TEST(GsmTableTest, EmptyRowShowsDashesWithoutUnits) {
    const GSMRow row;
    const struct {
        Column column;
        const char* text;
    } cases[] = {
        {Column::Bsic, "-----"},     {Column::Bcch, "-----"}, {Column::Rssi, "----"},
        {Column::RssiRange, "----"}, {Column::Drift, "----"}, {Column::DriftRange, "----"},
        {Column::Ber, "----"},       {Column::RssiBar, ""},   {Column::DriftBar, ""},
    };
    // Streaming the column as an int makes a failing case name its column.
    for (const auto& c : cases)
        EXPECT_EQ(cellText(row, 3, c.column), c.text) << static_cast<int>(c.column);
}

TEST(GsmTableTest, CellTextsOfAFoundCell) {
    struct Case {
        const char* name;
        void (*change)(GSMRow&);
        Column column;
        const char* text;
    };
    // Each case starts from a fresh cellRow and applies one change. Unset values keep the column's
    // unit after the dashes, unlike the empty row. A range shows only when both ends are set and
    // differ, so equal ends give dashes. BER needs both bounds, and equal bounds print one value.
    // Values have one decimal, so a drift maximum of 1.25 shows as 1.2.
    const Case cases[] = {
        {"bsic", [](GSMRow&) {}, Column::Bsic, "12"},
        {"bsic not decoded", [](GSMRow& r) { r.bsic = kBsicNotDecoded; }, Column::Bsic, "-----"},
        {"bcch", [](GSMRow&) {}, Column::Bcch, "85"},
        {"rssi", [](GSMRow&) {}, Column::Rssi, "-70 dBm"},
        {"rssi at the floor", [](GSMRow& r) { r.rssi = kRssiFloor; }, Column::Rssi, "---- dBm"},
        {"rssi range unset", [](GSMRow&) {}, Column::RssiRange, "---- dBm"},
        {"rssi range equal",
         [](GSMRow& r) {
             r.rssiMin = -70;
             r.rssiMax = -70;
         },
         Column::RssiRange, "---- dBm"},
        {"rssi range",
         [](GSMRow& r) {
             r.rssiMin = -75;
             r.rssiMax = -68;
         },
         Column::RssiRange, "-75 / -68 dBm"},
        {"no drift", [](GSMRow&) {}, Column::Drift, "---- m/s"},
        {"drift", [](GSMRow& r) { r.drift = -2.1; }, Column::Drift, "-2.1 m/s"},
        {"drift range",
         [](GSMRow& r) {
             r.driftMin = -0.5;
             r.driftMax = 1.25;
         },
         Column::DriftRange, "-0.5 / 1.2 m/s"},
        {"no ber", [](GSMRow&) {}, Column::Ber, "---- %"},
        {"one ber bound missing", [](GSMRow& r) { r.berLow = 2.0; }, Column::Ber, "---- %"},
        {"ber range",
         [](GSMRow& r) {
             r.berLow = 1.0;
             r.berHigh = 2.5;
         },
         Column::Ber, "1.0 - 2.5 %"},
        {"ber single",
         [](GSMRow& r) {
             r.berLow = 3.0;
             r.berHigh = 3.0;
         },
         Column::Ber, "3.0 %"},
    };
    for (const Case& c : cases) {
        GSMRow row = cellRow();
        c.change(row);
        EXPECT_EQ(cellText(row, 2, c.column), c.text) << c.name;
    }
}

// The expected percentages fit (rssi + 120) * 100 / 120 with the fraction cut: -38 gives 68.3, so
// 68, and -120 gives 0. Levels from -40 to -90 dBm are Good and those outside are Bad, so each
// threshold is tested from both sides; the mark at 25 percent sits at -90 dBm.
TEST(GsmTableTest, RssiColourAndBarAtTheThresholds) {
    const struct {
        std::int16_t rssi;
        Colour colour;
        int percent;
    } cases[] = {
        {-38, Colour::Bad, 68},  {-39, Colour::Bad, 67}, {-40, Colour::Good, 66},
        {-90, Colour::Good, 25}, {-91, Colour::Bad, 24}, {-120, Colour::Bad, 0},
    };
    for (const auto& c : cases) {
        const GSMRow row = cellRow(c.rssi);
        // Only a bad level changes the text's colour; the bar is green or red.
        const Colour text = c.colour == Colour::Bad ? Colour::Bad : Colour::WindowText;
        EXPECT_EQ(textColour(row, Column::Rssi), text) << c.rssi;
        const auto level = bar(row, Column::RssiBar);
        ASSERT_TRUE(level && level->percent) << c.rssi;
        EXPECT_EQ(*level->percent, c.percent) << c.rssi;
        EXPECT_EQ(level->colour, c.colour) << c.rssi;
        EXPECT_EQ(level->markPercent, 25);
    }
}

// The bar uses the drift's magnitude, so -2.0 and 2.0 both give 50; the expected values fit
// |drift| / 4 * 100 with the fraction cut, so -2.1 gives 52.5, so 52, and 5.5 is capped at 100. A
// magnitude above 2.0 is Bad, and the mark at 50 percent sits at that limit.
TEST(GsmTableTest, DriftColourAndBar) {
    const struct {
        double drift;
        Colour colour;
        int percent;
    } cases[] = {
        {-2.1, Colour::Bad, 52}, {2.0, Colour::Good, 50}, {-2.0, Colour::Good, 50},
        {0.4, Colour::Good, 10}, {5.5, Colour::Bad, 100},
    };
    for (const auto& c : cases) {
        const GSMRow row = cellRow(-70, c.drift);
        const Colour text = c.colour == Colour::Bad ? Colour::Bad : Colour::WindowText;
        EXPECT_EQ(textColour(row, Column::Drift), text) << c.drift;
        const auto level = bar(row, Column::DriftBar);
        ASSERT_TRUE(level && level->percent) << c.drift;
        EXPECT_EQ(*level->percent, c.percent) << c.drift;
        EXPECT_EQ(level->colour, c.colour) << c.drift;
        EXPECT_EQ(level->markPercent, 50);
    }
}

// Without a drift the bar still exists so its mark is drawn, but its percent is empty and the text
// keeps the window colour.
TEST(GsmTableTest, NoDriftHasNoBarButKeepsTheMark) {
    const auto level = bar(cellRow(), Column::DriftBar);
    ASSERT_TRUE(level);
    EXPECT_FALSE(level->percent);
    EXPECT_EQ(level->markPercent, 50);
    EXPECT_EQ(textColour(cellRow(), Column::Drift), Colour::WindowText);
}

// Walks every entry of kColumnLayout, so a column added there is covered without changing the
// test; the RGB values of three colours are pinned too.
TEST(GsmTableTest, OnlyTheBarColumnsHaveBarsAndOnlyTheLabelColumnIsYellow) {
    for (const auto& layout : kColumnLayout) {
        const bool isBar = layout.column == Column::RssiBar || layout.column == Column::DriftBar;
        EXPECT_EQ(bar(cellRow(), layout.column).has_value(), isBar);
        EXPECT_EQ(background(layout.column),
                  layout.column == Column::Label ? Colour::Label : Colour::Window);
    }
    EXPECT_EQ(rgb(Colour::Label), (Rgb{250, 230, 150}));
    EXPECT_EQ(rgb(Colour::Good), (Rgb{0, 160, 32}));
    EXPECT_EQ(rgb(Colour::Bad), (Rgb{160, 32, 0}));
}

constexpr const char* kClipboardHeader =
    "GSM STATUS\r\n\r\n"
    "BSIC \tBCCH \tRSSI    \tRSSI Min / Max\tDrift   \tDrift Min / Max \tBER     \r\n"
    "-----\t-----\t--------\t--------------\t--------\t----------------\t-------\r\n";

// With no results each of the kGsmRows lines prints the row's raw defaults instead of dashes, so
// the clipboard always has one line per row.
TEST(GsmTableTest, ClipboardWithNoResultHasSixteenEmptyLines) {
    std::string expected = kClipboardHeader;
    for (int i = 0; i < kGsmRows; ++i)
        expected += "65535\t65535\t-120 dBm\t -- dBm\t  --    \t   --   \t\t --\r\n";
    EXPECT_EQ(clipboardText(GSMRows{}), expected);
}

// Only row 0 is checked: the line compared is the text after the header, cut just after its first
// '\n'. Fields are padded to fixed widths and joined by tabs, and drift extremes print only when a
// drift is present.
TEST(GsmTableTest, ClipboardLinesByteForByte) {
    struct Case {
        const char* name;
        void (*change)(GSMRow&);
        const char* line;
    };
    const Case cases[] = {
        {"found, not measured", [](GSMRow&) {},
         "   12\t   85\t -70 dBm\t -- dBm\t  --    \t   --   \t\t --\r\n"},
        {"rssi extremes",
         [](GSMRow& r) {
             r.rssiMin = -75;
             r.rssiMax = -68;
         },
         "   12\t   85\t -70 dBm\t -75 / -68 dBm\t  --    \t   --   \t\t --\r\n"},
        {"drift without extremes", [](GSMRow& r) { r.drift = -2.1; },
         "   12\t   85\t -70 dBm\t -- dBm\t-2.1 m/s\t   --   \t\t --\r\n"},
        {"drift with extremes",
         [](GSMRow& r) {
             r.drift = 1.5;
             r.driftMin = -0.3;
             r.driftMax = 1.5;
         },
         "   12\t   85\t -70 dBm\t -- dBm\t 1.5 m/s\t  -0.3 /  1.5 m/s  \t --\r\n"},
        {"extremes but no drift",
         [](GSMRow& r) {
             r.driftMin = -0.3;
             r.driftMax = 1.5;
         },
         "   12\t   85\t -70 dBm\t -- dBm\t  --    \t   --   \t\t --\r\n"},
        {"ber range",
         [](GSMRow& r) {
             r.berLow = 0.5;
             r.berHigh = 1.5;
         },
         "   12\t   85\t -70 dBm\t -- dBm\t  --    \t   --   \t\t0.5 - 1.5 %\r\n"},
        {"ber single",
         [](GSMRow& r) {
             r.berLow = 2.0;
             r.berHigh = 2.0;
         },
         "   12\t   85\t -70 dBm\t -- dBm\t  --    \t   --   \t\t2.0 %\r\n"},
    };
    for (const Case& c : cases) {
        GSMRows rows;
        rows[0] = cellRow();
        c.change(rows[0]);
        const std::string text = clipboardText(rows);
        const std::string first = text.substr(std::string(kClipboardHeader).size());
        EXPECT_EQ(first.substr(0, first.find('\n') + 1), c.line) << c.name;
    }
}

// Rows whose BSIC is kBsicNotDecoded are left out, as are the default rows, so only rows 0 and 2
// remain. Drift and BER are given in tenths with the fraction cut, not rounded: -2.0985 gives -20
// and 1.26 gives 12. A missing drift or BER comes out as 2550.
TEST(GsmTableTest, ReportHasTheRowsWithAKnownBsicInTenths) {
    GSMRows rows;
    rows[0] = cellRow(-70, -2.0985);
    rows[0].berLow = 1.26;
    rows[0].berHigh = 3.0;
    rows[1] = cellRow();
    rows[1].bsic = kBsicNotDecoded;
    rows[2] = cellRow(-95);
    rows[2].bsic = 7;
    rows[2].bcch = 102;
    const std::vector<ReportRow> expected{
        {85, 12, -70, -20, 12, 30},
        {102, 7, -95, 2550, 2550, 2550},
    };
    EXPECT_EQ(reportRows(rows), expected);
}

}  // namespace
}  // namespace orvento::monitor
