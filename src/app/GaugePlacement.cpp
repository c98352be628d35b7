#include "app/GaugePlacement.h"

#include <algorithm>

namespace orvento::app {

namespace {
constexpr int kSpacesAfterLabel = 4;
}

PaneBox placeGauge(PaneBox pane, int labelWidth, int spaceWidth, int sizePercent) {
    const int size = std::clamp(sizePercent, 0, 100);
    // A pane given inverted is treated as empty at its left edge.
    pane.right = std::max(pane.right, pane.left);
    PaneBox bar = pane;
    if (labelWidth > 0) {
        // Computed in long long: absurd font metrics must not overflow into a negative offset.
        const long long offset =
            static_cast<long long>(labelWidth) +
            kSpacesAfterLabel * static_cast<long long>(std::max(spaceWidth, 0));
        bar.left = static_cast<int>(std::min<long long>(pane.left + offset, pane.right));
    }
    const long long free = bar.right - bar.left;
    bar.right -= static_cast<int>((100 - size) * free / 100);
    bar.right = std::max(bar.right, bar.left);
    return bar;
}

}  // namespace orvento::app
