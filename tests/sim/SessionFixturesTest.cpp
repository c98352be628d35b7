// The recorded sessions in tests/fixtures/sessions, replayed by lmu-sim: orvento-cli must print
// the golden output committed beside each recording. A change in how a status view or a record
// read takes the unit's answers shows here as a difference; scripts/record-sessions.sh records
// them again when the change is meant. The commissioning session also compares the report the
// run saves.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Processes.h"

namespace orvento::sim::test {
namespace {

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Session {
    const char* name;
    std::vector<std::string> command;
};

const Session kSessions[] = {
    {"gps-status", {"status", "gps"}},
    {"install-status", {"status", "install"}},
    {"constellation-statistics", {"status", "constellation"}},
    {"gsm-status", {"status", "gsm"}},
    {"read-system", {"read", "system"}},
};

class SessionFixture : public ::testing::TestWithParam<Session> {};

TEST_P(SessionFixture, ReplayPrintsTheGoldenOutput) {
    const std::filesystem::path folder = ORVENTO_SESSION_FIXTURES;
    const Session& session = GetParam();
    const auto recording = folder / (std::string(session.name) + ".txt");
    const auto golden = folder / (std::string(session.name) + ".json");
    ASSERT_TRUE(std::filesystem::exists(recording)) << recording;
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden;

    RuntimeFolder runtime;
    // Another software version than the recorded unit's: every answer the command uses must come
    // from the recording.
    SimProcess sim(runtime, {"--port", "6", "--sw-version", "OTHER 0.0 R0000000", "--replay",
                             recording.string()});
    ASSERT_NE(sim.readLine().find("ready on"), std::string::npos) << sim.errText();
    std::vector<std::string> args = {"--port", "6", "--yes", "--json"};
    args.insert(args.end(), session.command.begin(), session.command.end());
    const CliResult result = runCli(runtime, args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, fileText(golden));
}

INSTANTIATE_TEST_SUITE_P(Recorded, SessionFixture, ::testing::ValuesIn(kSessions),
                         [](const auto& test) {
                             std::string name = test.param.name;
                             std::erase(name, '-');
                             return name;
                         });

// A whole commissioning run replayed: the --json document and the report the run saves must be
// the golden ones, but for the report's path (the run's own folder) and the report's
// installDateTime (the time of the run), which are all that differ from one run to the next.
TEST(CommissionSessionFixture, ReplayPrintsTheGoldenOutputAndSavesTheGoldenReport) {
    const std::filesystem::path folder = ORVENTO_SESSION_FIXTURES;
    const auto recording = folder / "commission.txt";
    ASSERT_TRUE(std::filesystem::exists(recording)) << recording;

    RuntimeFolder runtime;
    SimProcess sim(runtime, {"--port", "6", "--sw-version", "OTHER 0.0 R0000000", "--replay",
                             recording.string()});
    ASSERT_NE(sim.readLine().find("ready on"), std::string::npos) << sim.errText();
    const auto report = runtime.path() / "commission-report.xml";
    const CliResult result =
        runCli(runtime, {"--port", "6", "--yes", "--json", "commission",
                         std::string(ORVENTO_EXAMPLES_DIR) + "/workorder-one-lmu.xml", "--report",
                         report.string(), "--installer", "A. Fitter", "--comments", "mast 2",
                         "--actions", "cabled & sealed"});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    std::string printed = result.out;
    const std::string reportName = "\"report\":\"" + report.string() + "\"";
    const auto at = printed.find(reportName);
    ASSERT_NE(at, std::string::npos) << printed;
    printed.replace(at, reportName.size(), "\"report\":\"commission-report.xml\"");
    EXPECT_EQ(printed, fileText(folder / "commission.json"));

    const std::string saved = fileText(report);
    static const std::regex runTime(
        R"(<p name="installDateTime">\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d</p>)");
    const auto stamps = std::distance(std::sregex_iterator(saved.begin(), saved.end(), runTime),
                                      std::sregex_iterator());
    EXPECT_EQ(stamps, 1) << saved;
    EXPECT_EQ(std::regex_replace(saved, runTime, ""), fileText(folder / "commission-report.xml"));
}

}  // namespace
}  // namespace orvento::sim::test
