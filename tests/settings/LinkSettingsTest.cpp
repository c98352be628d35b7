/*
 * Tests LinkSettings, which holds a service address, a token, an optional token file and
 * certificate path, and device paths for ports 1 to 32, all kept in a settings store. load() takes
 * each valid value from the store and keeps the earlier value for any malformed one. It returns
 * false if any value was malformed or the store could not be read. save() writes what is set and
 * removes what is empty or cleared, and the setters refuse values such as relative paths.
 * configuredDevice() returns a port-to-path function that stays usable after the settings are gone
 * and that link::resolvePort consults.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "FaultyStore.h"
#include "link/PortNames.h"
#include "settings/LinkSettings.h"
#include "settings/SettingsKeys.h"

namespace orvento::settings {
namespace {

using test::FaultyStore;

TEST(LinkSettings, Defaults) {
    MemorySettingsStore store;
    LinkSettings settings(store);
    // The defaults before any load: a loopback service address, an empty token and no devices.
    EXPECT_EQ(settings.haldeService(), "127.0.0.1:47813");
    EXPECT_EQ(settings.haldeToken(), "");
    EXPECT_FALSE(settings.device(1));
    EXPECT_FALSE(settings.configuredDevice()(1));
    // An empty store is not malformed, so load succeeds and keeps the defaults.
    EXPECT_TRUE(settings.load());
    EXPECT_EQ(settings.haldeService(), "127.0.0.1:47813");
}

TEST(LinkSettings, LoadTakesTheServiceTheTokenAndTheDevices) {
    MemorySettingsStore store;
    store.writeString(kSettingsKey, kHaldeServiceValue, "halde.example:6000");
    store.writeString(kSettingsKey, kHaldeTokenValue, "s3cret");
    // Devices live in a key of their own, one string value per port, named COM followed by the
    // port number.
    store.writeString(kDevicesKey, "COM3", "/dev/ttyUSB0");
    store.writeString(kDevicesKey, "COM32", "/dev/serial/by-id/unit");
    LinkSettings settings(store);
    EXPECT_TRUE(settings.load());
    EXPECT_EQ(settings.haldeService(), "halde.example:6000");
    EXPECT_EQ(settings.haldeToken(), "s3cret");

    const link::ConfiguredDevice configured = settings.configuredDevice();
    EXPECT_EQ(configured(3), "/dev/ttyUSB0");
    EXPECT_EQ(configured(32), "/dev/serial/by-id/unit");
    EXPECT_FALSE(configured(1));
    // Port 1 was never set, and 33 lies past the last port, so neither maps to a path.
    EXPECT_FALSE(configured(33));
}

TEST(LinkSettings, TheDeviceMappingOutlivesTheSettingsAndReachesPortResolution) {
    MemorySettingsStore store;
    store.writeString(kDevicesKey, "COM3", "/dev/ttyUSB0");
    // Filled inside the block, then used after the LinkSettings it came from has been destroyed.
    link::ConfiguredDevice configured;
    {
        LinkSettings settings(store);
        settings.load();
        configured = settings.configuredDevice();
    }
    // An empty runtime folder, so that no user link of a running simulator comes first.
    const auto runtime = std::filesystem::temp_directory_path() /
                         ("orvento-link-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(runtime);
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, since the string that getenv points to may not survive setenv.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(link::resolvePort(3, configured), "/dev/ttyUSB0");
    EXPECT_EQ(link::portSource(3, configured), link::PortSource::Settings);
    // A port with no device set falls back to a serial device; here port 4 gives /dev/ttyS3.
    EXPECT_EQ(link::resolvePort(4, configured), "/dev/ttyS3");
    // The variable is restored, or removed, as it was found, so later tests see the same
    // environment.
    if (previous != nullptr)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime);
}

TEST(LinkSettings, MalformedValuesLeaveWhatWasThere) {
    MemorySettingsStore store;
    store.writeString(kSettingsKey, kHaldeServiceValue, "no port here");
    store.writeBinary(kSettingsKey, kHaldeTokenValue, Bytes{1, 2});
    store.writeString(kDevicesKey, "COM2", "ttyUSB0");
    store.writeDword(kDevicesKey, "COM4", 4);
    store.writeString(kDevicesKey, "COM5", "/dev/ttyACM0");
    LinkSettings settings(store);
    // A service without a port, a token stored as bytes, a relative device path and a device
    // stored as a number each count as malformed, so load reports false; the one valid device,
    // COM5, is still taken.
    EXPECT_FALSE(settings.load());
    EXPECT_EQ(settings.haldeService(), "127.0.0.1:47813");
    EXPECT_EQ(settings.haldeToken(), "");
    EXPECT_FALSE(settings.device(2));
    EXPECT_FALSE(settings.device(4));
    EXPECT_EQ(settings.device(5), "/dev/ttyACM0");
}

TEST(LinkSettings, AnUnreadableStoreLeavesTheDefaults) {
    FaultyStore store;
    store.writeString(kSettingsKey, kHaldeServiceValue, "10.0.0.1:7");
    store.unreadable = true;
    LinkSettings settings(store);
    // An unreadable store fails the load and leaves the defaults, even though a valid address was
    // written to it before.
    EXPECT_FALSE(settings.load());
    EXPECT_EQ(settings.haldeService(), "127.0.0.1:47813");
}

TEST(LinkSettings, SaveWritesWhatIsSetAndRemovesWhatIsNot) {
    MemorySettingsStore store;
    store.writeString(kDevicesKey, "COM9", "/dev/old");
    store.writeString(kSettingsKey, kHaldeTokenValue, "old token");
    LinkSettings settings(store);
    ASSERT_TRUE(settings.load());
    ASSERT_TRUE(settings.setHaldeService("[::1]:47813"));
    // An empty token and a cleared device are removed from the store on save rather than written
    // as empty values.
    settings.setHaldeToken("");
    settings.clearDevice(9);
    ASSERT_TRUE(settings.setDevice(1, "/dev/ttyUSB1"));
    EXPECT_TRUE(settings.save());

    EXPECT_EQ(store.readString(kSettingsKey, kHaldeServiceValue).value, "[::1]:47813");
    EXPECT_EQ(store.readString(kSettingsKey, kHaldeTokenValue).status, ReadStatus::Missing);
    EXPECT_EQ(store.readString(kDevicesKey, "COM1").value, "/dev/ttyUSB1");
    EXPECT_EQ(store.readString(kDevicesKey, "COM9").status, ReadStatus::Missing);

    // A fresh LinkSettings over the same store reads back what was saved.
    LinkSettings again(store);
    EXPECT_TRUE(again.load());
    EXPECT_EQ(again.haldeService(), "[::1]:47813");
    EXPECT_EQ(again.device(1), "/dev/ttyUSB1");
}

TEST(LinkSettings, DevicesAreAbsolutePathsForPortsOneToThirtyTwo) {
    MemorySettingsStore store;
    LinkSettings settings(store);
    // Ports 0 and 33 fall outside 1 to 32, and a path without a leading slash, or the root alone,
    // is refused.
    EXPECT_FALSE(settings.setDevice(0, "/dev/ttyUSB0"));
    EXPECT_FALSE(settings.setDevice(33, "/dev/ttyUSB0"));
    EXPECT_FALSE(settings.setDevice(2, "ttyUSB0"));
    EXPECT_FALSE(settings.setDevice(2, "/"));
    EXPECT_TRUE(settings.setDevice(2, "/dev/ttyUSB0"));
}

TEST(LinkSettings, TokenFileAndCertificatesAreStoredAsAbsolutePaths) {
    MemorySettingsStore store;
    LinkSettings settings(store);
    EXPECT_EQ(settings.haldeTokenFile(), "");
    EXPECT_EQ(settings.haldeTlsCa(), "");
    EXPECT_FALSE(settings.setHaldeTokenFile("token.txt"));
    EXPECT_FALSE(settings.setHaldeTlsCa("/"));
    ASSERT_TRUE(settings.setHaldeTokenFile("/etc/orvento/halde.token"));
    ASSERT_TRUE(settings.setHaldeTlsCa("/etc/orvento/halde-ca.pem"));
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(store.readString(kSettingsKey, kHaldeTokenFileValue).value,
              "/etc/orvento/halde.token");
    EXPECT_EQ(store.readString(kSettingsKey, kHaldeTlsCaValue).value, "/etc/orvento/halde-ca.pem");

    LinkSettings again(store);
    EXPECT_TRUE(again.load());
    EXPECT_EQ(again.haldeTokenFile(), "/etc/orvento/halde.token");
    EXPECT_EQ(again.haldeTlsCa(), "/etc/orvento/halde-ca.pem");

    // Emptied, they are removed from the store.
    ASSERT_TRUE(again.setHaldeTokenFile(""));
    ASSERT_TRUE(again.setHaldeTlsCa(""));
    ASSERT_TRUE(again.save());
    EXPECT_EQ(store.readString(kSettingsKey, kHaldeTokenFileValue).status, ReadStatus::Missing);
    EXPECT_EQ(store.readString(kSettingsKey, kHaldeTlsCaValue).status, ReadStatus::Missing);

    // A relative path in the file is malformed and leaves what was there.
    store.writeString(kSettingsKey, kHaldeTokenFileValue, "halde.token");
    LinkSettings third(store);
    // Written straight into the store, a relative token file path makes load fail and leaves the
    // path empty.
    EXPECT_FALSE(third.load());
    EXPECT_EQ(third.haldeTokenFile(), "");
}

// A folder of its own for token files.
class TokenFileTest : public ::testing::Test {
protected:
    // Each fixture creates its folder on construction and removes it, with everything in it, on
    // destruction.
    TokenFileTest() { std::filesystem::create_directories(m_folder); }
    ~TokenFileTest() override { std::filesystem::remove_all(m_folder); }
    std::string write(const std::string& name, const std::string& content) {
        const auto path = m_folder / name;
        // Opened in binary mode so the content, line end included, is written exactly as given.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::filesystem::path m_folder =
        std::filesystem::temp_directory_path() / ("orvento-token-" + std::to_string(::getpid()));
};

// Connecting takes the token file's token when a file is set, the stored token otherwise.
TEST_F(TokenFileTest, TheTokenForConnecting) {
    MemorySettingsStore store;
    LinkSettings settings(store);
    settings.setHaldeToken("stored");
    std::string token;
    std::string error;
    // With no token file set, the stored token is the one used.
    EXPECT_TRUE(settings.haldeTokenForConnecting(token, error));
    EXPECT_EQ(token, "stored");

    ASSERT_TRUE(settings.setHaldeTokenFile(write("t", "from-file\n")));
    EXPECT_TRUE(settings.haldeTokenForConnecting(token, error));
    // A token file that is set wins over the stored token, and its trailing line end is dropped.
    EXPECT_EQ(token, "from-file");

    ASSERT_TRUE(settings.setHaldeTokenFile(m_folder.string() + "/gone"));
    EXPECT_FALSE(settings.haldeTokenForConnecting(token, error));
    // A missing file fails with an error that names the path and gives the system's reason.
    EXPECT_EQ(error, "the token file '" + m_folder.string() +
                         "/gone' cannot be read: No such file or directory");
}

struct AddressCase {
    std::string_view address;
    bool valid;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << '"' << c.address << '"';
}

class ServiceAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServiceAddress, IsHostColonPort) {
    EXPECT_EQ(isServiceAddress(GetParam().address), GetParam().valid);
}

// A non-empty host and a decimal port from 1 to 65535 are needed; an IPv6 host must be bracketed
// and non-empty, and a sign or a letter in the port is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceAddress,
    ::testing::Values(AddressCase{"127.0.0.1:47813", true}, AddressCase{"halde.example:1", true},
                      AddressCase{"[::1]:65535", true}, AddressCase{"host:0", false},
                      AddressCase{"host:65536", false}, AddressCase{"host:", false},
                      AddressCase{":47813", false}, AddressCase{"host", false},
                      AddressCase{"::1:47813", false}, AddressCase{"[]:47813", false},
                      AddressCase{"host:50a", false}, AddressCase{"host:+80", false}));

}  // namespace
}  // namespace orvento::settings
