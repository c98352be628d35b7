#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/QSettingsStore.h"
#include "settings/AccessLevel.h"
#include "settings/Appearance.h"
#include "settings/LinkSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/SettingsKeys.h"

namespace orvento::platform {
namespace {

namespace fs = std::filesystem;
using settings::Bytes;
using settings::CManagerSettings;
using settings::ReadStatus;

constexpr std::string_view kUserRoot = "Software\\Orvento";
constexpr std::string_view kMachineRoot = "SOFTWARE\\Ardane\\Corvane";

// Every test works in a folder of its own under the system's temporary folder, never in the
// user's configuration.
class QSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvento-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string file(const std::string& name = "Orvento.conf") const {
        return (m_folder / name).string();
    }
    void writeFile(const std::string& path, const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string text;
        char buffer[4096];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            text.append(buffer, static_cast<std::size_t>(in.gcount()));
        return text;
    }
    QSettingsStore userStore(const std::string& path) const {
        return QSettingsStore(path, std::string(kUserRoot), QSettingsStore::Access::ReadWrite);
    }

    fs::path m_folder;
};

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
    EXPECT_TRUE(store.keyExists(kUserRoot));
    EXPECT_FALSE(store.keyExists(settings::kDevicesKey));

    // Wrong types and missing values are told apart.
    EXPECT_EQ(store.readString(settings::kSettingsKey, "Resource").status, ReadStatus::WrongType);
    EXPECT_EQ(store.readBinary(settings::kCoordinatesKey, "Name").status, ReadStatus::WrongType);
    EXPECT_EQ(store.readDword(settings::kCoordinatesKey, "Name").status, ReadStatus::WrongType);
    EXPECT_EQ(store.readDword(settings::kSettingsKey, "Absent").status, ReadStatus::Missing);
}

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

TEST_F(QSettingsStoreTest, CreatedKeysExistBeforeTheyHoldValues) {
    QSettingsStore store = userStore(file());
    EXPECT_FALSE(store.keyExists(settings::kCoordinatesKey));
    ASSERT_TRUE(store.createKey(settings::kCoordinatesKey));
    EXPECT_TRUE(store.keyExists(settings::kCoordinatesKey));
    EXPECT_TRUE(store.keyExists(settings::kSettingsKey));
}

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

        EXPECT_EQ(readFile(file()), corrupt);
    }
}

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

// ---- The machine-wide switch ----

TEST_F(QSettingsStoreTest, TheMachineSwitchIsReadFromItsFileAndNeverWritten) {
    const std::string path = file("Corvane.conf");
    const auto machine = [&] {
        return QSettingsStore(path, std::string(kMachineRoot), QSettingsStore::Access::ReadOnly);
    };
    EXPECT_FALSE(settings::accessLevelsOn(machine()));

    writeFile(path, "Access Levels=\" on \"\n");
    EXPECT_TRUE(settings::accessLevelsOn(machine()));
    writeFile(path, "[General]\nAccess%20Levels=Yes\n");
    EXPECT_FALSE(settings::accessLevelsOn(machine()));
    writeFile(path, "Access Levels=\n");
    EXPECT_FALSE(settings::accessLevelsOn(machine()));
    writeFile(path, "[General\nAccess Levels=Off\n");
    EXPECT_TRUE(settings::accessLevelsOn(machine()));

    writeFile(path, "Access Levels=Off\n");
    QSettingsStore store = machine();
    EXPECT_FALSE(store.writeString(kMachineRoot, "Access Levels", "On"));
    EXPECT_FALSE(store.createKey(kMachineRoot));
    EXPECT_EQ(readFile(path), "Access Levels=Off\n");
}

TEST(QSettingsStoreLocations, AreTheUserAndSystemScopesOfQSettings) {
    const std::string user = QSettingsStore::userSettingsPath();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string folder = configHome != nullptr && *configHome != '\0'
                                   ? std::string(configHome)
                                   : std::string(home != nullptr ? home : "") + "/.config";
    EXPECT_EQ(user, folder + "/Orvento.conf");
    const std::string machine = QSettingsStore::machineSettingsPath();
    EXPECT_TRUE(machine.ends_with("/Ardane/Corvane.conf")) << machine;
}

}  // namespace
}  // namespace orvento::platform
