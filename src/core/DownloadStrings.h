#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The texts of firmware download and activation: the numbered texts the download and activation
// show, and this program's own texts for them (62150-62199).
namespace orvento::core {

namespace strings {
inline constexpr std::uint32_t kDownloadOpenFailed = 61253;
inline constexpr std::uint32_t kDownloadEmptyFile = 61254;
inline constexpr std::uint32_t kDownloadInProgress = 61255;
inline constexpr std::uint32_t kDownloadUnitError = 61256;
inline constexpr std::uint32_t kDownloadSending = 61257;
inline constexpr std::uint32_t kDownloadInitializing = 61258;
inline constexpr std::uint32_t kDownloadReadFailed = 61262;
inline constexpr std::uint32_t kDownloadErasing = 61278;
inline constexpr std::uint32_t kActivationFailed = 61280;
inline constexpr std::uint32_t kUnknownResult = 61281;
inline constexpr std::uint32_t kNoReplyTo = 61282;
inline constexpr std::uint32_t kUnknownRequest = 61283;
inline constexpr std::uint32_t kSoftwareExists = 61303;
inline constexpr std::uint32_t kDownloadStateError = 61305;
// Our own.
inline constexpr std::uint32_t kDownloadShortAnswer = 62150;
inline constexpr std::uint32_t kDownloadRefused = 62151;
inline constexpr std::uint32_t kDownloadTooLarge = 62152;
inline constexpr std::uint32_t kDownloadTitle = 62153;
inline constexpr std::uint32_t kActivationTitle = 62154;
inline constexpr std::uint32_t kDownloadAborted = 62155;
inline constexpr std::uint32_t kNoInactiveImage = 62156;
inline constexpr std::uint32_t kActivationRestarting = 62157;
inline constexpr std::uint32_t kDownloadResumed = 62158;
inline constexpr std::uint32_t kDownloadNameTooLong = 62159;
}  // namespace strings

// The built-in text of one of the ids above; null for any other id.
const char* downloadText(std::uint32_t id);

// text with its first placeholder ("%s", "%04X" or "%d") replaced by value; a text without one is
// returned as it is. Texts can be replaced by the user, so they are never used as a format.
std::string fillText(std::string_view text, std::string_view value);
// A 16-bit code as four upper-case hex digits ("000A").
std::string hex4(std::uint32_t code);

}  // namespace orvento::core
