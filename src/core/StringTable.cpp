#include "core/StringTable.h"

#include <array>

#include "core/DownloadStrings.h"
#include "core/SessionStrings.h"

namespace orvento::core {

namespace {

struct BuiltIn {
    std::uint32_t id;
    const char* text;
};

constexpr std::array kBuiltIn = {
    BuiltIn{strings::kTitle, "Ardane Belvik Networks Orvento"},
    BuiltIn{strings::kUnitRestarted,
            "The LMU restarted: it measures again and is no longer in commissioning mode."},
    BuiltIn{strings::kNoConstellation,
            "The connected LMU unit does not support Constellation feature.\n\nUpdate LMU unit to "
            "enable feature."},
    BuiltIn{strings::kCommissioningRefused,
            "Can not set target device to commissioning mode.\n Please check connection and try "
            "again."},
    BuiltIn{strings::kDisconnectFailed,
            "Disconnect failed!\n\nReconnect, go to Commission Mode and disconnect again."},
    BuiltIn{strings::kIncorrectPassword, "Incorrect password!"},
    BuiltIn{strings::kRestartFailed, "Unable to start new Manager. Please restart application."},
    BuiltIn{strings::kErrorCode, "Error code: %i"},
    BuiltIn{strings::kRemoteServiceUnusable,
            "The Halde service cannot be used: %s.\n\nCheck the Remote Service settings in File > "
            "Communication Parameters."},
    BuiltIn{strings::kAccessFullControl, "Access Level: Full Control"},
    BuiltIn{strings::kAccessReadOnly, "Access Level: Read Only"},
    BuiltIn{strings::kLocalConnection, "Local (COM%s)"},
    BuiltIn{strings::kRemoteConnection, "Remote"},
    BuiltIn{strings::kResetLatitude, "Reset Latitude"},
    BuiltIn{strings::kResetLongitude, "Reset Longitude"},
    BuiltIn{strings::kResetHemisphere, "Reset Hemisphere"},
    BuiltIn{strings::kResetDegrees, "Reset Degrees"},
    BuiltIn{strings::kResetMinutes, "Reset Minutes"},
    BuiltIn{strings::kResetSeconds, "Reset Seconds"},
    BuiltIn{strings::kContextMenuFailed, "Unable to display context menu!"},
    BuiltIn{strings::kLatitudeName, "Latitude"},
    BuiltIn{strings::kLongitudeName, "Longitude"},
    BuiltIn{strings::kHemisphereName, "Hemisphere"},
    BuiltIn{strings::kDegreesName, "Degrees"},
    BuiltIn{strings::kMinutesName, "Minutes"},
    BuiltIn{strings::kSecondsName, "Seconds"},
    BuiltIn{strings::kCharactersRefused,
            "This field takes only these characters: %1\nRemove the others and try again."},
    BuiltIn{strings::kSaveSettingsFailed,
            "Error in saving Orvento parameters to Windows registry."},
    BuiltIn{strings::kVersion, "Version 4.5"},
    BuiltIn{strings::kSettingsRoot, "Software\\Orvento\\"},
    BuiltIn{strings::kGpsStatusCaption, "GPS Status"},
    BuiltIn{strings::kGsmStatusCaption, "GSM Status"},
    BuiltIn{strings::kInstallStatusCaption, "Installation Status"},
    BuiltIn{strings::kWizardCaption, "Commissioning Wizard"},
    BuiltIn{strings::kCoordinatesKey, "Settings\\Coordinates"},
    BuiltIn{strings::kTraceWindowCaption, "CCommHandler Trace Window"},
    BuiltIn{strings::kReadFailed,
            "Problems encountered when reading data from the target\ndevice.\n\nTry again and if "
            "the problem persists, try to disconnect and\nreconnect to the target device."},
    BuiltIn{strings::kWriteFailed,
            "Problems encountered when sending data to the target\ndevice.\n\nTry again and if the "
            "problem persists, try to disconnect\nand reconnect to the target device."},
    BuiltIn{strings::kDeviceNotConnected, "The device is not connected."},
    BuiltIn{strings::kIncompatibleUnit,
            "The connected LMU unit is not compatible with the used Orvento software.\n\nSwitch "
            "to the correct Orvento software and try again."},
    BuiltIn{strings::kSettingsKey, "Settings"},
    BuiltIn{strings::kProgressPane, ""},
    BuiltIn{strings::kConnectionFailed,
            "Can't create a connection to the target device.\n\nCheck that the required cable is "
            "properly connected,\ncommunication parameters are correctly set and the\ntarget "
            "device is powered on then try again."},
    BuiltIn{strings::kSaveReportTitle, "Save Commission Report"},
    BuiltIn{strings::kBrowserUnavailable,
            "Cannot open Network Browser.\n\nCheck that the Ardane Halde Communication Service has "
            "been\ninstalled and is working properly."},
    BuiltIn{strings::kMeasurementModeQuestion,
            "The target device is in the measurement mode.\n\nEntering the commissioning mode "
            "stops all measurements.\nDo you want to continue?"},
    BuiltIn{strings::kResetQuestion,
            "The LMU unit will be reset.\n\nAre you sure? Click Yes to continue."},
    BuiltIn{strings::kPacketSizeRange, "Packet size must be between 128 and 256!"},
    BuiltIn{strings::kRestartQuestion,
            "To change the resources, you must restart the application. Restart now?"},
    BuiltIn{strings::kPacketSizeOdd, "Packet size must be even!"},
    BuiltIn{strings::kAccessLevelPane, ""},
    BuiltIn{strings::kConstellationCaption, "GPS Constellation Statistics"},
    BuiltIn{strings::kNeighbourListInvalid,
            "Check the validity of the default neighbour list.\n\nThe list should be in the form "
            "<number>,<number>,...,<number>\nwhere <number> can be between 0 and 65535 or a range "
            "between two numbers.\nYou can specify a maximum of %1!d! neighbours in the list."},
    BuiltIn{strings::kGsmReady, "Ready"},
    BuiltIn{strings::kGsmMeasuring, "Measuring."},
    BuiltIn{strings::kGsmScanning, "Scanning."},
    BuiltIn{strings::kGsmMeasuringBer, "Measuring BER."},
    BuiltIn{strings::kBerForChannel, "BER Measurement for Channel %d..."},
    BuiltIn{strings::kBerStartButton, "&Start"},
    BuiltIn{strings::kBerStopButton, "&Stop"},
    BuiltIn{strings::kChannelCountRange,
            "The number of channels must be between\n%1!s! and %2!s!."},
    BuiltIn{strings::kCiRange, "CI must be between\n%1!s! and %2!s!."},
    BuiltIn{strings::kAlarmTimeOrder,
            "Fix lost alarm time must be smaller than clocks out alarm time!"},
    BuiltIn{strings::kEnterInteger, "Enter an integer between %1 and %2."},
    BuiltIn{strings::kEnterDate,
            "The date is not a valid date.\n\nChoose the date in the Date box."},
    BuiltIn{strings::kTextTooLong, "The text is too long.\n\nShorten it to at most %1 characters."},
    BuiltIn{strings::kWorkOrderReadError, "Error reading the Work Order file."},
    BuiltIn{strings::kWorkOrderOutOfMemory,
            "Out of memory error while reading the Work Order file."},
    BuiltIn{strings::kXmlParserFailed,
            "Creating XML parser failed.\n\nCheck that the libxml2 library has been correctly "
            "installed on\nyour system."},
    BuiltIn{strings::kWorkOrderParseFailed, "Parsing the work order file failed."},
    BuiltIn{strings::kWorkOrderNoLmu,
            "The work order file has no LMU units. Commission data\ncan't be loaded."},
    BuiltIn{strings::kUndefined, "Undefined"},
    BuiltIn{strings::kFrameOffsetHigh, "The frame number offset is higher than recommended."},
    BuiltIn{strings::kCommissioningProblems,
            "Problems encountered when commissioning the target\ndevice.\n\nTry again and if the "
            "problem persists, try to disconnect and\nreconnect to the target device."},
    BuiltIn{strings::kGsmDelayRange, "GSM antenna delay must be between\n%1!s! and %2!s!."},
    BuiltIn{strings::kRtdDelayRange, "RTD delay must be between\n%1!s! and %2!s!."},
    BuiltIn{strings::kGpsModeLocked, "Locked"},
    BuiltIn{strings::kGpsModeSurvey, "Survey"},
    BuiltIn{strings::kCiDuplicate, "CI already defined for some other neighbour!"},
    BuiltIn{strings::kEnterWholeNumber, "Enter an integer."},
    BuiltIn{strings::kEnterDecimal, "Enter a number, for example 12.35."},
    BuiltIn{strings::kReportSaveFailed,
            "The commissioning report could not be saved as %1: %2.\n\nChoose a folder you can "
            "write to, or free some space, and save the report again."},
    BuiltIn{strings::kWizardValueRange,
            "%1 = %2 cannot be sent to the unit: it takes %3 to %4.\n\nCorrect the value in the "
            "wizard and finish again."},
    BuiltIn{strings::kReportNoWorkOrder,
            "No work order is open, so there is no report to write into.\n\nOpen the work order "
            "and commission the unit again."},
    BuiltIn{strings::kReportFileFilter, "Commission Report Files (*.xml);;All Files (*)"},
    BuiltIn{strings::kReportNotOpened,
            "The commissioning report was saved as %1, but no program could be started to show "
            "it.\n\nOpen the file from your file manager."},
    BuiltIn{strings::kCalculatorNotLoaded,
            "The delay calculator %1 cannot be used: %2.\n\nIt was looked for in: %3.\n\nInstall "
            "the calculator libraries with the program (they belong next to the program or on "
            "the library path), then press Calc again. Meanwhile the delay can be typed in."},
    BuiltIn{strings::kCalculatorsNotAvailable,
            "No delay calculators are available in this program.\n\nType the delay in instead."},
    BuiltIn{strings::kLmuSelectionCaption, "Select LMU for Commissioning"},
    BuiltIn{strings::kLmuSelectionLabel, "LMU Units:"},
    BuiltIn{strings::kLmuSelectionFilter, "Type part of a name to shorten the list"},
    BuiltIn{strings::kWorkOrderReading, "Reading the work order..."},
    BuiltIn{strings::kWorkOrderMissingParameter,
            "The LMU's parameter \"%s\" is missing from the work order. Add it to the file and "
            "open the work order again."},
    BuiltIn{strings::kWorkOrderMissingNeighbours,
            "The LMU's default neighbour list (lmuDefaultNeighbourList) is missing from the work "
            "order, or one of its items lacks a parameter. Correct the file and open the work "
            "order again."},
    BuiltIn{strings::kWorkOrderFileFilter, "Work Order Files (*.xml);;All files (*)"},
    BuiltIn{strings::kGsmRefreshItem, "&Refresh"},
    BuiltIn{strings::kGsmSelectBandItem, "Select &Band..."},
    BuiltIn{strings::kGsmNeighboursItem, "Show Selected &Neighbours..."},
    BuiltIn{strings::kGsmCopyItem, "&Copy To Clipboard"},
    BuiltIn{strings::kGsmBerItem, "BER Measurement..."},
    BuiltIn{strings::kRssiHistoryTitle, "RSSI per search result (dBm)"},
    BuiltIn{strings::kRssiHistoryEmpty,
            "No channel found yet: each channel gets a line here as the search finds it."},
    BuiltIn{strings::kSelectBandCaption, "Select Band"},
    BuiltIn{strings::kNeighboursCaption, "Show Selected Neighbours"},
    BuiltIn{strings::kBerCaption, "BER Measurement"},
    BuiltIn{strings::kBerNoChannel,
            "No GSM channel has been found yet.\n\nRefresh the GSM Receiver Status window and wait "
            "until it shows \"Measuring\", then start the BER measurement."},
    BuiltIn{strings::kBerNotCommissioning,
            "The measurement was not started: the unit is not in commissioning mode. Connect and "
            "choose Run > Commission Mode first."},
    BuiltIn{strings::kBerBadChannel,
            "\"%s\" is not a channel: choose one of the listed channels (1 to 65534)."},
    BuiltIn{strings::kBerStopNotSent,
            "The unit could not be told to stop: it is no longer in commissioning mode."},
};

}  // namespace

std::string StringTable::text(std::uint32_t id) const {
    if (const auto it = m_overrides.find(id); it != m_overrides.end()) return it->second;
    for (const auto& row : kBuiltIn)
        if (row.id == id) return row.text;
    if (const char* text = downloadText(id)) return text;
    if (const char* text = sessionText(id)) return text;
    return {};
}

}  // namespace orvento::core
