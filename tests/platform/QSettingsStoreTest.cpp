/*
 * Tests QSettingsStore, which keeps registry-style keys and typed values in an INI file. Each test
 * works in its own temporary folder. The tests cover round trips of dwords, byte strings and text,
 * the root and name rules, the file's layout and permissions, and how CManagerSettings,
 * LinkSettings and changeAppearance behave on top of the store. A file that fails the check, or is
 * damaged, must be reported through readable() and problem(), leave the settings at their
 * defaults, and stay byte for byte unchanged. The tests end with the read-only machine switch and
 * the default file locations.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/QSettingsStore.h"
#include "settings/AccessLevel.h"
#include "settings/Appearance.h"
#include "settings/LinkSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/SettingsKeys.h"

#if defined(__SANITIZE_ADDRESS__)
// No allocation in these tests comes near a gigabyte. With this cap a reader that trusts a size
// field in a settings file stops with a report at once, instead of reserving tens of gigabytes.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=1024";
}
#endif

namespace orvento::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using settings::Bytes;
using settings::CManagerSettings;
using settings::ReadStatus;

// Root of the user store. Keys such as kSettingsKey lie beneath it, and a key outside it is
// refused.
constexpr std::string_view kUserRoot = "Software\\Orvento";
// Root of the machine-wide store, which these tests open only for reading.
constexpr std::string_view kMachineRoot = "SOFTWARE\\Ardane\\Corvane";

// Every test works in a folder of its own under the system's temporary folder, never in the
// user's configuration.
class QSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place with a unique suffix and creates the
        // folder. pattern.data() gives it the writable buffer it needs.
        std::string pattern = (fs::temp_directory_path() / "orvento-settings-XXXXXX").string();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // folder.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Every call without a name gives the same path, so repeated calls within a test reach one
    // file.
    std::string file(const std::string& name = "Orvento.conf") const {
        return (m_folder / name).string();
    }
    void writeFile(const std::string& path, const std::string& text) const {
        // Binary mode writes "\r\n" and NUL bytes exactly as given. The stream is a temporary, so
        // it is flushed and closed at the end of this statement, before any later read of the
        // file.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string text;
        char buffer[4096];
        // read() fails on the last, partial chunk, but gcount() still gives the bytes it got. The
        // loop appends those and stops only when a read yields nothing.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            text.append(buffer, static_cast<std::size_t>(in.gcount()));
        return text;
    }
    QSettingsStore userStore(const std::string& path) const {
        return QSettingsStore(path, std::string(kUserRoot), QSettingsStore::Access::ReadWrite);
    }

    fs::path m_folder;
};

// 4000000000 lies above the largest 32-bit signed value, so the dword must keep its unsigned value
// through the file. The bytes include 0, 0xFF and a newline. The read-only store opened inside the
// block sees the value before the writing store is gone.
TEST_F(QSettingsStoreTest, ValuesRoundTripThroughTheFileWithTheirTypes) {
    const std::string path = file();
    {
        QSettingsStore store(path, std::string(kUserRoot), QSettingsStore::Access::ReadWrite);
        ASSERT_TRUE(store.writeDword(settings::kSettingsKey, "Local Port", 4000000000u));
        ASSERT_TRUE(store.writeBinary(settings::kSettingsKey, "Resource", Bytes{0, 1, 0xFF, '\n'}));
        ASSERT_TRUE(store.writeString(settings::kCoordinatesKey, "Name", "north-7"));
        // A second store on the same file sees each write at once.
        QSettingsStore other(path, std::string(kUserRoot), QSettingsStore::Access::ReadOnly);
        EXPECT_EQ(other.readDword(settings::kSettingsKey, "Local Port").value, 4000000000u);
    }
    QSettingsStore store(path, std::string(kUserRoot), QSettingsStore::Access::ReadOnly);
    EXPECT_TRUE(store.readable());
    EXPECT_EQ(store.readDword(settings::kSettingsKey, "Local Port").value, 4000000000u);
    EXPECT_EQ(store.readBinary(settings::kSettingsKey, "Resource").value,
              (Bytes{0, 1, 0xFF, '\n'}));
    EXPECT_EQ(store.readString(settings::kCoordinatesKey, "Name").value, "north-7");
    EXPECT_TRUE(store.keyExists(settings::kSettingsKey));
    EXPECT_TRUE(store.keyExists(settings::kCoordinatesKey));
    // The root itself counts as an existing key once anything is stored under it.
    EXPECT_TRUE(store.keyExists(kUserRoot));
    EXPECT_FALSE(store.keyExists(settings::kDevicesKey));

    // Wrong types and missing values are told apart.
    EXPECT_EQ(store.readString(settings::kSettingsKey, "Resource").status, ReadStatus::WrongType);
    EXPECT_EQ(store.readBinary(settings::kCoordinatesKey, "Name").status, ReadStatus::WrongType);
    EXPECT_EQ(store.readDword(settings::kCoordinatesKey, "Name").status, ReadStatus::WrongType);
    EXPECT_EQ(store.readDword(settings::kSettingsKey, "Absent").status, ReadStatus::Missing);
}

// Each text is read back by a new store on the same file, so the check goes through the file and
// not only through memory. "@ByteArray(x)" must come back as text, not as bytes, and the empty
// string must read back as present.
TEST_F(QSettingsStoreTest, StringsKeepBlanksCommasAndLeadingAt) {
    QSettingsStore store = userStore(file());
    for (const std::string text : {" on ", "a, b", "@ByteArray(x)", "", "gr\xC3\xBC\xC3\x9F"}) {
        ASSERT_TRUE(store.writeString(settings::kSettingsKey, "Text", text));
        QSettingsStore again = userStore(file());
        const auto read = again.readString(settings::kSettingsKey, "Text");
        EXPECT_TRUE(read.ok()) << text;
        EXPECT_EQ(read.value, text);
    }
}

// "Software\\OrventoX" starts with the root's characters but is not beneath it, and is refused
// like any other outside key. Names with "/" or "\\" are refused as well. None of the refused
// calls may create the file.
TEST_F(QSettingsStoreTest, KeysOutsideTheRootAndNamesWithSeparatorsAreRefused) {
    QSettingsStore store = userStore(file());
    EXPECT_FALSE(store.writeDword("Software\\Other", "n", 1));
    EXPECT_FALSE(store.writeDword(settings::kSettingsKey, "a/b", 1));
    EXPECT_FALSE(store.writeDword(settings::kSettingsKey, "a\\b", 1));
    EXPECT_FALSE(store.createKey("Software\\OrventoX"));
    EXPECT_EQ(store.readDword("Software\\Other", "n").status, ReadStatus::Missing);
    EXPECT_FALSE(fs::exists(file()));
    // The root is compared without regard to case, like a registry key.
    EXPECT_TRUE(store.writeDword("SOFTWARE\\orvento\\Settings", "n", 1));
    EXPECT_EQ(store.readDword(settings::kSettingsKey, "n").value, 1u);
}

// Spaces in names are written as "%20". save() also wrote the packet size at its default of 228,
// though only the port was changed.
TEST_F(QSettingsStoreTest, TheKeysAndNamesInTheFileAreTheProgramsOwn) {
    QSettingsStore store = userStore(file());
    CManagerSettings settings(store);
    ASSERT_TRUE(settings.setLocalPort(3));
    ASSERT_TRUE(settings.save());
    ASSERT_TRUE(settings.savePlacement(settings::kMainFrameWindow, {0, 1, 10, 20, 30, 40}, true));
    const std::string text = readFile(file());
    EXPECT_NE(text.find("[Settings]"), std::string::npos) << text;
    EXPECT_NE(text.find("Local%20Port=3"), std::string::npos) << text;
    EXPECT_NE(text.find("SwDl%20Packet%20Size=228"), std::string::npos) << text;
    EXPECT_NE(text.find("Coordinates\\MainFrm%20x1=10"), std::string::npos) << text;
}

// A created key exists before it holds any value, and creating the Coordinates key under Settings
// makes Settings exist too.
TEST_F(QSettingsStoreTest, CreatedKeysExistBeforeTheyHoldValues) {
    QSettingsStore store = userStore(file());
    EXPECT_FALSE(store.keyExists(settings::kCoordinatesKey));
    ASSERT_TRUE(store.createKey(settings::kCoordinatesKey));
    EXPECT_TRUE(store.keyExists(settings::kCoordinatesKey));
    EXPECT_TRUE(store.keyExists(settings::kSettingsKey));
}

// The missing "deeper" folder is made on the first save. The permission bits must be 0600, owner
// read and write only, both after that save and after a later write.
TEST_F(QSettingsStoreTest, ANewFileIsTheOwnersOnlyAndItsFolderIsMade) {
    const std::string path = (m_folder / "deeper" / "Orvento.conf").string();
    QSettingsStore store = userStore(path);
    settings::LinkSettings link(store);
    link.setHaldeToken("t0ken");
    ASSERT_TRUE(link.save());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A later write keeps it so.
    ASSERT_TRUE(store.writeDword(settings::kSettingsKey, "n", 1));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(QSettingsStoreTest, SettingsSavedAreLoadedByTheNextRun) {
    {
        QSettingsStore store = userStore(file());
        CManagerSettings settings(store);
        ASSERT_TRUE(settings.setLocalPort(12));
        ASSERT_TRUE(settings.setPacketSize(130));
        settings.setAdvancedMode(true);
        ASSERT_TRUE(settings.save());
        ASSERT_TRUE(
            settings.saveColumns(settings::kGsmStatusWindow, std::vector<std::int32_t>{5, 6}));
    }
    // A second "[Settings]" section is added by hand after the saved text. The load must take EOTD
    // Mode from it along with the saved values.
    writeFile(file(), readFile(file()) + "\n[Settings]\nEOTD%20Mode=1\n");
    QSettingsStore store = userStore(file());
    CManagerSettings settings(store);
    EXPECT_TRUE(settings.load());
    EXPECT_EQ(settings.localPort(), 12);
    EXPECT_EQ(settings.packetSize(), 130);
    EXPECT_EQ(settings.advancedMode(), 1);
    EXPECT_TRUE(settings.eotdMode());
    std::vector<std::int32_t> widths;
    EXPECT_TRUE(settings.restoreColumns(settings::kGsmStatusWindow, widths));
    EXPECT_EQ(widths, (std::vector<std::int32_t>{5, 6}));
}

// Each value has a type its field does not take: text for the port, bytes for the packet size, a
// negative number for the channel, and a list for advanced mode. load() then returns false, yet it
// still applies EOTD Mode=1 and keeps the defaults of 1, 228, 0 and 0 for the rest.
TEST_F(QSettingsStoreTest, HandWrittenValuesOfTheWrongTypeKeepTheirDefaults) {
    writeFile(file(),
              "[Settings]\n"
              "Local Port=COM3\n"
              "SwDl Packet Size=@ByteArray(\\0\\x1)\n"
              "SwDl Logical Channel=-1\n"
              "Advanced Mode=1, 2\n"
              "EOTD Mode=1\n"
              "Other=kept\n");
    QSettingsStore store = userStore(file());
    CManagerSettings settings(store);
    EXPECT_FALSE(settings.load());
    EXPECT_EQ(settings.localPort(), 1);
    EXPECT_EQ(settings.packetSize(), 228);
    EXPECT_EQ(settings.downloadChannel(), 0);
    EXPECT_EQ(settings.advancedMode(), 0);
    EXPECT_TRUE(settings.eotdMode());

    // Saving replaces them with sound values and leaves the rest of the file alone.
    ASSERT_TRUE(settings.save());
    // After the save, a fresh store loads cleanly, and the value no setting owns is still in the
    // file.
    QSettingsStore again = userStore(file());
    CManagerSettings reloaded(again);
    EXPECT_TRUE(reloaded.load());
    EXPECT_EQ(again.readString(settings::kSettingsKey, "Other").value, "kept");
}

TEST_F(QSettingsStoreTest, AFileThatDoesNotParseIsNeitherUsedNorOverwritten) {
    // The section header lacks its bracket; QSettings would still take the value below it.
    const std::string corrupt = "[Settings\nLocal Port=5\nResource=@ByteArray(\\0)\n";
    writeFile(file(), corrupt);
    // A second store on the same file, as a later start of the settings in the same process,
    // must see the damage as well as the first.
    for (int run = 0; run < 2; ++run) {
        // Both the direct store calls and each settings class must refuse: reads report
        // Unreadable, loads keep the defaults, and every save, placement, appearance change and
        // link save fails.
        SCOPED_TRACE(run);
        QSettingsStore store = userStore(file());
        EXPECT_FALSE(store.readable());
        EXPECT_EQ(store.readDword(settings::kSettingsKey, "Local Port").status,
                  ReadStatus::Unreadable);

        CManagerSettings settings(store);
        EXPECT_FALSE(settings.load());
        EXPECT_EQ(settings.localPort(), 1);
        ASSERT_TRUE(settings.setLocalPort(2));
        EXPECT_FALSE(settings.save());
        EXPECT_FALSE(settings.savePlacement(settings::kMainFrameWindow, {}, true));
        EXPECT_EQ(settings::changeAppearance(store, "x"), settings::AppearanceChange::NotStored);
        settings::LinkSettings link(store);
        EXPECT_FALSE(link.load());
        EXPECT_FALSE(link.save());

        // After all those refused writes the file still holds exactly the damaged text.
        EXPECT_EQ(readFile(file()), corrupt);
    }
}

// The file was sound when the store first saved it. Replacing it with damaged text afterwards must
// make the next save fail, leave the damage in place and turn readable() false.
TEST_F(QSettingsStoreTest, AFileDamagedAfterLoadingIsNotOverwritten) {
    QSettingsStore store = userStore(file());
    CManagerSettings settings(store);
    ASSERT_TRUE(settings.save());
    const std::string corrupt = "[Settings\nLocal Port=5\n";
    writeFile(file(), corrupt);
    EXPECT_FALSE(settings.save());
    EXPECT_EQ(readFile(file()), corrupt);
    EXPECT_FALSE(store.readable());
}

// Every byte value, and texts and names full of quotes, commas, semicolons, "=", brackets, "%",
// "@", backslashes, control characters, NUL and UTF-8, are written by one store. A fresh store
// must pass its check with an empty problem() and read each of them back unchanged.
TEST_F(QSettingsStoreTest, EverythingTheStoreWritesItReadsBack) {
    Bytes allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.push_back(static_cast<std::uint8_t>(b));
    const std::vector<std::string> texts = {"@Variant(x)",   "@",
                                            "a\0b"s,         "\"quoted\", ;=",
                                            "back\\slash\\", "tab\there\n",
                                            "\x01\x7F",      "",
                                            " on ",          "gr\xC3\xBC\xC3\x9F \xF0\x9F\x93\xA1"};
    const std::vector<std::string> names = {"Local Port",
                                            "100% sure",
                                            "Gr\xC3\xB6\xC3\x9F"
                                            "e",
                                            "[x]",
                                            ";x",
                                            "=",
                                            "@name"};
    QSettingsStore store = userStore(file());
    ASSERT_TRUE(store.writeBinary(settings::kSettingsKey, "Resource", allBytes));
    for (std::size_t i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(store.writeString(settings::kDevicesKey, "COM" + std::to_string(i), texts[i]));
    for (const std::string& name : names)
        ASSERT_TRUE(store.writeDword(settings::kCoordinatesKey, name, 7));

    QSettingsStore again = userStore(file());
    // On failure, the reported problem and the raw file are printed to show what the check
    // objected to.
    ASSERT_TRUE(again.readable()) << again.problem() << "\n" << readFile(file());
    EXPECT_EQ(again.problem(), "");
    EXPECT_EQ(again.readBinary(settings::kSettingsKey, "Resource").value, allBytes);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(again.readString(settings::kDevicesKey, "COM" + std::to_string(i)).value,
                  texts[i]);
    for (const std::string& name : names)
        EXPECT_EQ(again.readDword(settings::kCoordinatesKey, name).value, 7u) << name;
}

// A file with more in it than the store writes is refused before QSettings parses it: it is
// reported, the defaults are used, and nothing is written to it.
struct RefusedFileCase {
    // The name of a file in the fixture folder, and the exact text problem() must return for it.
    const char* fixture;
    const char* problem;
};

void PrintTo(const RefusedFileCase& c, std::ostream* os) {
    *os << c.fixture;
}

// Combines the temporary-folder fixture with a file-case parameter.
class QSettingsStoreRefusedFile : public QSettingsStoreTest,
                                  public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P(QSettingsStoreRefusedFile, IsReportedUsesTheDefaultsAndStaysAsItIs) {
    // SETTINGS_FIXTURES is a string-literal macro naming the fixture folder. The adjacent literal
    // joins it with "/".
    const std::string original = readFile(std::string(SETTINGS_FIXTURES "/") + GetParam().fixture);
    // An empty read would later pass as "unchanged", so a fixture that could not be read is caught
    // here.
    ASSERT_FALSE(original.empty());
    writeFile(file(), original);

    QSettingsStore store = userStore(file());
    EXPECT_FALSE(store.readable());
    EXPECT_EQ(store.problem(), GetParam().problem);
    // A refused file makes reads report Unreadable rather than Missing, so callers can tell it
    // apart from an absent value.
    EXPECT_EQ(store.readDword(settings::kSettingsKey, "Local Port").status, ReadStatus::Unreadable);

    CManagerSettings settings(store);
    EXPECT_FALSE(settings.load());
    EXPECT_EQ(settings.localPort(), 1);
    EXPECT_EQ(settings.packetSize(), 228);
    EXPECT_EQ(settings.advancedMode(), 0);
    settings::LinkSettings link(store);
    EXPECT_FALSE(link.load());
    EXPECT_EQ(link.haldeToken(), "");

    ASSERT_TRUE(settings.setLocalPort(2));
    EXPECT_FALSE(settings.save());
    EXPECT_FALSE(settings.savePlacement(settings::kMainFrameWindow, {0, 1, 10, 20, 30, 40}, true));
    link.setHaldeToken("t0ken");
    EXPECT_FALSE(link.save());
    EXPECT_EQ(settings::changeAppearance(store, "x"), settings::AppearanceChange::NotStored);
    EXPECT_EQ(readFile(file()), original);
}

// Each problem is "line N: " followed by the fault text, in the same form as describeIniFault
// gives. The line belongs to the fault within that fixture.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, QSettingsStoreRefusedFile,
    ::testing::Values(
        // 130 bytes whose variant declares a list of 0x50000000 entries: 42.9 GB reserved.
        RefusedFileCase{"variant-bomb.conf",
                        "line 5: a value of a type this program does not store (such as "
                        "\"@Variant(\")"},
        RefusedFileCase{"empty-section.conf", "line 4: an empty section or value name"},
        RefusedFileCase{"nul-in-line.conf", "line 3: a NUL byte"},
        RefusedFileCase{"invalid-utf8.conf", "line 2: bytes that are not UTF-8 text"}));

// A folder stands where the file should be, and the store must report it as not a regular file.
TEST_F(QSettingsStoreTest, AFileThatIsNotRegularIsReportedAsSuch) {
    fs::create_directory(file());
    QSettingsStore store = userStore(file());
    EXPECT_FALSE(store.readable());
    EXPECT_EQ(store.problem(), "it is not a regular file");
}

// ---- The machine-wide switch ----

TEST_F(QSettingsStoreTest, TheMachineSwitchIsReadFromItsFileAndNeverWritten) {
    // Each call opens a new read-only store, so every check reads the file as it is at that
    // moment.
    const std::string path = file("Corvane.conf");
    const auto machine = [&] {
        return QSettingsStore(path, std::string(kMachineRoot), QSettingsStore::Access::ReadOnly);
    };
    // With no file at all, the switch is off.
    EXPECT_FALSE(settings::accessLevelsOn(machine()));

    // The quoted value " on " counts as on.
    writeFile(path, "Access Levels=\" on \"\n");
    EXPECT_TRUE(settings::accessLevelsOn(machine()));
    // A value of "Yes" does not count as on.
    writeFile(path, "[General]\nAccess%20Levels=Yes\n");
    EXPECT_FALSE(settings::accessLevelsOn(machine()));
    // An empty value counts as off.
    writeFile(path, "Access Levels=\n");
    EXPECT_FALSE(settings::accessLevelsOn(machine()));
    // A file that fails the check turns the switch on, even though it says Off.
    writeFile(path, "[General\nAccess Levels=Off\n");
    EXPECT_TRUE(settings::accessLevelsOn(machine()));

    writeFile(path, "Access Levels=Off\n");
    QSettingsStore store = machine();
    // The read-only store refuses both writing a value and creating a key, and the file keeps its
    // text.
    EXPECT_FALSE(store.writeString(kMachineRoot, "Access Levels", "On"));
    EXPECT_FALSE(store.createKey(kMachineRoot));
    EXPECT_EQ(readFile(path), "Access Levels=Off\n");
}

TEST(QSettingsStoreLocations, AreTheUserAndSystemScopesOfQSettings) {
    const std::string user = QSettingsStore::userSettingsPath();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // XDG_CONFIG_HOME is used when it is set and not empty; otherwise the folder is HOME followed
    // by "/.config". Only the end of the machine path is compared.
    const std::string folder = configHome != nullptr && *configHome != '\0'
                                   ? std::string(configHome)
                                   : std::string(home != nullptr ? home : "") + "/.config";
    EXPECT_EQ(user, folder + "/Orvento.conf");
    const std::string machine = QSettingsStore::machineSettingsPath();
    EXPECT_TRUE(machine.ends_with("/Ardane/Corvane.conf")) << machine;
}

}  // namespace
}  // namespace orvento::platform
