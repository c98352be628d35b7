/*
 * Table test of placeGauge, which fits a gauge bar into a status pane after an optional label.
 * Each row gives the pane, the label width, the space width and a size percentage, with the
 * expected box; every result must also have non-negative width and lie between the pane's left
 * edge and its right edge.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>

#include "app/GaugePlacement.h"

namespace orvento::app {

// Lets gtest print a PaneBox as its four edges when an expectation fails.
void PrintTo(const PaneBox& b, std::ostream* os) {
    *os << "{" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << "}";
}

namespace {

struct Placement {
    const char* name;
    PaneBox pane;
    int labelWidth;
    int spaceWidth;
    int sizePercent;
    PaneBox expected;
};

class GaugePlacementTest : public ::testing::TestWithParam<Placement> {};

TEST_P(GaugePlacementTest, PlacesTheGaugeInsideThePane) {
    const Placement& c = GetParam();
    const PaneBox bar = placeGauge(c.pane, c.labelWidth, c.spaceWidth, c.sizePercent);
    EXPECT_EQ(bar, c.expected);
    EXPECT_GE(bar.width(), 0);
    EXPECT_GE(bar.left, c.pane.left);
    // The max covers an inverted pane, whose right edge lies left of its left edge.
    EXPECT_LE(bar.right, std::max(c.pane.right, c.pane.left));
}

// A pane 100..300 wide, 2..20 high; a label 50 wide with 4-pixel spaces moves the bar to 166.
constexpr PaneBox kPane{100, 2, 300, 20};

// The bar starts at the pane's left plus the label width plus four times the space width, 100 + 50
// + 16 = 166, leaving 134 to the right edge; 50 percent keeps 67 and ends at 233. A label and
// spaces reaching the right edge give a bar of zero width at 300, and without a label no spaces
// are added.
INSTANTIATE_TEST_SUITE_P(
    Table, GaugePlacementTest,
    ::testing::Values(
        Placement{"NoLabelFullSize", kPane, 0, 4, 100, {100, 2, 300, 20}},
        Placement{"NoLabelHalf", kPane, 0, 4, 50, {100, 2, 200, 20}},
        Placement{"LabelFullSizeFillsToTheRightEdge", kPane, 50, 4, 100, {166, 2, 300, 20}},
        Placement{"LabelHalfOfTheRest", kPane, 50, 4, 50, {166, 2, 233, 20}},
        // (100 - 33) * 134 / 100 = 89.78, truncated: the bar keeps 45 of 134 pixels.
        Placement{"RemainderIsTruncated", kPane, 50, 4, 33, {166, 2, 211, 20}},
        Placement{"SizeZeroHasNoWidth", kPane, 50, 4, 0, {166, 2, 166, 20}},
        Placement{"NoLabelSizeZero", kPane, 0, 4, 0, {100, 2, 100, 20}},
        Placement{"SizeAboveHundredIsHundred", kPane, 50, 4, 250, {166, 2, 300, 20}},
        Placement{"NegativeSizeIsZero", kPane, 50, 4, -20, {166, 2, 166, 20}},
        Placement{"LabelWiderThanThePane", kPane, 400, 4, 100, {300, 2, 300, 20}},
        Placement{"LabelAndSpacesJustFillThePane", kPane, 184, 4, 100, {300, 2, 300, 20}},
        Placement{"HugeLabelDoesNotOverflow", kPane, INT_MAX, INT_MAX, 100, {300, 2, 300, 20}},
        Placement{"NegativeLabelWidthIsNoLabel", kPane, -30, 4, 100, {100, 2, 300, 20}},
        Placement{"NegativeSpaceWidthIsZero", kPane, 50, -4, 100, {150, 2, 300, 20}},
        Placement{"EmptyPane", PaneBox{40, 0, 40, 10}, 10, 3, 100, {40, 0, 40, 10}},
        Placement{"InvertedPaneIsEmpty", PaneBox{40, 0, 30, 10}, 0, 3, 100, {40, 0, 40, 10}}),
    [](const ::testing::TestParamInfo<Placement>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace orvento::app
