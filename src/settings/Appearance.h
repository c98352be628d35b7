#pragma once

#include <cstddef>
#include <string_view>

#include "settings/Des.h"
#include "settings/SettingsStore.h"

// The password-protected appearance switch. The "Resource" value under the settings key holds a
// serialised byte array whose first 8 bytes are one DES block; its plaintext is the password (up
// to 7 bytes, zero-padded) followed by the appearance flag. What the flag selects is read at the
// next start; here it is only toggled.
namespace orvento::settings {

inline constexpr std::size_t kMaxAppearancePasswordLength = 7;

enum class AppearanceChange {
    NotStored,  // no "Resource" value, or not an array of at least one block
    IncorrectPassword,
    KeyNotWritable,  // the key could not be opened again to store the toggled flag
    Failed,          // the toggled block could not be made or written back
    Changed          // the flag was toggled and stored; it takes effect at the next start
};

// The key of the appearance block, put together at run time.
DesKey appearanceKey();

// Checks password against the stored one (all of it: the same bytes and the same length), then
// toggles the flag (non-zero becomes 0, 0 becomes 1) and stores the block again, keeping any
// bytes of the array after it. The key is opened afresh for the write; when that fails nothing is
// stored and the result is KeyNotWritable, which the command treats as a change (it still offers
// the restart), while a write that fails after the key opened is Failed.
AppearanceChange changeAppearance(SettingsStore& store, std::string_view password);

}  // namespace orvento::settings
