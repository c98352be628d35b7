// The recorded sessions in tests/fixtures/sessions, replayed by lmu-sim: orvento-cli must print
// the golden output committed beside each recording. A change in how a status view or a record
// read takes the unit's answers shows here as a difference; scripts/record-sessions.sh records
// them again when the change is meant.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

}  // namespace
}  // namespace orvento::sim::test
