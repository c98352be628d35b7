#pragma once

namespace orvento::app {

// A rectangle in pixels: left and top inside, right and bottom one past the edge.
struct PaneBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    bool operator==(const PaneBox&) const = default;
};

// Where a progress gauge goes inside a status-bar pane. With a label (labelWidth > 0, the label's
// text width) the gauge starts after the label and four spaces of spaceWidth each; it takes
// sizePercent (clamped to 0..100) of the width that remains. The result never leaves the pane and
// never has a negative width: a label wider than the pane leaves a zero-width gauge at the pane's
// right edge. Negative widths given are taken as 0.
PaneBox placeGauge(PaneBox pane, int labelWidth, int spaceWidth, int sizePercent);

}  // namespace orvento::app
