// Firmware download and activation with orvento-cli against lmu-sim, run as processes.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Processes.h"
#include "core/Hex.h"

namespace orvento::sim::test {
namespace {

using namespace std::chrono_literals;

// Reads a whole file as bytes. A file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CliDownloadTest : public ::testing::Test {
protected:
    // Writes a 60000-byte image named lmu_190101.bin. The i/97 term shifts the i*31 pattern so it
    // does not repeat every 256 bytes. For example, i=100 gives (3100+1)&0xFF = 29.
    CliDownloadTest() {
        image = runtime.path() / "lmu_190101.bin";
        std::vector<char> bytes(60000);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 31 + i / 97) & 0xFF);
        std::ofstream(image, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    }

    // The simulator on port 5 with its state in the runtime folder; extra options after.
    void startSim(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--port",        "5", "--state", state().string(),
                                      "--erase-steps", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        sim = std::make_unique<SimProcess>(runtime, args);
        ASSERT_NE(sim->readLine().find("ready on"), std::string::npos) << sim->errText();
    }
    CliResult cli(std::vector<std::string> args) {
        // Every run gets --yes, so commands that would otherwise ask before entering commissioning
        // mode go ahead.
        args.insert(args.begin(), {"--port", "5", "--yes"});
        return runCli(runtime, args);
    }
    // Runs the CLI in the background so that a test can wait for its progress output and send it
    // signals.
    std::unique_ptr<CliProcess> startCli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "5", "--yes"});
        return std::make_unique<CliProcess>(runtime, args);
    }
    std::filesystem::path state() const { return runtime.path() / "unit.json"; }
    // What the simulated unit holds of the downloaded image.
    std::vector<std::uint8_t> received() const { return fileBytes(state().string() + ".image"); }
    // A unit item as the simulator's get command prints it.
    std::string item(const std::string& key) { return sim->command("get " + key); }

    RuntimeFolder runtime;
    std::unique_ptr<SimProcess> sim;
    std::filesystem::path image;
};

TEST_F(CliDownloadTest, AFullDownloadAndActivation) {
    startSim();
    const CliResult r = cli({"--json", "download", image.string(), "--activate"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const auto result = nlohmann::json::parse(r.out);
    EXPECT_EQ(result["verdict"], "downloaded and activated");
    EXPECT_EQ(result["bytes"], 60000);
    EXPECT_TRUE(result["resumedFrom"].is_null());
    EXPECT_EQ(result["active"], "lmu_190101.bin");
    EXPECT_EQ(result["inactive"], "lmu_183010.bin");
    EXPECT_EQ(received(), fileBytes(image));
    // The expected text is the hex of the ASCII digits 190101 taken from the image's file name.
    // The unit item must contain it.
    const std::string name = core::toHex(std::vector<std::uint8_t>{'1', '9', '0', '1', '0', '1'});
    EXPECT_NE(item("0C 0008").find(name), std::string::npos);
    // The image is active now: the unit will not take it again.
    const CliResult again = cli({"download", image.string()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("Software already exists on the target device!"), std::string::npos)
        << again.err;
}

// With no download, activate swaps the two images already on the unit.
TEST_F(CliDownloadTest, ActivateSwitchesBackToTheOtherImage) {
    startSim();
    const CliResult r = cli({"activate"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("activated lmu_182022.bin (was lmu_183010.bin)"), std::string::npos)
        << r.out;
}

TEST_F(CliDownloadTest, ADownloadCutByASimulatorRestartResumesAndEndsIdentical) {
    // The limited line rate slows the transfer enough that the 30 % progress line can be caught
    // before the download ends.
    startSim({"--line-rate", "115200"});
    auto first = startCli({"download", image.string()});
    ASSERT_TRUE(first->waitForErr("downloaded 30 %")) << first->wait().err;
    // SIGKILL gives the simulator no chance to finish cleanly. The CLI sees the connection drop
    // and exits with 1.
    sim->signal(SIGKILL);
    sim->wait();
    const CliResult cut = first->wait();
    EXPECT_EQ(cut.exitCode, 1) << cut.err;
    // How much of the image the unit had stored when it was killed.
    const std::size_t held = received().size();
    EXPECT_GT(held, 0u);

    startSim({"--line-rate", "115200"});
    const CliResult r = cli({"--json", "download", image.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto result = nlohmann::json::parse(r.out);
    ASSERT_TRUE(result["resumedFrom"].is_number()) << r.out;
    EXPECT_GT(result["resumedFrom"].get<std::size_t>(), 0u);
    // A resume may start earlier than what the unit held, but never past it.
    EXPECT_LE(result["resumedFrom"].get<std::size_t>(), held);
    EXPECT_EQ(received(), fileBytes(image));
}

// SIGINT makes the CLI stop with exit code 130 and a hint to rerun. A second run against the same,
// still-running simulator must then resume and finish the image intact.
TEST_F(CliDownloadTest, CtrlCStopsCleanlyAndTheNextRunResumes) {
    startSim({"--line-rate", "115200"});
    auto first = startCli({"download", image.string()});
    ASSERT_TRUE(first->waitForErr("downloaded 20 %")) << first->wait().err;
    first->signal(SIGINT);
    const CliResult stopped = first->wait();
    EXPECT_EQ(stopped.exitCode, 130);
    EXPECT_NE(stopped.err.find("run the same download again"), std::string::npos) << stopped.err;

    const CliResult r = cli({"download", image.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Resuming the download from byte"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("resumed from byte"), std::string::npos) << r.out;
    EXPECT_EQ(received(), fileBytes(image));
}

TEST_F(CliDownloadTest, LostAcknowledgementsAndCorruptedBytesStillEndIdentical) {
    // About 5 % of acknowledgements are dropped and 5 % of bytes corrupted. The fixed seed makes
    // the fault sequence the same on every run.
    startSim({"--faults", "drop-ack@0.05,corrupt@0.05", "--seed", "11"});
    const CliResult r = cli({"download", image.string(), "--packet-size", "256"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(received(), fileBytes(image));
    // A non-empty reply to quit shows the simulator still answers after the faulty transfer.
    EXPECT_NE(sim->command("quit"), "");
}

TEST_F(CliDownloadTest, BadInputIsRefusedWithAClearError) {
    const auto empty = runtime.path() / "empty.bin";
    std::ofstream(empty).close();
    startSim();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* text;
    };
    // The 127 and 130x packet sizes fail argument checking with exit 2, while 226 is in range and
    // downloads. An empty expected text always matches, because find("") returns 0. A missing path
    // and a folder both give "is not a file". The empty file passes argument checking and fails
    // later with exit 1.
    const Case cases[] = {
        {{"download", image.string(), "--packet-size", "127"}, 2, "between 128 and 256"},
        {{"download", image.string(), "--packet-size", "130x"}, 2, "packet-size"},
        {{"download", image.string(), "--packet-size", "226"}, 0, ""},
        {{"download", (runtime.path() / "missing.bin").string()}, 2, "is not a file"},
        {{"download", runtime.path().string()}, 2, "is not a file"},
        {{"download", empty.string()}, 1, "Source file length is zero."},
    };
    for (const Case& c : cases) {
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << r.err;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace orvento::sim::test
