/*
 * Declares the numbers of the program's user-visible texts and StringTable, which maps a number to
 * its text. The numbers are plain constants grouped by the part of the program that shows them.
 * StringTable::text looks each number up in the replacements added with replace(), then in the
 * built-in rows, then in the download and Record Session tables. The constants only name rows: a
 * number declared here that has no row in any table and was never replaced yields an empty text.
 */
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace orvento::core {

// Numbers of the program's user-visible texts.
namespace strings {
// Each value must stay distinct from every other number here and from the numbers of the download
// and session texts, because lookup goes by number alone. Two names sharing a value would share
// one text and one replacement.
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
inline constexpr std::uint32_t kChannelCountRange = 61296;
inline constexpr std::uint32_t kCiRange = 61297;
inline constexpr std::uint32_t kAlarmTimeOrder = 61298;
inline constexpr std::uint32_t kAccessLevelPane = 61306;
inline constexpr std::uint32_t kConstellationCaption = 61320;
inline constexpr std::uint32_t kEnterInteger = 61714;
// Texts of this program's own, beyond the numbered texts above.
inline constexpr std::uint32_t kUnitRestarted = 62001;
// This block runs without gaps from 62001 to 62012.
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
// The entry controls: the coordinate boxes' context menu, names for screen readers, and the
// smart edit's message about characters it does not take.
inline constexpr std::uint32_t kResetLatitude = 62200;
// 62200 to 62213 in one run: six reset items, a failure text, six names, and the
// refused-characters message, whose %1 takes the allowed characters.
inline constexpr std::uint32_t kResetLongitude = 62201;
inline constexpr std::uint32_t kResetHemisphere = 62202;
inline constexpr std::uint32_t kResetDegrees = 62203;
inline constexpr std::uint32_t kResetMinutes = 62204;
inline constexpr std::uint32_t kResetSeconds = 62205;
inline constexpr std::uint32_t kContextMenuFailed = 62206;
inline constexpr std::uint32_t kLatitudeName = 62207;
inline constexpr std::uint32_t kLongitudeName = 62208;
inline constexpr std::uint32_t kHemisphereName = 62209;
inline constexpr std::uint32_t kDegreesName = 62210;
inline constexpr std::uint32_t kMinutesName = 62211;
inline constexpr std::uint32_t kSecondsName = 62212;
inline constexpr std::uint32_t kCharactersRefused = 62213;
// The GSM status window and the BER measurement.
inline constexpr std::uint32_t kGsmReady = 62350;
// 62350 to 62356. kBerForChannel's text takes the channel through %d.
inline constexpr std::uint32_t kGsmMeasuring = 62351;
inline constexpr std::uint32_t kGsmScanning = 62352;
inline constexpr std::uint32_t kGsmMeasuringBer = 62353;
inline constexpr std::uint32_t kBerForChannel = 62354;
inline constexpr std::uint32_t kBerStartButton = 62355;
inline constexpr std::uint32_t kBerStopButton = 62356;
// The parameter dialogs' own texts.
inline constexpr std::uint32_t kEnterDate = 62300;
// These two sit at 62300 and 62301, below the GSM group declared before them: declaration order
// here follows topic, not number.
inline constexpr std::uint32_t kTextTooLong = 62301;
// The work order's texts of this program's own.
inline constexpr std::uint32_t kLmuSelectionCaption = 62100;
// 62100 to 62106. kWorkOrderMissingParameter's text takes the parameter name through %s.
inline constexpr std::uint32_t kLmuSelectionLabel = 62101;
inline constexpr std::uint32_t kLmuSelectionFilter = 62102;
inline constexpr std::uint32_t kWorkOrderReading = 62103;
inline constexpr std::uint32_t kWorkOrderMissingParameter = 62104;
inline constexpr std::uint32_t kWorkOrderMissingNeighbours = 62105;
inline constexpr std::uint32_t kWorkOrderFileFilter = 62106;
// The GSM status window's menu, graph and dialogs.
inline constexpr std::uint32_t kGsmRefreshItem = 62400;
// 62400 to 62413: five menu items first, then the two graph texts, three dialog captions and four
// BER messages.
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
// The commissioning wizard and its report.
inline constexpr std::uint32_t kUndefined = 32791;
// This group mixes lower numbers such as 32791 and 61237 with the 62500 and 62550 runs, so its
// members are not contiguous.
inline constexpr std::uint32_t kFrameOffsetHigh = 61237;
inline constexpr std::uint32_t kCommissioningProblems = 61243;
inline constexpr std::uint32_t kGsmDelayRange = 61275;
inline constexpr std::uint32_t kRtdDelayRange = 61295;
inline constexpr std::uint32_t kGpsModeLocked = 61300;
inline constexpr std::uint32_t kGpsModeSurvey = 61301;
inline constexpr std::uint32_t kCiDuplicate = 61302;
inline constexpr std::uint32_t kEnterWholeNumber = 61712;
inline constexpr std::uint32_t kEnterDecimal = 62500;
inline constexpr std::uint32_t kReportSaveFailed = 62501;
inline constexpr std::uint32_t kWizardValueRange = 62502;
inline constexpr std::uint32_t kReportNoWorkOrder = 62503;
inline constexpr std::uint32_t kReportFileFilter = 62550;
inline constexpr std::uint32_t kReportNotOpened = 62551;
// The delay calculators.
inline constexpr std::uint32_t kCalculatorNotLoaded = 62590;
// 62590 and 62591. kCalculatorNotLoaded's text has three numbered placeholders, %1 to %3.
inline constexpr std::uint32_t kCalculatorsNotAvailable = 62591;
}  // namespace strings

// The program's texts by number. Built-in texts can be replaced one by one (a resource file beside
// the program does that); an unknown number gives an empty text.
class StringTable {
public:
    // Read-only and without a cache: each call searches again, so a replace() made between two
    // calls shows on the second.
    std::string text(std::uint32_t id) const;
    // Takes the text by value and moves it into the map. A second replace() for the same number
    // overwrites the first, and a number with no built-in row becomes known from then on. Nothing
    // in the class removes a replacement.
    void replace(std::uint32_t id, std::string text) { m_overrides[id] = std::move(text); }

private:
    // Holds only replacements; the built-in texts stay in static tables, so while this map is
    // empty every number is answered from those tables.
    std::unordered_map<std::uint32_t, std::string> m_overrides;
};

}  // namespace orvento::core
