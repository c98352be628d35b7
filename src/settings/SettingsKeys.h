#pragma once

#include <string_view>

// The keys and value names the program keeps its settings under. They are the stored format:
// changing one loses what users have saved.
namespace orvento::settings {

// The user's settings.
inline constexpr std::string_view kSettingsKey = "Software\\Orvento\\Settings";
inline constexpr std::string_view kLocalPortValue = "Local Port";
inline constexpr std::string_view kDownloadChannelValue = "SwDl Logical Channel";
inline constexpr std::string_view kPacketSizeValue = "SwDl Packet Size";
inline constexpr std::string_view kAdvancedModeValue = "Advanced Mode";
inline constexpr std::string_view kEotdModeValue = "EOTD Mode";
// Serialised byte array: one DES block holding the appearance password and flag.
inline constexpr std::string_view kResourceValue = "Resource";

// The Halde service that remote links go through (HOST:PORT) and the token presented to it.
inline constexpr std::string_view kHaldeServiceValue = "Halde Service";
inline constexpr std::string_view kHaldeTokenValue = "Halde Token";
// A file that holds the token (its path, not the token), and the PEM certificates that sign the
// service's own: TLS is used when that file is set.
inline constexpr std::string_view kHaldeTokenFileValue = "Halde Token File";
inline constexpr std::string_view kHaldeTlsCaValue = "Halde TLS CA";
// Devices chosen for port numbers: string values named "COM<n>".
inline constexpr std::string_view kDevicesKey = "Software\\Orvento\\Settings\\Devices";

// Window placements and column widths: values named after the window followed by a suffix.
inline constexpr std::string_view kCoordinatesKey = "Software\\Orvento\\Settings\\Coordinates";
inline constexpr std::string_view kFlagsSuffix = " flags";
inline constexpr std::string_view kShowCmdSuffix = " showCmd";
inline constexpr std::string_view kLeftSuffix = " x1";
inline constexpr std::string_view kTopSuffix = " y1";
inline constexpr std::string_view kRightSuffix = " x2";
inline constexpr std::string_view kBottomSuffix = " y2";
inline constexpr std::string_view kColumnsSuffix = " columns";

// The windows whose placement is kept.
inline constexpr std::string_view kMainFrameWindow = "MainFrm";
inline constexpr std::string_view kGpsStatusWindow = "GPSStatusWnd";
inline constexpr std::string_view kGsmStatusWindow = "GSMStatusWnd";
inline constexpr std::string_view kInstallStatusWindow = "InstallStatusWnd";
inline constexpr std::string_view kConstellationStatisticsWindow = "ConstellationStatisticsWnd";

// The machine-wide switch that makes remote access depend on group membership.
inline constexpr std::string_view kAccessLevelsKey = "SOFTWARE\\Ardane\\Corvane";
inline constexpr std::string_view kAccessLevelsValue = "Access Levels";
// Members of this group get full control of remote units while the switch is on.
inline constexpr std::string_view kAdminGroup = "Ardane BTS_Admins";

}  // namespace orvento::settings
