#pragma once

#include <cstdint>
#include <string>

#include "core/StringTable.h"

// The numbered texts of the monitoring views and the constellation log. The program's string
// table may replace any of them by number; these are the built-in texts.
namespace orvento::monitor {

namespace strings {
inline constexpr std::uint32_t kLogNotCreated = 106;
inline constexpr std::uint32_t kSelfTestsLabel = 61217;
inline constexpr std::uint32_t kGpsFixLabel = 61218;
inline constexpr std::uint32_t kClockOutputLabel = 61219;
inline constexpr std::uint32_t kRfLevelsLabel = 61220;
inline constexpr std::uint32_t kQ1TransmissionLabel = 61221;
inline constexpr std::uint32_t kStatusHeading = 61222;
inline constexpr std::uint32_t kNotOk = 61223;
inline constexpr std::uint32_t kOk = 61224;
inline constexpr std::uint32_t kUnknown = 61225;
inline constexpr std::uint32_t kOn = 61226;
inline constexpr std::uint32_t kOff = 61227;
inline constexpr std::uint32_t kLatitudePane = 61270;
inline constexpr std::uint32_t kLongitudePane = 61271;
inline constexpr std::uint32_t kPositionPane = 61272;
inline constexpr std::uint32_t kAltitudePane = 61299;
inline constexpr std::uint32_t kLocked = 61300;
inline constexpr std::uint32_t kSurvey = 61301;
inline constexpr std::uint32_t kTotalTimePane = 61307;
inline constexpr std::uint32_t kTotalTimeValuePane = 61308;
inline constexpr std::uint32_t kQualityLabelPane = 61309;
inline constexpr std::uint32_t kQualityPane = 61310;
inline constexpr std::uint32_t kQualityGood = 61311;
inline constexpr std::uint32_t kQualitySufficient = 61312;
inline constexpr std::uint32_t kQualityBad = 61313;
inline constexpr std::uint32_t kQualityInitializing = 61314;
inline constexpr std::uint32_t kNoHistory = 61315;
inline constexpr std::uint32_t kSaveLogTitle = 61316;
inline constexpr std::uint32_t kLogHeading = 61317;
inline constexpr std::uint32_t kLogDayHeading = 61318;
inline constexpr std::uint32_t kLogDurationLine = 61319;
inline constexpr std::uint32_t kUtcTimePane = 61321;
inline constexpr std::uint32_t kTimePane = 61322;
// This program's own texts.
inline constexpr std::uint32_t kLogReadFailed = 62250;
inline constexpr std::uint32_t kLogDialogCaption = 62251;
inline constexpr std::uint32_t kSkyPlotCaption = 62252;
inline constexpr std::uint32_t kCn0HistoryCaption = 62253;
inline constexpr std::uint32_t kLogNotOpened = 62254;
}  // namespace strings

// The text by number: the table's replacement when it has one, otherwise the built-in text.
std::string text(const core::StringTable& table, std::uint32_t id);
// The built-in text alone (empty for a number that is not the views').
std::string builtInText(std::uint32_t id);

}  // namespace orvento::monitor
