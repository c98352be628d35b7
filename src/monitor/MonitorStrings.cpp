/*
 * Keeps the built-in English texts of the monitoring views and the constellation log, keyed by the
 * numbers in strings::, and resolves a number against the program's string table with those texts
 * as the fallback. kBuiltIn pairs each number with its text and is searched by builtInText. text
 * asks the table first and turns to builtInText only when the table gives nothing. Some texts
 * carry printf-style conversions such as %s, %2d and %ld, and several are padded with spaces.
 */
#include "monitor/MonitorStrings.h"

#include <array>

#include "core/TextRows.h"

namespace orvento::monitor {

namespace {

using core::TextRow;

// clang-format off
constexpr std::array kBuiltIn = {
    TextRow{strings::kLogNotCreated,
            "Problems encountered when creating Constellation log \nTry again and if the problem "
            "persists, try to disconnect and\nreconnect to the target device."},
    TextRow{strings::kSelfTestsLabel, "LMU internal self-tests:"},
    TextRow{strings::kGpsFixLabel, "GPS fix:"},
    TextRow{strings::kClockOutputLabel, "Clock output:"},
    TextRow{strings::kRfLevelsLabel, "RF levels:"},
    TextRow{strings::kQ1TransmissionLabel, "Q1 transmission:"},
    TextRow{strings::kStatusHeading, "Status"},
    TextRow{strings::kNotOk, "Not OK"},
    TextRow{strings::kOk, "OK"},
    TextRow{strings::kUnknown, "Unknown"},
    TextRow{strings::kOn, "On"},
    TextRow{strings::kOff, "Off"},
    TextRow{strings::kLatitudePane, "N 00\xC2\xB0" "00'00.000\""},
    TextRow{strings::kLongitudePane, "E 000\xC2\xB0" "00'00.000\""},
    TextRow{strings::kPositionPane, "Position:"},
    TextRow{strings::kAltitudePane, "00000.00 m "},
    TextRow{strings::kLocked, "Locked"},
    TextRow{strings::kSurvey, "Survey"},
    TextRow{strings::kTotalTimePane, "Total Time:"},
    TextRow{strings::kTotalTimeValuePane, "0 seconds"},
    TextRow{strings::kQualityLabelPane, "Status:"},
    TextRow{strings::kQualityPane, "%s         "},
    TextRow{strings::kQualityGood, "    Good        "},
    TextRow{strings::kQualitySufficient, "Sufficient     "},
    TextRow{strings::kQualityBad, "    Bad         "},
    TextRow{strings::kQualityInitializing, "Initializing     "},
    TextRow{strings::kNoHistory,
            "No Constellation Statistics is available, because minimum of\nconstellation "
            "statistics data has not been collected yet"},
    TextRow{strings::kSaveLogTitle, "Save Constellation Statistics Log"},
    TextRow{strings::kLogHeading,
            "\t\t\tGPS Constellation Statistics\n\t\t\t----------------------------\n"},
    TextRow{strings::kLogDayHeading, "\n\n[%s] (UTC+0)\n----------------------------\n\n"},
    TextRow{strings::kLogDurationLine, "Duration for %2d visible satellites = %ld"},
    TextRow{strings::kUtcTimePane, "UTC+0 Time:"},
    TextRow{strings::kTimePane, " 00:00:00 "},
    TextRow{strings::kLogReadFailed,
            "Problems encountered when reading data from the target\ndevice.\n\nTry again and if "
            "the problem persists, try to disconnect and\nreconnect to the target device."},
    TextRow{strings::kLogDialogCaption, "Reading Constellation Log"},
    TextRow{strings::kSkyPlotCaption, "Sky"},
    TextRow{strings::kCn0HistoryCaption, "C/No over the last ten minutes"},
    TextRow{strings::kLogNotOpened,
            "The constellation log was saved, but no program could be started to show it.\n\n"
            "Open the file with a text viewer."},
};
// clang-format on

}  // namespace

std::string builtInText(std::uint32_t id) {
    const char* text = core::findText(kBuiltIn, id);
    // A null result becomes an empty string here, since a std::string cannot be built from a null
    // pointer.
    return text != nullptr ? text : std::string();
}

std::string text(const core::StringTable& table, std::uint32_t id) {
    // Both lookups return strings by value, so the result does not depend on how long the table
    // lives.
    std::string replaced = table.text(id);
    // An empty replacement counts as none: if the table gives "" for kOk, the result is
    // builtInText(kOk), "OK". A table entry therefore cannot blank out a built-in text, and a
    // number known to neither gives an empty string.
    return replaced.empty() ? builtInText(id) : replaced;
}

}  // namespace orvento::monitor
