/*
 * Tests the DES primitives and changeAppearance, which keeps a flag inside one DES block stored as
 * an encoded byte array under the settings key. The block's first seven bytes hold the password,
 * zero-padded, and byte 7 holds the flag. The right password turns a zero flag into one and any
 * other value into zero, re-encrypts with appearanceKey and writes the array back with the bytes
 * after the block unchanged. resource() builds stored values and storedPlain() reads them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "FaultyStore.h"
#include "settings/Appearance.h"
#include "settings/Des.h"
#include "settings/SerialArray.h"
#include "settings/SettingsKeys.h"

namespace orvento::settings {
namespace {

using test::FaultyStore;

// ---- DES ----

TEST(Des, MatchesTheStandardsWorkedExample) {
    // A known key, plaintext and ciphertext; both directions must reproduce it exactly.
    const DesKey key{0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    const DesBlock plain{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const DesBlock cipher{0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05};
    EXPECT_EQ(desEncrypt(key, plain), cipher);
    EXPECT_EQ(desDecrypt(key, cipher), plain);
}

// Keys of this kind make both directions return no block; the program's own key must not be one of
// them.
TEST(Des, WeakKeysAreRefused) {
    const DesBlock block{};
    EXPECT_FALSE(desEncrypt({0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, block));
    EXPECT_FALSE(desDecrypt({0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE}, block));
    EXPECT_FALSE(desEncrypt({0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE}, block));
    EXPECT_TRUE(desEncrypt(appearanceKey(), block));
}

// ---- The appearance switch ----

// The stored value for a password and flag, encrypted here with the program's key.
Bytes resource(std::string_view password, std::uint8_t flag, Bytes after = {}) {
    // Zero-filled first, so the bytes after the password, up to the flag, stay zero.
    DesBlock plain{};
    std::copy(password.begin(), password.end(), plain.begin());
    plain[7] = flag;
    // Dereferenced without a check: appearanceKey is expected to be accepted, as the weak-key test
    // asserts.
    const auto cipher = desEncrypt(appearanceKey(), plain);
    Bytes array(cipher->begin(), cipher->end());
    array.insert(array.end(), after.begin(), after.end());
    // The cipher block followed by the extra bytes, wrapped in the serial array encoding as the
    // program stores it.
    return *encodeByteArray(array);
}

// The plaintext of the stored block.
std::optional<DesBlock> storedPlain(const SettingsStore& store) {
    const auto value = store.readBinary(kSettingsKey, kResourceValue);
    if (!value.ok()) return std::nullopt;
    const auto array = decodeByteArray(value.value);
    // Fewer than eight decoded bytes cannot hold a block, so nothing is returned.
    if (!array || array->size() < 8) return std::nullopt;
    DesBlock block{};
    std::copy_n(array->begin(), 8, block.begin());
    // Only the first eight bytes are decrypted; anything after them is ignored here.
    return desDecrypt(appearanceKey(), block);
}

TEST(Appearance, TheRightPasswordTogglesTheFlagBackAndForth) {
    MemorySettingsStore store;
    store.writeBinary(kSettingsKey, kResourceValue, resource("secret", 0));

    // The flag goes from 0 to 1, with the password bytes and the zero at byte 6 left as they were.
    EXPECT_EQ(changeAppearance(store, "secret"), AppearanceChange::Changed);
    auto plain = storedPlain(store);
    ASSERT_TRUE(plain);
    EXPECT_EQ((*plain)[7], 1);
    EXPECT_EQ(std::string(plain->begin(), plain->begin() + 6), "secret");
    EXPECT_EQ((*plain)[6], 0);

    EXPECT_EQ(changeAppearance(store, "secret"), AppearanceChange::Changed);
    // A second toggle must give back the original bytes exactly, since the same block under the
    // same key always gives the same cipher.
    EXPECT_EQ(store.readBinary(kSettingsKey, kResourceValue).value, resource("secret", 0));
}

// 0x80 becomes 0, not 0x81 or 0x7F: the flag is taken as zero or non-zero, never flipped bit by
// bit.
TEST(Appearance, AnyNonZeroFlagBecomesZero) {
    MemorySettingsStore store;
    store.writeBinary(kSettingsKey, kResourceValue, resource("k", 0x80));
    EXPECT_EQ(changeAppearance(store, "k"), AppearanceChange::Changed);
    EXPECT_EQ((*storedPlain(store))[7], 0);
}

// Seven letters leave no zero byte before the flag, and the password still matches.
TEST(Appearance, ASevenCharacterPasswordFillsTheBlock) {
    MemorySettingsStore store;
    store.writeBinary(kSettingsKey, kResourceValue, resource("abcdefg", 1));
    EXPECT_EQ(changeAppearance(store, "abcdefg"), AppearanceChange::Changed);
    EXPECT_EQ((*storedPlain(store))[7], 0);
}

TEST(Appearance, BytesAfterTheBlockAreKept) {
    MemorySettingsStore store;
    // Two bytes after the block must come back unchanged behind the re-encrypted block.
    store.writeBinary(kSettingsKey, kResourceValue, resource("secret", 0, {0xAA, 0xBB}));
    EXPECT_EQ(changeAppearance(store, "secret"), AppearanceChange::Changed);
    EXPECT_EQ(store.readBinary(kSettingsKey, kResourceValue).value,
              resource("secret", 1, {0xAA, 0xBB}));
}

struct WrongPasswordCase {
    const char* name;
    std::string_view entered;
};

void PrintTo(const WrongPasswordCase& c, std::ostream* os) {
    *os << c.name;
}

class AppearanceWrongPassword : public ::testing::TestWithParam<WrongPasswordCase> {};

TEST_P(AppearanceWrongPassword, IsRefusedAndChangesNothing) {
    MemorySettingsStore store;
    const Bytes before = resource("secret", 0);
    store.writeBinary(kSettingsKey, kResourceValue, before);
    EXPECT_EQ(changeAppearance(store, GetParam().entered), AppearanceChange::IncorrectPassword);
    EXPECT_EQ(store.readBinary(kSettingsKey, kResourceValue).value, before);
}

// A prefix, a longer word, another case, a word past the block and the password followed by a zero
// byte are all refused. A match therefore needs the entered text and the stored zero-padded bytes
// to agree in full.
INSTANTIATE_TEST_SUITE_P(Cases, AppearanceWrongPassword,
                         ::testing::Values(WrongPasswordCase{"another word", "public"},
                                           WrongPasswordCase{"first letters only", "sec"},
                                           WrongPasswordCase{"first letter only", "s"},
                                           WrongPasswordCase{"nothing", ""},
                                           WrongPasswordCase{"one letter more", "secrets"},
                                           WrongPasswordCase{"other case", "Secret"},
                                           WrongPasswordCase{"longer than a block", "secretsecret"},
                                           WrongPasswordCase{"the password, a zero byte and more",
                                                             std::string_view("secret\0xy", 9)}));

struct NotStoredCase {
    const char* name;
    std::function<void(SettingsStore&)> store;
};

void PrintTo(const NotStoredCase& c, std::ostream* os) {
    *os << c.name;
}

class AppearanceNotStored : public ::testing::TestWithParam<NotStoredCase> {};

TEST_P(AppearanceNotStored, EndsWithoutWriting) {
    MemorySettingsStore store;
    GetParam().store(store);
    // The key list is taken before the call, so any key that changeAppearance created would show
    // up.
    const auto before = store.keys();
    EXPECT_EQ(changeAppearance(store, "secret"), AppearanceChange::NotStored);
    EXPECT_EQ(store.keys(), before);
}

// No settings key, a key without the value, a string instead of bytes, bytes that do not decode as
// an array, and an array of seven bytes all end as NotStored.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppearanceNotStored,
    ::testing::Values(
        NotStoredCase{"no settings key", [](SettingsStore&) {}},
        NotStoredCase{"no value",
                      [](SettingsStore& s) { s.writeDword(kSettingsKey, kLocalPortValue, 1); }},
        NotStoredCase{"text instead of bytes",
                      [](SettingsStore& s) { s.writeString(kSettingsKey, kResourceValue, "x"); }},
        NotStoredCase{"not an array",
                      [](SettingsStore& s) {
                          s.writeBinary(kSettingsKey, kResourceValue, Bytes{9, 0, 1, 2});
                      }},
        NotStoredCase{"fewer than eight bytes", [](SettingsStore& s) {
                          s.writeBinary(kSettingsKey, kResourceValue,
                                        *encodeByteArray(Bytes{1, 2, 3, 4, 5, 6, 7}));
                      }}));

TEST(Appearance, AFailedWriteBackIsReported) {
    FaultyStore store;
    // Written before writes are refused, so the value can still be read but not stored back.
    store.writeBinary(kSettingsKey, kResourceValue, resource("secret", 0));
    store.refuseWrites = true;
    EXPECT_EQ(changeAppearance(store, "secret"), AppearanceChange::Failed);
    EXPECT_EQ((*storedPlain(store))[7], 0);
}

TEST(Appearance, AKeyThatCannotBeOpenedAgainIsToldFromAFailedWrite) {
    FaultyStore store;
    store.writeBinary(kSettingsKey, kResourceValue, resource("secret", 0));
    // After the binary read the store denies its keys, as if they were removed between reading and
    // writing; this must give KeyNotWritable rather than Failed.
    store.keysGoneAfterBinaryRead = true;
    EXPECT_EQ(changeAppearance(store, "secret"), AppearanceChange::KeyNotWritable);
    // Cleared again so that the check below can read the value, which must still hold flag 0.
    store.keysGoneAfterBinaryRead = false;
    EXPECT_EQ((*storedPlain(store))[7], 0);
}

}  // namespace
}  // namespace orvento::settings
