/*
 * Builds the model of the RTD delay compensation dialog: a channel count box, plus a CI box and a
 * delay box for each row, all filled from the record's fields once a read succeeds. The channel
 * count decides which rows are enabled, both when the values are first shown and whenever its text
 * changes. When a box loses focus, the count and the CI boxes are checked against their field
 * ranges.
 */
#include "app/dialogs/RtdCompensationModel.h"

#include <algorithm>

namespace orvento::app {

namespace {

// The boxes of N1-N8 and of N9-N15 are numbered in two runs.
constexpr int kCiFirst = 1044;
constexpr int kCiNinth = 1068;
constexpr int kDelayFirst = 1060;
constexpr int kDelayNinth = 1084;
constexpr std::size_t kFirstRun = 8;

// Maps a 0-based row to its box id: rows below kFirstRun count up from first, later rows count up
// from ninth. For CI, row 0 gives 1044, row 7 gives 1051 and row 8 gives 1068; for delay, row 0
// gives 1060 and row 8 gives 1084.
int inRuns(std::size_t row, int first, int ninth) {
    return row < kFirstRun ? first + static_cast<int>(row)
                           : ninth + static_cast<int>(row - kFirstRun);
}

}  // namespace

int RtdCompensationModel::ciControl(std::size_t row) {
    return inRuns(row, kCiFirst, kCiNinth);
}

int RtdCompensationModel::delayControl(std::size_t row) {
    return inRuns(row, kDelayFirst, kDelayNinth);
}

RtdCompensationModel::RtdCompensationModel(const DialogContext& context)
    : RecordDialogModel(context) {
    // Controls are added in this order: the count, then the CI and delay boxes of each row, then
    // OK and Cancel. Only Cancel is added with enabled set; show() enables the count box once the
    // read has filled it.
    add({.id = kChannelCount, .entryMode = 1});
    for (std::size_t row = 0; row < kRows; ++row) {
        add({.id = ciControl(row), .entryMode = 1});
        add({.id = delayControl(row), .entryMode = 2});
    }
    add({.id = kIdOk, .kind = ControlKind::Button});
    add({.id = kIdCancel, .kind = ControlKind::Button, .enabled = true});
}

void RtdCompensationModel::show() {
    at(kChannelCount).text = fieldText("channelCount");
    for (std::size_t row = 0; row < kRows; ++row) {
        at(ciControl(row)).text = fieldText("ci", row);
        at(delayControl(row)).text = fieldText("delay", row);
    }
    at(kChannelCount).enabled = true;
    // The rows follow the count just read from the unit: a count of 3 enables rows 0 to 2 and
    // disables the rest.
    enableRows();
}

void RtdCompensationModel::textChanged(int control) {
    // Only the count box affects other controls; edits to CI or delay boxes are not passed to
    // changed() here.
    if (control != kChannelCount) return;
    enableRows();
    changed();
}

void RtdCompensationModel::enableRows() {
    const records::ValueRange range = field("channelCount")->entryRange();
    // Text that is not an integer yields -1, which leaves the rows as they are unless the field's
    // range admits -1.
    const auto count = integerIn(kChannelCount).value_or(-1);
    // An empty box counts as no channels; a count out of range leaves the rows as they are.
    const std::int64_t rows = text(kChannelCount).empty() ? 0 : count;
    if (!withinRange(rows, range)) return;
    for (std::size_t row = 0; row < kRows; ++row)
        setEnabled({ciControl(row), delayControl(row)}, static_cast<std::int64_t>(row) < rows);
}

Outcome RtdCompensationModel::checkFocusLost(int control) {
    const auto value = integerIn(control);
    // Text that does not parse as an integer gets no warning here.
    if (!value) return Outcome::none();
    if (control == kChannelCount) {
        const records::ValueRange range = field("channelCount")->entryRange();
        if (withinRange(*value, range)) return Outcome::none();
        return Outcome::warning(core::strings::kChannelCountRange,
                                message(core::strings::kChannelCountRange,
                                        {boundText(range.min), boundText(range.max)}),
                                control);
    }
    // Delay boxes match no branch and end with no warning. A CI box is checked against the shared
    // "ci" field range, and the warning names that box.
    for (std::size_t row = 0; row < kRows; ++row) {
        if (control != ciControl(row)) continue;
        const records::ValueRange range = field("ci")->entryRange();
        if (withinRange(*value, range)) return Outcome::none();
        return Outcome::warning(
            core::strings::kCiRange,
            message(core::strings::kCiRange, {boundText(range.min), boundText(range.max)}),
            control);
    }
    return Outcome::none();
}

}  // namespace orvento::app
