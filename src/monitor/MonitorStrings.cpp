#include "monitor/MonitorStrings.h"

#include <array>

namespace orvento::monitor {

namespace {

struct BuiltIn {
    std::uint32_t id;
    const char* text;
};

// clang-format off
constexpr std::array kBuiltIn = {
    BuiltIn{strings::kLogNotCreated,
            "Problems encountered when creating Constellation log \nTry again and if the problem "
            "persists, try to disconnect and\nreconnect to the target device."},
    BuiltIn{strings::kSelfTestsLabel, "LMU internal self-tests:"},
    BuiltIn{strings::kGpsFixLabel, "GPS fix:"},
    BuiltIn{strings::kClockOutputLabel, "Clock output:"},
    BuiltIn{strings::kRfLevelsLabel, "RF levels:"},
    BuiltIn{strings::kQ1TransmissionLabel, "Q1 transmission:"},
    BuiltIn{strings::kStatusHeading, "Status"},
    BuiltIn{strings::kNotOk, "Not OK"},
    BuiltIn{strings::kOk, "OK"},
    BuiltIn{strings::kUnknown, "Unknown"},
    BuiltIn{strings::kOn, "On"},
    BuiltIn{strings::kOff, "Off"},
    BuiltIn{strings::kLatitudePane, "N 00\xC2\xB0" "00'00.000\""},
    BuiltIn{strings::kLongitudePane, "E 000\xC2\xB0" "00'00.000\""},
    BuiltIn{strings::kPositionPane, "Position:"},
    BuiltIn{strings::kAltitudePane, "00000.00 m "},
    BuiltIn{strings::kLocked, "Locked"},
    BuiltIn{strings::kSurvey, "Survey"},
    BuiltIn{strings::kTotalTimePane, "Total Time:"},
    BuiltIn{strings::kTotalTimeValuePane, "0 seconds"},
    BuiltIn{strings::kQualityLabelPane, "Status:"},
    BuiltIn{strings::kQualityPane, "%s         "},
    BuiltIn{strings::kQualityGood, "    Good        "},
    BuiltIn{strings::kQualitySufficient, "Sufficient     "},
    BuiltIn{strings::kQualityBad, "    Bad         "},
    BuiltIn{strings::kQualityInitializing, "Initializing     "},
    BuiltIn{strings::kNoHistory,
            "No Constellation Statistics is available, because minimum of\nconstellation "
            "statistics data has not been collected yet"},
    BuiltIn{strings::kSaveLogTitle, "Save Constellation Statistics Log"},
    BuiltIn{strings::kLogHeading,
            "\t\t\tGPS Constellation Statistics\n\t\t\t----------------------------\n"},
    BuiltIn{strings::kLogDayHeading, "\n\n[%s] (UTC+0)\n----------------------------\n\n"},
    BuiltIn{strings::kLogDurationLine, "Duration for %2d visible satellites = %ld"},
    BuiltIn{strings::kUtcTimePane, "UTC+0 Time:"},
    BuiltIn{strings::kTimePane, " 00:00:00 "},
    BuiltIn{strings::kLogReadFailed,
            "Problems encountered when reading data from the target\ndevice.\n\nTry again and if "
            "the problem persists, try to disconnect and\nreconnect to the target device."},
    BuiltIn{strings::kLogDialogCaption, "Reading Constellation Log"},
    BuiltIn{strings::kSkyPlotCaption, "Sky"},
    BuiltIn{strings::kCn0HistoryCaption, "C/No over the last ten minutes"},
    BuiltIn{strings::kLogNotOpened,
            "The constellation log was saved, but no program could be started to show it.\n\n"
            "Open the file with a text viewer."},
};
// clang-format on

}  // namespace

std::string builtInText(std::uint32_t id) {
    for (const BuiltIn& row : kBuiltIn)
        if (row.id == id) return row.text;
    return {};
}

std::string text(const core::StringTable& table, std::uint32_t id) {
    std::string replaced = table.text(id);
    return replaced.empty() ? builtInText(id) : replaced;
}

}  // namespace orvento::monitor
