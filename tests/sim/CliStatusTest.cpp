// orvento-cli status and constellation-log against lmu-sim, run as processes.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "Processes.h"

namespace orvento::sim::test {
namespace {

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count. For
    // example, "aa" occurs twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// sim is held by pointer so that each test can start it with its own options. runtime comes first
// so that it exists before any simulator starts.
class CliStatusTest : public ::testing::Test {
protected:
    void startSim(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "4"});
        sim = std::make_unique<SimProcess>(runtime, args);
        ASSERT_NE(sim->readLine().find("ready on"), std::string::npos) << sim->errText();
    }
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "4", "--yes"});
        return runCli(runtime, args);
    }

    RuntimeFolder runtime;
    std::unique_ptr<SimProcess> sim;
};

TEST_F(CliStatusTest, EachViewPrintsWhatItsWindowShows) {
    startSim({});
    struct Case {
        const char* view;
        std::vector<std::string> lines;
    };
    // The expected lines keep their column padding and trailing newlines, so the layout of each
    // view is checked as well as its words.
    const Case cases[] = {
        {"install",
         {"LMU internal self-tests:  OK\n", "GPS fix:                  Locked\n",
          "Clock output:             On\n", "Q1 transmission:          OK\n"}},
        {"gps",
         {"Position: N 60\xC2\xB0"
          "10'20.345\"  E 024\xC2\xB0"
          "56'15.000\"  12.00 m \n",
          // The twelfth channel's row, tracking or empty: the sky moves with the time of day.
          "UTC+0 Time: ", "     ID     C/No  Elevation   Azimuth\n", "\n12 "}},
        {"constellation",
         {"No. of visible satellites  Duration (sec)\n", "Total Time: ", "Status: "}},
    };
    for (const Case& c : cases) {
        const CliResult r = cli({"status", c.view});
        EXPECT_EQ(r.exitCode, 0) << c.view << ": " << r.err;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.out.find(line), std::string::npos) << c.view << ": " << line << "\n"
                                                           << r.out;
    }
    // The mode check runs once after all three views have been printed.
    EXPECT_EQ(sim->command("mode"), "ok mode 05") << "the unit measures again afterwards";
}

TEST_F(CliStatusTest, CompactLayoutHasNoAnglesInJson) {
    startSim({"--gps-layout", "compact"});
    const CliResult r = cli({"--json", "status", "gps"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The compact layout still reports all 12 channels, but every elevation and azimuth is the
    // placeholder. The position is still given in decimal degrees.
    EXPECT_EQ(count(r.out, "\"channel\":"), 12u) << r.out;
    EXPECT_EQ(count(r.out, "\"elevation\":\"--\xC2\xB0\""), 12u) << r.out;
    EXPECT_EQ(count(r.out, "\"azimuth\":\"--\xC2\xB0\""), 12u) << r.out;
    EXPECT_NE(r.out.find("\"latitudeDegrees\":60.17231"), std::string::npos) << r.out;
}

TEST_F(CliStatusTest, WithheldAnswerFailsWithTheLinkReason) {
    // The simulator withholds the answer to the request that starts with 83 01 12. The command
    // then fails with exit code 1 and prints nothing on stdout.
    startSim({"--faults", "withhold/830112"});
    const CliResult r = cli({"status", "gps"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("orvento-cli: "), std::string::npos) << r.err;
}

TEST_F(CliStatusTest, WatchPrintsEveryPollUntilCtrlC) {
    startSim({});
    CliProcess watch(runtime, {"--port", "4", "--yes", "status", "install", "--watch", "1"});
    // Long enough for the first poll and at least one more.
    watch.waitForErr("never printed", std::chrono::milliseconds(3500));
    watch.signal(SIGINT);
    const CliResult r = watch.wait();
    // SIGINT gives exit code 130, and the unit is taken out of commissioning mode and left in mode
    // 05.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_GE(count(r.out, "GPS fix:"), 2u) << r.out;
    EXPECT_NE(r.err.find("the unit was taken out of commissioning mode"), std::string::npos)
        << r.err;
    EXPECT_EQ(sim->command("mode"), "ok mode 05");
}

TEST_F(CliStatusTest, ConstellationLogIsWrittenFromThePreloadedHistory) {
    // --history 2 preloads two full days into the simulator's constellation history.
    startSim({"--history", "2"});
    const auto file = runtime.path() / "Constellation Log.txt";
    const CliResult r = cli({"constellation-log", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.rfind("\t\t\tGPS Constellation Statistics\n", 0), 0u);
    EXPECT_NE(text.find("Latitude:       N 60\xC2\xB0"
                        "10'20.345\"\n"),
              std::string::npos);
    // Two full days, and today once it has its first second; each with its thirteen lines.
    const std::size_t days = count(text, "] (UTC+0)\n");
    // Whether today appears depends on when the test runs, so 2 or 3 days are allowed. There are
    // 13 "Duration for" lines per day, giving 26 or 39.
    EXPECT_TRUE(days == 2 || days == 3) << text;
    EXPECT_EQ(count(text, "Duration for "), 13 * days);
}

TEST_F(CliStatusTest, ConstellationLogWithheldHistoryWritesNothing) {
    // When the history answer is withheld, the command fails with exit code 1 and creates no file
    // at all, not even an empty one.
    startSim({"--faults", "withhold/831230"});
    const auto file = runtime.path() / "log.txt";
    const CliResult r = cli({"constellation-log", file.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace orvento::sim::test
