#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace orvento::core {

// Numbers of the program's user-visible texts.
namespace strings {
inline constexpr std::uint32_t kTraceWindowCaption = 61228;
inline constexpr std::uint32_t kReadFailed = 61235;
inline constexpr std::uint32_t kWriteFailed = 61236;
inline constexpr std::uint32_t kDeviceNotConnected = 61239;
inline constexpr std::uint32_t kBrowserUnavailable = 61268;
inline constexpr std::uint32_t kMeasurementModeQuestion = 61269;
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
