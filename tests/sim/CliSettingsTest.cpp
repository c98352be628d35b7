// orvento-cli takes its port and the devices of port numbers from the user's settings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Processes.h"
#include "platform/QSettingsStore.h"
#include "settings/LinkSettings.h"
#include "settings/ManagerSettings.h"

namespace orvento::sim::test {
namespace {

namespace fs = std::filesystem;

class CliSettingsTest : public ::testing::Test {
protected:
    // The simulator is started without --port, so its device is read from the ready line.
    // regex_match needs the whole line to match, and device stays empty if it does not. The
    // settings folder is created so that the desktop store can write its file.
    CliSettingsTest() : sim(runtime, {}) {
        std::smatch m;
        const std::string line = sim.readLine();
        const std::regex ready("lmu-sim: ready on (/dev/pts/[0-9]+)");
        if (std::regex_match(line, m, ready)) device = m[1];
        EXPECT_FALSE(device.empty()) << line << sim.errText();
        fs::create_directories(runtime.settingsFile().parent_path());
    }
    // Writes the settings the way the desktop program does.
    void storeSettings(int port, int devicePort) {
        // The file and the registry-style key are those the desktop program uses, so the command
        // line reads what it reads.
        platform::QSettingsStore store(runtime.settingsFile().string(), "Software\\Orvento",
                                       platform::QSettingsStore::Access::ReadWrite);
        settings::CManagerSettings manager(store);
        ASSERT_TRUE(manager.setLocalPort(port));
        ASSERT_TRUE(manager.save());
        settings::LinkSettings links(store);
        // This maps port number devicePort to the simulator's terminal device.
        ASSERT_TRUE(links.setDevice(devicePort, device));
        ASSERT_TRUE(links.save());
    }

    RuntimeFolder runtime;
    SimProcess sim;
    std::string device;
};

TEST_F(CliSettingsTest, PortAndDeviceComeFromTheSettingsAndPortOverrides) {
    // Port 12 is the stored local port and is mapped to the simulator. So identify with no --port
    // reaches the unit, and an empty stderr means no warning was printed. Port 13 has no stored
    // device, so it fails with a message naming COM13.
    storeSettings(12, 12);
    const CliResult fromSettings = runCli(runtime, {"identify"});
    EXPECT_EQ(fromSettings.exitCode, 0) << fromSettings.err;
    EXPECT_EQ(fromSettings.err, "");
    const CliResult other = runCli(runtime, {"--port", "13", "identify"});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_NE(other.err.find("COM13"), std::string::npos) << other.err;
}

// The token file chosen in the desktop program's settings is the command line's too, read only
// when the Halde service is used.
TEST_F(CliSettingsTest, TheSettingsTokenFileIsReadWhenTheServiceIsUsed) {
    // The token file is named in the settings but never created, so any read of it fails.
    const std::string tokenFile = (runtime.settingsFile().parent_path() / "halde.token").string();
    {
        platform::QSettingsStore store(runtime.settingsFile().string(), "Software\\Orvento",
                                       platform::QSettingsStore::Access::ReadWrite);
        settings::LinkSettings links(store);
        ASSERT_TRUE(links.setHaldeTokenFile(tokenFile));
        ASSERT_TRUE(links.save());
    }
    // A local identify succeeds despite the missing token file, so the file is not read when the
    // service is not used.
    const CliResult local = runCli(runtime, {"--device", device, "identify"});
    EXPECT_EQ(local.exitCode, 0) << local.err;
    const CliResult remote = runCli(runtime, {"--service", "127.0.0.1:1", "units"});
    EXPECT_EQ(remote.exitCode, 1);
    EXPECT_NE(
        remote.err.find("the settings name the token file '" + tokenFile + "' cannot be read"),
        std::string::npos)
        << remote.err;
}

TEST_F(CliSettingsTest, AnUnreadableSettingsFileIsReportedAndLeftAlone) {
    // The file holds a broken section header, an open quote and control bytes, so the settings
    // cannot be parsed.
    const std::string garbage = "[Settings\nLocal Port=\"12\n\x01\x02";
    std::ofstream(runtime.settingsFile()) << garbage;
    const CliResult r = runCli(runtime, {"--device", device, "identify"});
    // Given --device, the command still runs and only warns about the unreadable settings. The
    // compare that follows shows the file's bytes are left exactly as they were.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("warning: some settings"), std::string::npos) << r.err;
    std::stringstream after;
    after << std::ifstream(runtime.settingsFile()).rdbuf();
    EXPECT_EQ(after.str(), garbage);
}

}  // namespace
}  // namespace orvento::sim::test
