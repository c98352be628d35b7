#pragma once

#include <cstdint>

// The texts of File > Record Session (62640-62669).
namespace orvento::core {

namespace strings {
inline constexpr std::uint32_t kRecordSessionMenu = 62640;
inline constexpr std::uint32_t kRecordSessionPrompt = 62641;
inline constexpr std::uint32_t kRecordSessionTitle = 62642;
inline constexpr std::uint32_t kRecordSessionFilter = 62643;
inline constexpr std::uint32_t kRecordSessionOpenFailed = 62644;
inline constexpr std::uint32_t kRecordSessionWriteFailed = 62645;
inline constexpr std::uint32_t kRecordSessionComment = 62646;
}  // namespace strings

// The built-in text of one of the ids above; null for any other id.
const char* sessionText(std::uint32_t id);

}  // namespace orvento::core
