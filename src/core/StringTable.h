#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace orvento::core {

// Numbers of the program's user-visible texts.
namespace strings {
inline constexpr std::uint32_t kTitle = 128;
inline constexpr std::uint32_t kSaveSettingsFailed = 32793;
inline constexpr std::uint32_t kVersion = 32796;
inline constexpr std::uint32_t kSettingsRoot = 32797;
inline constexpr std::uint32_t kTraceWindowCaption = 61228;
inline constexpr std::uint32_t kGpsStatusCaption = 61229;
inline constexpr std::uint32_t kGsmStatusCaption = 61230;
inline constexpr std::uint32_t kInstallStatusCaption = 61231;
inline constexpr std::uint32_t kWizardCaption = 61232;
inline constexpr std::uint32_t kCoordinatesKey = 61233;
inline constexpr std::uint32_t kReadFailed = 61235;
inline constexpr std::uint32_t kWriteFailed = 61236;
inline constexpr std::uint32_t kNeighbourListInvalid = 61238;
inline constexpr std::uint32_t kDeviceNotConnected = 61239;
inline constexpr std::uint32_t kIncompatibleUnit = 61241;
inline constexpr std::uint32_t kSettingsKey = 61248;
inline constexpr std::uint32_t kProgressPane = 61263;
inline constexpr std::uint32_t kConnectionFailed = 61264;
inline constexpr std::uint32_t kSaveReportTitle = 61266;
inline constexpr std::uint32_t kBrowserUnavailable = 61268;
inline constexpr std::uint32_t kMeasurementModeQuestion = 61269;
inline constexpr std::uint32_t kResetQuestion = 61277;
inline constexpr std::uint32_t kPacketSizeRange = 61284;
inline constexpr std::uint32_t kRestartQuestion = 61285;
inline constexpr std::uint32_t kPacketSizeOdd = 61294;
inline constexpr std::uint32_t kAccessLevelPane = 61306;
inline constexpr std::uint32_t kConstellationCaption = 61320;
// Texts of this program's own, beyond the numbered texts above.
inline constexpr std::uint32_t kUnitRestarted = 62001;
inline constexpr std::uint32_t kNoConstellation = 62002;
inline constexpr std::uint32_t kCommissioningRefused = 62003;
inline constexpr std::uint32_t kDisconnectFailed = 62004;
inline constexpr std::uint32_t kIncorrectPassword = 62005;
inline constexpr std::uint32_t kRestartFailed = 62006;
inline constexpr std::uint32_t kErrorCode = 62007;
inline constexpr std::uint32_t kRemoteServiceUnusable = 62008;
inline constexpr std::uint32_t kAccessFullControl = 62009;
inline constexpr std::uint32_t kAccessReadOnly = 62010;
inline constexpr std::uint32_t kLocalConnection = 62011;
inline constexpr std::uint32_t kRemoteConnection = 62012;
// The GSM status window and the BER measurement.
inline constexpr std::uint32_t kGsmReady = 62350;
inline constexpr std::uint32_t kGsmMeasuring = 62351;
inline constexpr std::uint32_t kGsmScanning = 62352;
inline constexpr std::uint32_t kGsmMeasuringBer = 62353;
inline constexpr std::uint32_t kBerForChannel = 62354;
inline constexpr std::uint32_t kBerStartButton = 62355;
inline constexpr std::uint32_t kBerStopButton = 62356;
// The GSM status window's menu, graph and dialogs.
inline constexpr std::uint32_t kGsmRefreshItem = 62400;
inline constexpr std::uint32_t kGsmSelectBandItem = 62401;
inline constexpr std::uint32_t kGsmNeighboursItem = 62402;
inline constexpr std::uint32_t kGsmCopyItem = 62403;
inline constexpr std::uint32_t kGsmBerItem = 62404;
inline constexpr std::uint32_t kRssiHistoryTitle = 62405;
inline constexpr std::uint32_t kRssiHistoryEmpty = 62406;
inline constexpr std::uint32_t kSelectBandCaption = 62407;
inline constexpr std::uint32_t kNeighboursCaption = 62408;
inline constexpr std::uint32_t kBerCaption = 62409;
inline constexpr std::uint32_t kBerNoChannel = 62410;
inline constexpr std::uint32_t kBerNotCommissioning = 62411;
inline constexpr std::uint32_t kBerBadChannel = 62412;
inline constexpr std::uint32_t kBerStopNotSent = 62413;
}  // namespace strings

// The program's texts by number. Built-in texts can be replaced one by one (a resource file beside
// the program does that); an unknown number gives an empty text.
class StringTable {
public:
    std::string text(std::uint32_t id) const;
    void replace(std::uint32_t id, std::string text) { m_overrides[id] = std::move(text); }

private:
    std::unordered_map<std::uint32_t, std::string> m_overrides;
};

}  // namespace orvento::core
