/*
 * Checks CManagerSettings against the in-memory MemorySettingsStore and the FaultyStore test
 * double. It covers the defaults after construction, load() taking five DWORD values from
 * kSettingsKey, save() writing four of them, the setters' range checks, and a command-line remote
 * name that turns saving off. Each test builds its own store and a CManagerSettings over it. Where
 * needed it seeds the store with writeDword before construction, then calls load(), save() or the
 * setters and reads the result back through the accessors or the store. The tests expect load() to
 * return true when all five values are present and usable and false otherwise, with every usable
 * value still taken.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>

#include "FaultyStore.h"
#include "settings/ManagerSettings.h"
#include "settings/SettingsKeys.h"

namespace orvento::settings {
namespace {

using test::FaultyStore;

// Gives every value load() reads a non-default number, so a loaded field (12, 3, 200, 1, 1) can be
// told apart from its default (1, 0, 228, 0, false).
void storeAllFive(SettingsStore& store) {
    store.writeDword(kSettingsKey, kLocalPortValue, 12);
    store.writeDword(kSettingsKey, kDownloadChannelValue, 3);
    store.writeDword(kSettingsKey, kPacketSizeValue, 200);
    store.writeDword(kSettingsKey, kAdvancedModeValue, 1);
    store.writeDword(kSettingsKey, kEotdModeValue, 1);
}

// The values a fresh CManagerSettings reports; tests compare against them after any load that
// should change nothing. saveEnabled stays true until a command-line remote name is used.
void expectDefaults(const CManagerSettings& settings) {
    EXPECT_EQ(settings.localPort(), 1);
    EXPECT_EQ(settings.downloadChannel(), 0);
    EXPECT_EQ(settings.packetSize(), 228);
    EXPECT_EQ(settings.advancedMode(), 0);
    EXPECT_FALSE(settings.eotdMode());
    EXPECT_EQ(settings.remoteName(), "");
    EXPECT_TRUE(settings.saveEnabled());
}

TEST(ManagerSettings, Defaults) {
    MemorySettingsStore store;
    CManagerSettings settings(store);
    expectDefaults(settings);
}

TEST(ManagerSettings, LoadWithoutTheKeyKeepsTheDefaults) {
    MemorySettingsStore store;
    CManagerSettings settings(store);
    // With no kSettingsKey in the store, load() returns false and no field changes.
    EXPECT_FALSE(settings.load());
    expectDefaults(settings);
}

TEST(ManagerSettings, LoadTakesAllFiveValues) {
    MemorySettingsStore store;
    storeAllFive(store);
    CManagerSettings settings(store);
    EXPECT_TRUE(settings.load());
    EXPECT_EQ(settings.localPort(), 12);
    EXPECT_EQ(settings.downloadChannel(), 3);
    EXPECT_EQ(settings.packetSize(), 200);
    EXPECT_EQ(settings.advancedMode(), 1);
    EXPECT_TRUE(settings.eotdMode());
    // load() does not leave the store open once it returns.
    EXPECT_FALSE(settings.isOpen());
}

// A field set before load() (port 5) survives when its value is absent. Only the two stored values
// replace fields, and load() still returns false because three values are missing.
TEST(ManagerSettings, MissingValuesKeepWhatTheFieldsHeld) {
    MemorySettingsStore store;
    store.writeDword(kSettingsKey, kPacketSizeValue, 128);
    store.writeDword(kSettingsKey, kEotdModeValue, 1);
    CManagerSettings settings(store);
    ASSERT_TRUE(settings.setLocalPort(5));
    EXPECT_FALSE(settings.load());
    EXPECT_EQ(settings.packetSize(), 128);
    EXPECT_TRUE(settings.eotdMode());
    EXPECT_EQ(settings.localPort(), 5);
    EXPECT_EQ(settings.downloadChannel(), 0);
    EXPECT_EQ(settings.advancedMode(), 0);
}

// A value that cannot be used is passed over like a missing one; the others still load.
struct BadValueCase {
    // Label printed for the case by PrintTo below.
    const char* name;
    // Which of the five values storeAllFive wrote is overwritten with the bad one.
    std::string_view valueName;
    // The replacement value; its variant alternative decides which store write method is used.
    MemorySettingsStore::Value stored;
};

// Lets gtest name each parameterised case by its label instead of printing the struct's bytes.
void PrintTo(const BadValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ManagerSettingsBadValue : public ::testing::TestWithParam<BadValueCase> {};

TEST_P(ManagerSettingsBadValue, LeavesThatFieldAtItsDefault) {
    const BadValueCase& c = GetParam();
    MemorySettingsStore store;
    storeAllFive(store);
    // Overwrites the chosen value with a write method picked from the variant alternative:
    // uint32_t is written as a DWORD, Bytes as binary, and anything else as a string.
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::uint32_t>)
                store.writeDword(kSettingsKey, c.valueName, value);
            else if constexpr (std::is_same_v<T, Bytes>)
                store.writeBinary(kSettingsKey, c.valueName, value);
            else
                store.writeString(kSettingsKey, c.valueName, value);
        },
        c.stored);
    CManagerSettings settings(store);
    EXPECT_FALSE(settings.load());
    // Only the spoilt field falls back to its default. For "port 33" the port reads 1 while the
    // packet size still reads 200, and the remaining checks show the other values were loaded.
    EXPECT_EQ(settings.localPort(), c.valueName == kLocalPortValue ? 1 : 12);
    EXPECT_EQ(settings.packetSize(), c.valueName == kPacketSizeValue ? 228 : 200);
    EXPECT_EQ(settings.downloadChannel(), 3);
    EXPECT_TRUE(settings.eotdMode());
}

// Ports 0 and 33 lie outside the 1 to 32 range the setters accept, and 0x80000000 does not fit a
// signed 32-bit int. The text and binary cases are refused for their type even though their
// content would be a valid number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManagerSettingsBadValue,
    ::testing::Values(BadValueCase{"port as text", kLocalPortValue, std::string("3")},
                      BadValueCase{"port as binary", kLocalPortValue, Bytes{3, 0, 0, 0}},
                      BadValueCase{"port 0", kLocalPortValue, std::uint32_t{0}},
                      BadValueCase{"port 33", kLocalPortValue, std::uint32_t{33}},
                      BadValueCase{"packet size beyond an int", kPacketSizeValue,
                                   std::uint32_t{0x80000000u}},
                      BadValueCase{"packet size as text", kPacketSizeValue, std::string("228")}));

// All five values are written before the store turns unreadable, yet load() takes none of them.
TEST(ManagerSettings, AStoreThatCannotBeReadLeavesTheDefaults) {
    FaultyStore store;
    storeAllFive(store);
    store.unreadable = true;
    CManagerSettings settings(store);
    EXPECT_FALSE(settings.load());
    expectDefaults(settings);
}

// load() reads the EOTD mode, but save() never writes it, so in a fresh store that value stays
// Missing. The second CManagerSettings checks that the four written values load back.
TEST(ManagerSettings, SaveWritesFourValuesAndNeverTheEotdMode) {
    MemorySettingsStore store;
    CManagerSettings settings(store);
    ASSERT_TRUE(settings.setLocalPort(7));
    ASSERT_TRUE(settings.setPacketSize(256));
    ASSERT_TRUE(settings.setDownloadChannel(2));
    settings.setAdvancedMode(true);
    EXPECT_TRUE(settings.save());

    EXPECT_EQ(store.readDword(kSettingsKey, kLocalPortValue).value, 7u);
    EXPECT_EQ(store.readDword(kSettingsKey, kPacketSizeValue).value, 256u);
    EXPECT_EQ(store.readDword(kSettingsKey, kDownloadChannelValue).value, 2u);
    EXPECT_EQ(store.readDword(kSettingsKey, kAdvancedModeValue).value, 1u);
    EXPECT_EQ(store.readDword(kSettingsKey, kEotdModeValue).status, ReadStatus::Missing);

    CManagerSettings again(store);
    // The return value is not checked because the EOTD value was never written; the four fields
    // load anyway.
    again.load();
    EXPECT_EQ(again.localPort(), 7);
    EXPECT_EQ(again.packetSize(), 256);
    EXPECT_EQ(again.downloadChannel(), 2);
    EXPECT_EQ(again.advancedMode(), 1);
}

// Both a store that refuses writes and one that cannot be read make save() return false. On the
// unreadable store, not even a key is created.
TEST(ManagerSettings, SaveReportsAStoreThatRefusesWrites) {
    FaultyStore store;
    store.refuseWrites = true;
    CManagerSettings settings(store);
    EXPECT_FALSE(settings.save());

    FaultyStore damaged;
    damaged.unreadable = true;
    CManagerSettings onDamaged(damaged);
    EXPECT_FALSE(onDamaged.save());
    EXPECT_TRUE(damaged.keys().empty());
}

// A refused value leaves its field as it was. The port accepts 32 but not 0 or 33, and negative
// packet sizes and channels are refused.
TEST(ManagerSettings, SettersRefuseValuesThatCannotBeStored) {
    MemorySettingsStore store;
    CManagerSettings settings(store);
    EXPECT_FALSE(settings.setLocalPort(0));
    EXPECT_FALSE(settings.setLocalPort(33));
    EXPECT_TRUE(settings.setLocalPort(32));
    EXPECT_FALSE(settings.setPacketSize(-2));
    EXPECT_FALSE(settings.setDownloadChannel(-1));
    EXPECT_EQ(settings.localPort(), 32);
    EXPECT_EQ(settings.packetSize(), 228);
    EXPECT_EQ(settings.downloadChannel(), 0);
}

// ---- A remote unit named on the command line ----

struct RemoteNameCase {
    const char* name;
    std::string_view given;
    bool kept;
};

void PrintTo(const RemoteNameCase& c, std::ostream* os) {
    *os << c.name;
}

class ManagerSettingsRemoteName : public ::testing::TestWithParam<RemoteNameCase> {};

// useCommandLineRemoteName turns saving off whether or not it keeps the name. After that, save()
// still returns true but writes nothing, so the store has no keys.
TEST_P(ManagerSettingsRemoteName, TurnsSavingOffAndKeepsOnlyNamesThatAreNotNumbers) {
    MemorySettingsStore store;
    CManagerSettings settings(store);
    EXPECT_EQ(settings.useCommandLineRemoteName(GetParam().given), GetParam().kept);
    EXPECT_EQ(settings.remoteName(), GetParam().kept ? std::string(GetParam().given) : "");
    EXPECT_FALSE(settings.saveEnabled());

    // Confirming the communication parameters now leaves the stored settings as they are.
    ASSERT_TRUE(settings.setLocalPort(4));
    EXPECT_TRUE(settings.save());
    EXPECT_TRUE(store.keys().empty());
}

// A name that reads as a number from its start is dropped, including "12unit" and " -3" with its
// leading blank. The cases expect "0" and "00site" to be kept.
INSTANTIATE_TEST_SUITE_P(Cases, ManagerSettingsRemoteName,
                         ::testing::Values(RemoteNameCase{"a name", "unit12", true},
                                           RemoteNameCase{"a number", "12", false},
                                           RemoteNameCase{"digits first", "12unit", false},
                                           RemoteNameCase{"blank and sign", " -3", false},
                                           RemoteNameCase{"zero", "0", true},
                                           RemoteNameCase{"zeros then a name", "00site", true}));

// An empty name returns false and leaves saving on, unlike a refused number, which still turns
// saving off.
TEST(ManagerSettings, NoRemoteNameLeavesSavingOn) {
    MemorySettingsStore store;
    CManagerSettings settings(store);
    EXPECT_FALSE(settings.useCommandLineRemoteName(""));
    EXPECT_TRUE(settings.saveEnabled());
}

// takeRemoteName hands the name out once and clears it, so remoteName() and a second take both
// give an empty string.
TEST(ManagerSettings, TheRemoteNameIsUsedOnce) {
    MemorySettingsStore store;
    CManagerSettings settings(store);
    settings.useCommandLineRemoteName("north-7");
    EXPECT_EQ(settings.takeRemoteName(), "north-7");
    EXPECT_EQ(settings.remoteName(), "");
    EXPECT_EQ(settings.takeRemoteName(), "");
}

}  // namespace
}  // namespace orvento::settings
