#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/StringTable.h"
#include "monitor/MonitorModel.h"

namespace orvento::monitor {

// What a row of the installation check list shows.
enum class InstallState : std::uint8_t {
    NotOk = 0,
    Ok = 1,
    Unknown = 2,
    Off = 3,
    On = 4,
    Undefined = 5,  // "?": no answer, or a value the program does not know
    Survey = 6,
    Locked = 7,
};

// The installation status view's model: five checks (self-tests, GPS fix, clock output, RF levels,
// Q1 transmission), polled every 5 s while the window is visible, and the progress of a GPS
// self-survey when the unit reports one.
//
// The answer is 84 03 1C and five state bytes (8 bytes), or those and the survey's done and total
// seconds as 32-bit numbers at 9 and 13 (17 bytes); answers of other lengths are dropped. The
// survey progress, once reported, stays until a later answer reports it again.
class InstallStatusModel final : public MonitorModel {
public:
    static constexpr int kRows = 5;
    static constexpr std::int32_t kShortLength = 8;
    static constexpr std::int32_t kSurveyLength = 17;
    static constexpr std::chrono::milliseconds kPollInterval{5000};

    InstallStatusModel(MonitorContext context, const core::StringTable& strings);

    const std::array<InstallState, kRows>& states() const { return m_states; }
    std::uint32_t surveyDone() const { return m_surveyDone; }
    std::uint32_t surveyTotal() const { return m_surveyTotal; }
    bool hasSurveyProgress() const { return m_hasSurveyProgress; }

    std::string label(int row) const;
    Cell stateCell(int row) const;
    // The unit's value of a row as the row shows it.
    static InstallState stateOf(int row, std::uint8_t value);

protected:
    void clear() override;
    std::unique_ptr<core::LmuMessage> request() const override;
    bool take(const core::LmuMessage& answer) override;

private:
    const core::StringTable& m_strings;
    std::array<InstallState, kRows> m_states{};
    std::uint32_t m_surveyDone = 0;
    std::uint32_t m_surveyTotal = 0;
    bool m_hasSurveyProgress = false;
};

// The installation status request: 84 03 1B.
std::unique_ptr<core::LmuMessage> installStatusRequest();

}  // namespace orvento::monitor
