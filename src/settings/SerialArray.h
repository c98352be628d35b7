#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "settings/SettingsStore.h"

// The serialised array format of binary settings values:
//
//   array   = count element*          count: 16-bit little-endian number of elements
//   element = byte                    in a byte array
//           | int32                   in a width list, 32-bit little-endian two's complement
//
// Counts go up to 65534; 0xFFFF is reserved and never written. A value whose length does not
// match its count is malformed and decodes to nothing.
namespace orvento::settings {

inline constexpr std::size_t kMaxArrayCount = 65534;

// Empty when there are more than kMaxArrayCount elements.
std::optional<Bytes> encodeByteArray(std::span<const std::uint8_t> elements);
std::optional<Bytes> decodeByteArray(std::span<const std::uint8_t> value);

std::optional<Bytes> encodeInt32Array(std::span<const std::int32_t> elements);
std::optional<std::vector<std::int32_t>> decodeInt32Array(std::span<const std::uint8_t> value);

}  // namespace orvento::settings
