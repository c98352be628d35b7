#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/StringTable.h"
#include "monitor/MonitorModel.h"

namespace orvento::monitor {

// The unit's verdict on the constellation it has seen.
enum class ConstellationQuality : int {
    None = -1,
    Good = 0,
    Sufficient = 1,
    Bad = 2,
    Initializing = 255,
};

// The constellation statistics view's model: for 0 to 12 visible satellites the seconds spent
// with that many in view, the total and the quality, polled every 5 s while the window is visible.
//
// The answer (83 13 33): status at 3 (0: valid), quality at 4, the thirteen durations as 32-bit
// numbers from 5, the total at 57. An answer with another status is ignored; one that ends early
// stops the reading where it ends (what was read keeps its value) and is not shown.
class ConstellationStatisticsModel final : public MonitorModel {
public:
    static constexpr int kRows = 13;
    static constexpr std::chrono::milliseconds kPollInterval{5000};

    ConstellationStatisticsModel(MonitorContext context, const core::StringTable& strings);

    const std::array<std::uint32_t, kRows>& durations() const { return m_durations; }
    std::uint32_t totalDuration() const { return m_total; }
    int quality() const { return m_quality; }
    bool valid() const { return m_valid; }

    std::string rowText(int row) const { return std::to_string(row); }
    Cell durationCell(int row) const;
    // "1234 sec", or "?".
    std::string totalText() const;
    // The quality pane: its text and its background (WindowText: none).
    Cell qualityCell() const;

protected:
    void clear() override;
    std::unique_ptr<core::LmuMessage> request() const override;
    bool take(const core::LmuMessage& answer) override;

private:
    const core::StringTable& m_strings;
    std::array<std::uint32_t, kRows> m_durations{};
    std::uint32_t m_total = 0;
    int m_quality = static_cast<int>(ConstellationQuality::None);
    bool m_valid = false;
};

// The statistics request: 83 13 32 00 00.
std::unique_ptr<core::LmuMessage> constellationStatisticsRequest();

}  // namespace orvento::monitor
