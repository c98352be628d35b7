#pragma once

#include <array>

#include "app/dialogs/RecordDialogModel.h"
#include "records/RTDCompensationData.h"

namespace orvento::app {

// "RTD Delay Compensation settings": the number of neighbour cells to compensate and, per cell
// N1-N15, its CI and delay. The rows in use follow the number of channels; OK only closes.
class RtdCompensationModel final : public RecordDialogModel<records::CRTDCompensationData> {
public:
    static constexpr std::size_t kRows = records::CRTDCompensationData::kEntries;
    static constexpr int kChannelCount = 1075;

    explicit RtdCompensationModel(const DialogContext& context);

    // The CI and delay boxes of row n (0-based: N1 is row 0).
    static int ciControl(std::size_t row);
    static int delayControl(std::size_t row);

protected:
    void show() override;
    void textChanged(int control) override;
    Outcome checkFocusLost(int control) override;

private:
    // Enables the first n rows and disables the rest, for a count within the channel range.
    void enableRows();
};

}  // namespace orvento::app
