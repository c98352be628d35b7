/*
 * Answers StringTable::text by looking a number up in four places in a fixed order: the
 * replacements stored through replace(), this file's built-in rows, the download texts and the
 * Record Session texts. The built-in rows are a compile-time array of TextRow entries searched
 * with findText, the same helper the session texts go through. Each check returns at its first
 * hit, so only the order of the checks decides which source answers for a number. Texts come back
 * raw, and the caller fills their placeholders, which are written in several styles. A number that
 * none of the four sources knows yields an empty string rather than an error.
 */
#include "core/StringTable.h"

#include <array>

#include "core/DownloadStrings.h"
#include "core/SessionStrings.h"
#include "core/TextRows.h"

namespace orvento::core {

namespace {

// Each row pairs a constant from the strings namespace with its text. The array's element type and
// length are deduced from the entries, so adding a row needs no size to be changed by hand. The
// rows do not follow number order: kTitle (128) comes first and the 62001 run follows it. A number
// listed both here and in the download or session tables would be answered from here unless
// replaced, because text() tries this array before those. Placeholders come in different styles
// (%s, %i, %d, %1, %1!d!), so each text must be formatted with the convention its own placeholders
// use.
constexpr std::array kBuiltIn = {
    TextRow{strings::kTitle, "Ardane Belvik Networks Orvento"},
    TextRow{strings::kUnitRestarted,
            "The LMU restarted: it measures again and is no longer in commissioning mode."},
    TextRow{strings::kNoConstellation,
            "The connected LMU unit does not support Constellation feature.\n\nUpdate LMU unit to "
            "enable feature."},
    TextRow{strings::kCommissioningRefused,
            "Can not set target device to commissioning mode.\n Please check connection and try "
            "again."},
    TextRow{strings::kDisconnectFailed,
            "Disconnect failed!\n\nReconnect, go to Commission Mode and disconnect again."},
    TextRow{strings::kIncorrectPassword, "Incorrect password!"},
    TextRow{strings::kRestartFailed, "Unable to start new Manager. Please restart application."},
    TextRow{strings::kErrorCode, "Error code: %i"},
    TextRow{strings::kRemoteServiceUnusable,
            "The Halde service cannot be used: %s.\n\nCheck the Remote Service settings in File > "
            "Communication Parameters."},
    TextRow{strings::kAccessFullControl, "Access Level: Full Control"},
    TextRow{strings::kAccessReadOnly, "Access Level: Read Only"},
    TextRow{strings::kLocalConnection, "Local (COM%s)"},
    TextRow{strings::kRemoteConnection, "Remote"},
    TextRow{strings::kResetLatitude, "Reset Latitude"},
    TextRow{strings::kResetLongitude, "Reset Longitude"},
    TextRow{strings::kResetHemisphere, "Reset Hemisphere"},
    TextRow{strings::kResetDegrees, "Reset Degrees"},
    TextRow{strings::kResetMinutes, "Reset Minutes"},
    TextRow{strings::kResetSeconds, "Reset Seconds"},
    TextRow{strings::kContextMenuFailed, "Unable to display context menu!"},
    TextRow{strings::kLatitudeName, "Latitude"},
    TextRow{strings::kLongitudeName, "Longitude"},
    TextRow{strings::kHemisphereName, "Hemisphere"},
    TextRow{strings::kDegreesName, "Degrees"},
    TextRow{strings::kMinutesName, "Minutes"},
    TextRow{strings::kSecondsName, "Seconds"},
    TextRow{strings::kCharactersRefused,
            "This field takes only these characters: %1\nRemove the others and try again."},
    TextRow{strings::kSaveSettingsFailed,
            "Error in saving Orvento parameters to Windows registry."},
    TextRow{strings::kVersion, "Version 4.5"},
    TextRow{strings::kSettingsRoot, "Software\\Orvento\\"},
    TextRow{strings::kGpsStatusCaption, "GPS Status"},
    TextRow{strings::kGsmStatusCaption, "GSM Status"},
    TextRow{strings::kInstallStatusCaption, "Installation Status"},
    TextRow{strings::kWizardCaption, "Commissioning Wizard"},
    TextRow{strings::kCoordinatesKey, "Settings\\Coordinates"},
    TextRow{strings::kTraceWindowCaption, "CCommHandler Trace Window"},
    TextRow{strings::kReadFailed,
            "Problems encountered when reading data from the target\ndevice.\n\nTry again and if "
            "the problem persists, try to disconnect and\nreconnect to the target device."},
    TextRow{strings::kWriteFailed,
            "Problems encountered when sending data to the target\ndevice.\n\nTry again and if the "
            "problem persists, try to disconnect\nand reconnect to the target device."},
    TextRow{strings::kDeviceNotConnected, "The device is not connected."},
    TextRow{strings::kIncompatibleUnit,
            "The connected LMU unit is not compatible with the used Orvento software.\n\nSwitch "
            "to the correct Orvento software and try again."},
    TextRow{strings::kSettingsKey, "Settings"},
    TextRow{strings::kProgressPane, ""},
    TextRow{strings::kConnectionFailed,
            "Can't create a connection to the target device.\n\nCheck that the required cable is "
            "properly connected,\ncommunication parameters are correctly set and the\ntarget "
            "device is powered on then try again."},
    TextRow{strings::kSaveReportTitle, "Save Commission Report"},
    TextRow{strings::kBrowserUnavailable,
            "Cannot open Network Browser.\n\nCheck that the Ardane Halde Communication Service has "
            "been\ninstalled and is working properly."},
    TextRow{strings::kMeasurementModeQuestion,
            "The target device is in the measurement mode.\n\nEntering the commissioning mode "
            "stops all measurements.\nDo you want to continue?"},
    TextRow{strings::kResetQuestion,
            "The LMU unit will be reset.\n\nAre you sure? Click Yes to continue."},
    TextRow{strings::kPacketSizeRange, "Packet size must be between 128 and 256!"},
    TextRow{strings::kRestartQuestion,
            "To change the resources, you must restart the application. Restart now?"},
    TextRow{strings::kPacketSizeOdd, "Packet size must be even!"},
    TextRow{strings::kAccessLevelPane, ""},
    TextRow{strings::kConstellationCaption, "GPS Constellation Statistics"},
    TextRow{strings::kNeighbourListInvalid,
            "Check the validity of the default neighbour list.\n\nThe list should be in the form "
            "<number>,<number>,...,<number>\nwhere <number> can be between 0 and 65535 or a range "
            "between two numbers.\nYou can specify a maximum of %1!d! neighbours in the list."},
    TextRow{strings::kGsmReady, "Ready"},
    TextRow{strings::kGsmMeasuring, "Measuring."},
    TextRow{strings::kGsmScanning, "Scanning."},
    TextRow{strings::kGsmMeasuringBer, "Measuring BER."},
    TextRow{strings::kBerForChannel, "BER Measurement for Channel %d..."},
    TextRow{strings::kBerStartButton, "&Start"},
    TextRow{strings::kBerStopButton, "&Stop"},
    TextRow{strings::kChannelCountRange,
            "The number of channels must be between\n%1!s! and %2!s!."},
    TextRow{strings::kCiRange, "CI must be between\n%1!s! and %2!s!."},
    TextRow{strings::kAlarmTimeOrder,
            "Fix lost alarm time must be smaller than clocks out alarm time!"},
    TextRow{strings::kEnterInteger, "Enter an integer between %1 and %2."},
    TextRow{strings::kEnterDate,
            "The date is not a valid date.\n\nChoose the date in the Date box."},
    TextRow{strings::kTextTooLong, "The text is too long.\n\nShorten it to at most %1 characters."},
    TextRow{strings::kWorkOrderReadError, "Error reading the Work Order file."},
    TextRow{strings::kWorkOrderOutOfMemory,
            "Out of memory error while reading the Work Order file."},
    TextRow{strings::kXmlParserFailed,
            "Creating XML parser failed.\n\nCheck that the libxml2 library has been correctly "
            "installed on\nyour system."},
    TextRow{strings::kWorkOrderParseFailed, "Parsing the work order file failed."},
    TextRow{strings::kWorkOrderNoLmu,
            "The work order file has no LMU units. Commission data\ncan't be loaded."},
    TextRow{strings::kUndefined, "Undefined"},
    TextRow{strings::kFrameOffsetHigh, "The frame number offset is higher than recommended."},
    TextRow{strings::kCommissioningProblems,
            "Problems encountered when commissioning the target\ndevice.\n\nTry again and if the "
            "problem persists, try to disconnect and\nreconnect to the target device."},
    TextRow{strings::kGsmDelayRange, "GSM antenna delay must be between\n%1!s! and %2!s!."},
    TextRow{strings::kRtdDelayRange, "RTD delay must be between\n%1!s! and %2!s!."},
    TextRow{strings::kGpsModeLocked, "Locked"},
    TextRow{strings::kGpsModeSurvey, "Survey"},
    TextRow{strings::kCiDuplicate, "CI already defined for some other neighbour!"},
    TextRow{strings::kEnterWholeNumber, "Enter an integer."},
    TextRow{strings::kEnterDecimal, "Enter a number, for example 12.35."},
    TextRow{strings::kReportSaveFailed,
            "The commissioning report could not be saved as %1: %2.\n\nChoose a folder you can "
            "write to, or free some space, and save the report again."},
    TextRow{strings::kWizardValueRange,
            "%1 = %2 cannot be sent to the unit: it takes %3 to %4.\n\nCorrect the value in the "
            "wizard and finish again."},
    TextRow{strings::kReportNoWorkOrder,
            "No work order is open, so there is no report to write into.\n\nOpen the work order "
            "and commission the unit again."},
    TextRow{strings::kReportFileFilter, "Commission Report Files (*.xml);;All Files (*)"},
    TextRow{strings::kReportNotOpened,
            "The commissioning report was saved as %1, but no program could be started to show "
            "it.\n\nOpen the file from your file manager."},
    TextRow{strings::kCalculatorNotLoaded,
            "The delay calculator %1 cannot be used: %2.\n\nIt was looked for in: %3.\n\nInstall "
            "the calculator libraries with the program (they belong next to the program or on "
            "the library path), then press Calc again. Meanwhile the delay can be typed in."},
    TextRow{strings::kCalculatorsNotAvailable,
            "No delay calculators are available in this program.\n\nType the delay in instead."},
    TextRow{strings::kLmuSelectionCaption, "Select LMU for Commissioning"},
    TextRow{strings::kLmuSelectionLabel, "LMU Units:"},
    TextRow{strings::kLmuSelectionFilter, "Type part of a name to shorten the list"},
    TextRow{strings::kWorkOrderReading, "Reading the work order..."},
    TextRow{strings::kWorkOrderMissingParameter,
            "The LMU's parameter \"%s\" is missing from the work order. Add it to the file and "
            "open the work order again."},
    TextRow{strings::kWorkOrderMissingNeighbours,
            "The LMU's default neighbour list (lmuDefaultNeighbourList) is missing from the work "
            "order, or one of its items lacks a parameter. Correct the file and open the work "
            "order again."},
    TextRow{strings::kWorkOrderFileFilter, "Work Order Files (*.xml);;All files (*)"},
    TextRow{strings::kGsmRefreshItem, "&Refresh"},
    TextRow{strings::kGsmSelectBandItem, "Select &Band..."},
    TextRow{strings::kGsmNeighboursItem, "Show Selected &Neighbours..."},
    TextRow{strings::kGsmCopyItem, "&Copy To Clipboard"},
    TextRow{strings::kGsmBerItem, "BER Measurement..."},
    TextRow{strings::kRssiHistoryTitle, "RSSI per search result (dBm)"},
    TextRow{strings::kRssiHistoryEmpty,
            "No channel found yet: each channel gets a line here as the search finds it."},
    TextRow{strings::kSelectBandCaption, "Select Band"},
    TextRow{strings::kNeighboursCaption, "Show Selected Neighbours"},
    TextRow{strings::kBerCaption, "BER Measurement"},
    TextRow{strings::kBerNoChannel,
            "No GSM channel has been found yet.\n\nRefresh the GSM Receiver Status window and wait "
            "until it shows \"Measuring\", then start the BER measurement."},
    TextRow{strings::kBerNotCommissioning,
            "The measurement was not started: the unit is not in commissioning mode. Connect and "
            "choose Run > Commission Mode first."},
    TextRow{strings::kBerBadChannel,
            "\"%s\" is not a channel: choose one of the listed channels (1 to 65534)."},
    TextRow{strings::kBerStopNotSent,
            "The unit could not be told to stop: it is no longer in commissioning mode."},
};

}  // namespace

// Returns by value, so the caller owns the result and a later replace() does not change a string
// already handed out. For example, after replace(kTitle, "X"), text(kTitle) gives "X" from the
// first check and never reaches kBuiltIn. With no replacement, text(kErrorCode) passes the first
// check and is answered by its kBuiltIn row, "Error code: %i". That text is still unformatted.
std::string StringTable::text(std::uint32_t id) const {
    // Replacements are checked first and for any number, so replace() can both override a built-in
    // text and add a text for a number that no table has. An override comes back exactly as
    // stored, placeholders included.
    if (const auto it = m_overrides.find(id); it != m_overrides.end()) return it->second;
    // findText gives a pointer to the row's text or null. Null falls through to the next source,
    // and a hit is copied into the returned std::string.
    if (const char* text = findText(kBuiltIn, id)) return text;
    // Download texts are tried before the session texts, so if both knew a number the download
    // text would be the one returned.
    if (const char* text = downloadText(id)) return text;
    // sessionText answers only its own seven numbers, 62640 to 62646, and gives null for the rest,
    // which leads to the final return.
    if (const char* text = sessionText(id)) return text;
    // An unknown number gives a default-constructed std::string rather than throwing, so code that
    // shows the result must cope with an empty text.
    return {};
}

}  // namespace orvento::core
