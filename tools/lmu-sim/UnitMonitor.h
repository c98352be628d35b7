#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Constellation.h"
#include "GpsSky.h"
#include "ItemCatalogue.h"
#include "records/GPSData.h"

namespace orvento::sim {

// The GPS items a restart looks at: a self-survey follows in receiver mode 2.
inline constexpr ItemKey kReceiverModeItem{records::CGPSData::kObject,
                                           records::CGPSData::kReceiverMode};
inline constexpr ItemKey kSurveyTimeItem{records::CGPSData::kObject,
                                         records::CGPSData::kSelfSurveyTime};

struct MonitorOptions {
    SkyOptions sky{};
    int historyDays = 0;  // full days of constellation history before the start
    // The unit's clock; the system clock when empty.
    std::function<WallClock::time_point()> clock;
};

// What the simulated unit reports to the status views: the GPS sky, the installation checks with
// the self-survey that a reset starts in receiver mode 2, and the constellation statistics.
class UnitMonitor {
public:
    static constexpr std::uint16_t kSelfSurveyMode = 2;

    explicit UnitMonitor(MonitorOptions options = {});

    Bytes gpsStatus(std::uint8_t object);
    // 8 bytes, or 17 with the survey's progress while one runs.
    Bytes installationStatus();
    Bytes statistics();
    Bytes history();

    // The unit restarted with this receiver mode and survey time (hours; 0 for one hour).
    void booted(std::uint16_t receiverMode, std::uint16_t surveyHours);
    bool surveying();

    GpsSky& sky() { return m_sky; }
    const Constellation& constellation() const { return m_constellation; }

private:
    WallClock::time_point now() const;

    MonitorOptions m_options;
    GpsSky m_sky;
    Constellation m_constellation;
    std::optional<WallClock::time_point> m_surveyStart;
    std::uint32_t m_surveyTotal = 0;
};

// The answer to a status view's request (its operation on its object).
Bytes monitorAnswer(UnitMonitor& monitor, std::uint8_t operation, std::uint8_t object);

}  // namespace orvento::sim
