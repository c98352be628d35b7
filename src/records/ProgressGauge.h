#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace orvento::records {

// A progress bar shown in a pane of the main window's status bar while a long operation runs. It
// exists from creation to destruction; the desktop program supplies the widget, tests a fake.
class ProgressGauge {
public:
    virtual ~ProgressGauge() = default;
    virtual void step() = 0;
    virtual void setPosition(int position) = 0;
};

// Creates a gauge: label beside it, its width in percent of the pane's free width, range
// 0..maximum, in status-bar pane `pane`. May return nullptr (no status bar: nothing is shown).
using GaugeFactory = std::function<std::unique_ptr<ProgressGauge>(
    std::string_view label, int sizePercent, int maximum, int pane)>;

}  // namespace orvento::records
