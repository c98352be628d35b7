/*
 * Exercises CRegistry over MemorySettingsStore and FaultyStore. The tests cover opening, creating
 * and reading keys, with the error each failure leaves in lastError(). They also cover window
 * placements saved as six DWORD values under kCoordinatesKey and clamped to ScreenLimits on
 * restore, and column widths stored as an encodeInt32Array list. The plain read and write calls
 * need a key opened first with openRead, openWrite or create, and fail with NotOpen before that.
 * The placement and column calls are used without opening anything and read or write
 * kCoordinatesKey themselves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "FaultyStore.h"
#include "settings/Registry.h"
#include "settings/SerialArray.h"
#include "settings/SettingsKeys.h"

namespace orvento::settings {
namespace {

using test::FaultyStore;

// A key below a parent "Software", separated by a backslash; create() is expected to make the
// parent as well.
constexpr std::string_view kKey = "Software\\Test";

// ---- Keys and values ----

TEST(Registry, OpeningAKeyThatDoesNotExistFails) {
    // Neither openRead nor openWrite creates a missing key: both fail, and the store still lacks
    // the key afterwards.
    MemorySettingsStore store;
    CRegistry reg(store);
    EXPECT_FALSE(reg.openRead(kKey));
    EXPECT_EQ(reg.lastError(), RegistryError::KeyMissing);
    EXPECT_FALSE(reg.openWrite(kKey));
    EXPECT_FALSE(reg.isOpen());
    EXPECT_FALSE(store.keyExists(kKey));
}

TEST(Registry, CreateMakesTheKeyAndOpensItForWriting) {
    MemorySettingsStore store;
    CRegistry reg(store);
    // create() also makes the parent key and leaves the registry open for writing and reading
    // alike.
    ASSERT_TRUE(reg.create(kKey));
    EXPECT_TRUE(store.keyExists(kKey));
    EXPECT_TRUE(store.keyExists("Software"));
    EXPECT_TRUE(reg.writeDword("n", 7));
    std::uint32_t n = 0;
    EXPECT_TRUE(reg.readDword("n", n));
    EXPECT_EQ(n, 7u);
}

TEST(Registry, AKeyOpenedForReadingRefusesWrites) {
    MemorySettingsStore store;
    store.writeDword(kKey, "n", 1);
    CRegistry reg(store);
    // After openRead, every write fails with ReadOnly and the stored value stays 1.
    ASSERT_TRUE(reg.openRead(kKey));
    EXPECT_FALSE(reg.writeDword("n", 2));
    EXPECT_EQ(reg.lastError(), RegistryError::ReadOnly);
    EXPECT_FALSE(reg.writeString("s", "x"));
    EXPECT_EQ(store.readDword(kKey, "n").value, 1u);
}

// Each failed read leaves its output as it was (n stays 42, bytes stays {1}). lastError gives
// NotOpen before any open, WrongType for a string read as a DWORD or as binary, and ValueMissing
// for an absent name. A successful read resets it to None.
TEST(Registry, AFailedReadLeavesTheVariableAndTellsWhy) {
    MemorySettingsStore store;
    store.writeString(kKey, "text", "abc");
    CRegistry reg(store);

    std::uint32_t n = 42;
    EXPECT_FALSE(reg.readDword("text", n));
    EXPECT_EQ(reg.lastError(), RegistryError::NotOpen);

    ASSERT_TRUE(reg.openRead(kKey));
    EXPECT_FALSE(reg.readDword("text", n));
    EXPECT_EQ(reg.lastError(), RegistryError::WrongType);
    EXPECT_FALSE(reg.readDword("absent", n));
    EXPECT_EQ(reg.lastError(), RegistryError::ValueMissing);
    EXPECT_EQ(n, 42u);

    Bytes bytes{1};
    EXPECT_FALSE(reg.readBinary("text", bytes));
    EXPECT_EQ(bytes, Bytes{1});
    std::string text;
    EXPECT_TRUE(reg.readString("text", text));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(reg.lastError(), RegistryError::None);
}

// The key was written before the store turned unreadable, but openRead and create both fail with
// Unreadable.
TEST(Registry, AnUnreadableStoreOpensNothing) {
    FaultyStore store;
    store.writeDword(kKey, "n", 1);
    store.unreadable = true;
    CRegistry reg(store);
    EXPECT_FALSE(reg.openRead(kKey));
    EXPECT_EQ(reg.lastError(), RegistryError::Unreadable);
    EXPECT_FALSE(reg.create(kKey));
    EXPECT_EQ(reg.lastError(), RegistryError::Unreadable);
}

// openWrite succeeds on the existing key; the refusal only shows at the write itself, as
// WriteFailed.
TEST(Registry, AWriteTheStoreRefusesIsReported) {
    FaultyStore store;
    store.createKey(kKey);
    store.refuseWrites = true;
    CRegistry reg(store);
    ASSERT_TRUE(reg.openWrite(kKey));
    EXPECT_FALSE(reg.writeBinary("b", Bytes{1, 2}));
    EXPECT_EQ(reg.lastError(), RegistryError::WriteFailed);
}

// ---- Window placement ----

constexpr ScreenLimits kScreen{1920, 1080, 32, 32};

// Each part is stored under "<window> <part>", with WindowPlacement's fields in the order flags,
// showCmd, x1, y1, x2, y2. A negative coordinate is kept as its 32-bit two's complement: -8 is
// stored as 0xFFFFFFF8. The placement fits kScreen, so it restores unchanged.
TEST(RegistryPlacement, RoundTripsUnderTheWindowsName) {
    MemorySettingsStore store;
    CRegistry reg(store);
    const WindowPlacement saved{2, 3, -8, -8, 1288, 1032};
    ASSERT_TRUE(reg.savePlacement(kGpsStatusWindow, saved, true));

    const std::vector<std::pair<std::string, std::uint32_t>> stored{
        {"GPSStatusWnd flags", 2},        {"GPSStatusWnd showCmd", 3},
        {"GPSStatusWnd x1", 0xFFFFFFF8u}, {"GPSStatusWnd y1", 0xFFFFFFF8u},
        {"GPSStatusWnd x2", 1288},        {"GPSStatusWnd y2", 1032}};
    for (const auto& [name, value] : stored) {
        const auto read = store.readDword(kCoordinatesKey, name);
        EXPECT_TRUE(read.ok()) << name;
        EXPECT_EQ(read.value, value) << name;
    }

    WindowPlacement restored;
    EXPECT_TRUE(reg.restorePlacement(kGpsStatusWindow, restored, kScreen));
    EXPECT_EQ(restored, saved);
}

TEST(RegistryPlacement, AHiddenWindowIsSavedWithShowCommandZero) {
    MemorySettingsStore store;
    CRegistry reg(store);
    // The third argument false stores showCmd 0 in place of the placement's 1.
    ASSERT_TRUE(reg.savePlacement(kMainFrameWindow, {0, 1, 10, 10, 500, 400}, false));
    EXPECT_EQ(store.readDword(kCoordinatesKey, "MainFrm showCmd").value, 0u);
}

// Only x1 and y2 are stored. restorePlacement returns false and replaces just those two fields,
// turning {1,1,10,20,400,300} into {1,1,50,20,400,600}.
TEST(RegistryPlacement, MissingPartsKeepTheWindowsCurrentPlacement) {
    MemorySettingsStore store;
    store.writeDword(kCoordinatesKey, "MainFrm x1", 50);
    store.writeDword(kCoordinatesKey, "MainFrm y2", 600);
    CRegistry reg(store);
    WindowPlacement placement{1, 1, 10, 20, 400, 300};
    EXPECT_FALSE(reg.restorePlacement(kMainFrameWindow, placement, kScreen));
    EXPECT_EQ(placement, (WindowPlacement{1, 1, 50, 20, 400, 600}));
}

// With nothing stored, no clamp is applied either, though x1 3000 lies off the 1920-wide screen.
TEST(RegistryPlacement, NothingStoredLeavesThePlacementAlone) {
    MemorySettingsStore store;
    CRegistry reg(store);
    WindowPlacement placement{1, 1, 3000, 20, 3400, 300};
    EXPECT_FALSE(reg.restorePlacement(kMainFrameWindow, placement, kScreen));
    EXPECT_EQ(placement, (WindowPlacement{1, 1, 3000, 20, 3400, 300}));
}

// savePlacement reports false when the store refuses writes.
TEST(RegistryPlacement, AFailedWriteIsReported) {
    FaultyStore store;
    store.refuseWrites = true;
    CRegistry reg(store);
    EXPECT_FALSE(reg.savePlacement(kMainFrameWindow, {}, true));
}

struct ClampCase {
    const char* name;
    WindowPlacement stored;
    WindowPlacement restored;
};

void PrintTo(const ClampCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistryPlacementClamp : public ::testing::TestWithParam<ClampCase> {};

// Every part is stored, so restore returns true on a default-constructed placement and the clamp
// decides the result.
TEST_P(RegistryPlacementClamp, KeepsAnIconsSizeOfTheWindowOnTheScreen) {
    MemorySettingsStore store;
    CRegistry reg(store);
    ASSERT_TRUE(reg.savePlacement(kInstallStatusWindow, GetParam().stored, true));
    WindowPlacement placement;
    EXPECT_TRUE(reg.restorePlacement(kInstallStatusWindow, placement, kScreen));
    EXPECT_EQ(placement, GetParam().restored);
}

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

// At least an icon's size (32) of the window stays on screen. The left edge may reach 1920 - 32 =
// 1888 and the top 1080 - 32 = 1048. A window past either limit is shifted back keeping its width
// or height, so x 2500..2900 becomes 1888..2288. Edges off to the left or top are not moved. With
// x1 = INT32_MAX and x2 = -INT32_MAX, shifting x2 by INT32_MAX - 1888 would go below INT32_MIN, so
// the expected x2 is INT32_MIN itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryPlacementClamp,
    ::testing::Values(
        ClampCase{"on the screen", {0, 1, 100, 100, 500, 400}, {0, 1, 100, 100, 500, 400}},
        ClampCase{"left edge exactly an icon inside",
                  {0, 1, 1888, 100, 2288, 400},
                  {0, 1, 1888, 100, 2288, 400}},
        ClampCase{"left edge beyond the screen: moved, same width",
                  {0, 1, 2500, 100, 2900, 400},
                  {0, 1, 1888, 100, 2288, 400}},
        ClampCase{"top edge below the screen: moved, same height",
                  {0, 1, 100, 1500, 500, 1800},
                  {0, 1, 100, 1048, 500, 1348}},
        ClampCase{"both edges off", {0, 1, 5000, 5000, 5100, 5100}, {0, 1, 1888, 1048, 1988, 1148}},
        ClampCase{"off to the left and top is allowed",
                  {0, 1, -8, -8, 1928, 1088},
                  {0, 1, -8, -8, 1928, 1088}},
        ClampCase{"extreme stored values do not overflow",
                  {0, 1, kMaxInt, kMaxInt, -kMaxInt, -kMaxInt},
                  {0, 1, 1888, 1048, std::numeric_limits<std::int32_t>::min(),
                   std::numeric_limits<std::int32_t>::min()}}));

// ---- Column widths ----

TEST(RegistryColumns, RoundTripAsASerialisedWidthList) {
    // Columns are stored as the binary value "<window> columns", holding exactly the bytes
    // encodeInt32Array produces.
    MemorySettingsStore store;
    CRegistry reg(store);
    const std::vector<std::int32_t> widths{80, 60, 60, 120, 45, 90};
    ASSERT_TRUE(reg.saveColumns(kGpsStatusWindow, widths));
    EXPECT_EQ(store.readBinary(kCoordinatesKey, "GPSStatusWnd columns").value,
              *encodeInt32Array(widths));
    std::vector<std::int32_t> restored;
    EXPECT_TRUE(reg.restoreColumns(kGpsStatusWindow, restored));
    EXPECT_EQ(restored, widths);
}

// A binary value that does not decode (count 2 followed by only one byte) and a string value both
// fail with WrongType. A value that is absent fails with ValueMissing. The widths keep {1, 2}
// throughout.
TEST(RegistryColumns, AMalformedListLeavesTheWidthsAlone) {
    MemorySettingsStore store;
    store.writeBinary(kCoordinatesKey, "GSMStatusWnd columns", Bytes{0x02, 0x00, 0x50});
    store.writeString(kCoordinatesKey, "GPSStatusWnd columns", "80,60");
    CRegistry reg(store);
    std::vector<std::int32_t> widths{1, 2};
    EXPECT_FALSE(reg.restoreColumns(kGsmStatusWindow, widths));
    EXPECT_EQ(reg.lastError(), RegistryError::WrongType);
    EXPECT_FALSE(reg.restoreColumns(kGpsStatusWindow, widths));
    EXPECT_EQ(reg.lastError(), RegistryError::WrongType);
    EXPECT_FALSE(reg.restoreColumns(kInstallStatusWindow, widths));
    EXPECT_EQ(reg.lastError(), RegistryError::ValueMissing);
    EXPECT_EQ(widths, (std::vector<std::int32_t>{1, 2}));
}

}  // namespace
}  // namespace orvento::settings
