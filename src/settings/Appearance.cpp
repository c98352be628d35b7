/*
 * Reads the stored appearance block through CRegistry, decrypts its first eight bytes with a DES
 * key built at run time, and checks the caller's password against the zero-terminated start of the
 * plaintext. When the password matches, it flips the flag byte, re-encrypts the block and writes
 * it back over the start of the same decoded array. Every way out of the function returns one
 * AppearanceChange value, so the caller can tell a missing value, a wrong password and a failed
 * write apart.
 */
#include "settings/Appearance.h"

#include <algorithm>
#include <cstring>

#include "settings/Registry.h"
#include "settings/SerialArray.h"
#include "settings/SettingsKeys.h"

namespace orvento::settings {

namespace {

// Index of the flag in the plaintext. The search for the end of the password stops here, so a
// stored password with no zero byte is taken as all seven bytes.
constexpr std::size_t kFlagByte = 7;

}  // namespace

// Each key byte is the XOR of the first constant read forward and the second read backward: key[i]
// = kFirst[i] ^ kSecond[7 - i].
DesKey appearanceKey() {
    constexpr DesKey kFirst{0x4F, 0x72, 0x76, 0x65, 0x6E, 0x74, 0x6F, 0x21};
    constexpr DesKey kSecond{0x13, 0x57, 0x9B, 0xDF, 0x24, 0x68, 0xAC, 0xE0};
    DesKey key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = kFirst[i] ^ kSecond[key.size() - 1 - i];
    return key;
}

AppearanceChange changeAppearance(SettingsStore& store, std::string_view password) {
    Bytes value;
    {
        // Opened for writing but only read here. The block scope ends this cursor before decoding.
        // A missing key and a missing value both give NotStored.
        CRegistry settings(store);
        if (!settings.openWrite(kSettingsKey) || !settings.readBinary(kResourceValue, value))
            return AppearanceChange::NotStored;
    }
    auto array = decodeByteArray(value);
    DesBlock block{};
    if (!array || array->size() < block.size()) return AppearanceChange::NotStored;
    std::copy_n(array->begin(), block.size(), block.begin());

    const DesKey key = appearanceKey();
    auto plain = desDecrypt(key, block);
    if (!plain) return AppearanceChange::Failed;

    // The stored password ends at the first zero byte. A prefix of it is not the password.
    const auto passwordEnd = std::find(plain->begin(), plain->begin() + kFlagByte, 0);
    // For example, a plaintext whose first zero byte is at index 3 gives a stored length of 3, and
    // only a three-byte password can match.
    const auto storedLength = static_cast<std::size_t>(passwordEnd - plain->begin());
    // An empty password is refused even when the stored length is 0.
    if (password.empty() || password.size() != storedLength ||
        std::memcmp(password.data(), plain->data(), storedLength) != 0)
        return AppearanceChange::IncorrectPassword;

    (*plain)[kFlagByte] = (*plain)[kFlagByte] != 0 ? 0 : 1;
    const auto encrypted = desEncrypt(key, *plain);
    if (!encrypted) return AppearanceChange::Failed;
    // Only the first eight bytes of the decoded array are overwritten; any bytes after them are
    // encoded again unchanged.
    std::copy(encrypted->begin(), encrypted->end(), array->begin());
    const auto newValue = encodeByteArray(*array);

    if (!newValue) return AppearanceChange::Failed;

    CRegistry settings(store);
    if (!settings.openWrite(kSettingsKey)) return AppearanceChange::KeyNotWritable;
    if (!settings.writeBinary(kResourceValue, *newValue)) return AppearanceChange::Failed;
    return AppearanceChange::Changed;
}

}  // namespace orvento::settings
