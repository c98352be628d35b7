#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace orvento::settings {

using DesKey = std::array<std::uint8_t, 8>;  // parity bits ignored
using DesBlock = std::array<std::uint8_t, 8>;

// Single DES on one block. Empty when the key is one of DES's weak or semi-weak keys, which
// would make the cipher worthless.
std::optional<DesBlock> desEncrypt(const DesKey& key, const DesBlock& block);
std::optional<DesBlock> desDecrypt(const DesKey& key, const DesBlock& block);

}  // namespace orvento::settings
