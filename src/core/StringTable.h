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
inline constexpr std::uint32_t kDeviceNotConnected = 61239;
inline constexpr std::uint32_t kIncompatibleUnit = 61241;
inline constexpr std::uint32_t kSettingsKey = 61248;
inline constexpr std::uint32_t kWorkOrderReadError = 61249;
inline constexpr std::uint32_t kWorkOrderOutOfMemory = 61250;
inline constexpr std::uint32_t kProgressPane = 61263;
inline constexpr std::uint32_t kConnectionFailed = 61264;
inline constexpr std::uint32_t kSaveReportTitle = 61266;
inline constexpr std::uint32_t kBrowserUnavailable = 61268;
inline constexpr std::uint32_t kMeasurementModeQuestion = 61269;
inline constexpr std::uint32_t kResetQuestion = 61277;
inline constexpr std::uint32_t kPacketSizeRange = 61284;
inline constexpr std::uint32_t kRestartQuestion = 61285;
inline constexpr std::uint32_t kXmlParserFailed = 61288;
inline constexpr std::uint32_t kWorkOrderParseFailed = 61289;
inline constexpr std::uint32_t kWorkOrderNoLmu = 61290;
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
// The work order's texts of this program's own.
inline constexpr std::uint32_t kLmuSelectionCaption = 62100;
inline constexpr std::uint32_t kLmuSelectionLabel = 62101;
inline constexpr std::uint32_t kLmuSelectionFilter = 62102;
inline constexpr std::uint32_t kWorkOrderReading = 62103;
inline constexpr std::uint32_t kWorkOrderMissingParameter = 62104;
inline constexpr std::uint32_t kWorkOrderMissingNeighbours = 62105;
inline constexpr std::uint32_t kWorkOrderFileFilter = 62106;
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
