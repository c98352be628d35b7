// orvento-cli status gsm and ber against lmu-sim, run as processes. The simulated search needs a
// few polls 6 s apart before its receiver measures the cells, so each case takes about half a
// minute.

#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "GsmCells.h"
#include "Processes.h"

namespace orvento::sim::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

class CliGsmTest : public ::testing::Test {
protected:
    // --trace makes the simulator log each received unit message on stderr as "rx message <hex>".
    // received() parses those lines.
    void startSim(std::vector<std::string> more = {}) {
        std::vector<std::string> args{"--port", "4", "--trace"};
        args.insert(args.end(), more.begin(), more.end());
        sim = std::make_unique<SimProcess>(runtime, args);
        ASSERT_NE(sim->readLine().find("ready on"), std::string::npos) << sim->errText();
    }
    std::vector<std::string> withPort(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "4", "--yes"});
        return args;
    }
    CliResult cli(std::vector<std::string> args) { return runCli(runtime, withPort(args)); }
    // The unit messages the simulator received, in order, as hex.
    std::vector<std::string> received() const {
        std::vector<std::string> messages;
        const std::string trace = sim->errText();
        const std::string mark = "rx message ";
        for (std::size_t at = trace.find(mark); at != std::string::npos;
             at = trace.find(mark, at + 1)) {
            const std::size_t start = at + mark.size();
            messages.push_back(trace.substr(start, trace.find('\n', start) - start));
        }
        return messages;
    }
    static std::set<int> simulatedChannels() {
        std::set<int> channels;
        for (const GsmCells::Cell& c : GsmCells::cells())
            channels.insert(c.bcch);
        return channels;
    }

    RuntimeFolder runtime;
    std::unique_ptr<SimProcess> sim;
};

TEST_F(CliGsmTest, StatusShowsTheCellsTheSearchFinds) {
    startSim();
    const CliResult r = cli({"status", "gsm", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Json doc = Json::parse(r.out);
    EXPECT_TRUE(doc["ok"].get<bool>());
    EXPECT_TRUE(doc["measuring"].get<bool>());
    std::set<int> channels;
    // Each cell's display texts must match its numeric fields. For example, rssi -70 must show as
    // "-70 dBm".
    for (const Json& cell : doc["cells"]) {
        channels.insert(cell["bcch"].get<int>());
        EXPECT_FALSE(cell["bsic"].is_null()) << cell.dump() << ": decoded once measured";
        EXPECT_EQ(cell["texts"]["BCCH"].get<std::string>(),
                  std::to_string(cell["bcch"].get<int>()));
        EXPECT_EQ(cell["texts"]["RSSI"].get<std::string>(),
                  std::to_string(cell["rssi"].get<int>()) + " dBm");
    }
    EXPECT_EQ(channels, simulatedChannels());
    EXPECT_EQ(doc["cells"][0]["row"], "Ref");
    EXPECT_EQ(doc["cells"][0]["bcch"], GsmCells::cells()[0].bcch);
    EXPECT_FALSE(doc["cells"][0]["drift"].is_null()) << "the measurement report's drift";
    // The unit was put into commissioning mode for the search and taken out again.
    EXPECT_EQ(sim->command("mode"), "ok mode 05");
}

TEST_F(CliGsmTest, BerMeasuresNearTheSimulatedErrorRate) {
    startSim({"--ber-error-rate", "0.05"});
    // The second simulated cell's channel is used, so the BER run targets a channel the search
    // will find.
    const int channel = GsmCells::cells()[1].bcch;
    const CliResult r =
        cli({"ber", std::to_string(channel), "--seconds", "7", "--cumulative", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["channel"], channel);
    // At least two polls are needed to see the cumulative counts grow. The counts arrive as
    // strings and are parsed with stol.
    ASSERT_GE(doc["polls"].size(), 2u) << r.out;
    // Cumulative: the counts grow from poll to poll.
    EXPECT_GT(std::stol(doc["polls"].back()["bits"].get<std::string>()),
              std::stol(doc["polls"].front()["bits"].get<std::string>()));
    const long bits = std::stol(doc["polls"].back()["bits"].get<std::string>());
    const long errors = std::stol(doc["polls"].back()["errorBits"].get<std::string>());
    // The raw ratio must lie between 0.04 and 0.06 around the configured 0.05 error rate.
    EXPECT_NEAR(static_cast<double>(errors) / static_cast<double>(bits), 0.05, 0.01);
    // BER = 0.5 - sqrt(0.25 - errors/bits): about 5.3 % at a 5 % error rate.
    EXPECT_NEAR(doc["berLow"].get<double>(), 5.3, 1.0);
    EXPECT_NEAR(doc["berHigh"].get<double>(), 5.3, 1.0);

    // Started on the channel and stopped before the unit left commissioning mode.
    const std::vector<std::string> messages = received();
    char startRequest[40];
    std::snprintf(startRequest, sizeof startRequest, "83 0E 14 00 E0 %02X %02X 00 00", channel >> 8,
                  channel & 0xFF);
    const auto start = std::find(messages.begin(), messages.end(), startRequest);
    EXPECT_NE(start, messages.end());
    // The search for the stop request starts at the start request, so it passes only if the stop
    // came after the start.
    const auto stop = std::find(start, messages.end(), "83 0E 14 00 D0");
    EXPECT_NE(stop, messages.end());
    EXPECT_EQ(sim->command("mode"), "ok mode 05");
}

TEST_F(CliGsmTest, CtrlCDuringBerStopsItOnTheUnit) {
    startSim();
    // A 600 s measurement is still running when SIGINT arrives. The 90 s wait covers the search
    // polls that come before the BER measurement starts.
    CliProcess process(runtime, withPort({"ber", "62", "--seconds", "600"}));
    ASSERT_TRUE(process.waitForErr("measuring BER on channel 62", 90s)) << sim->errText();
    std::this_thread::sleep_for(3s);  // a poll or so
    process.signal(SIGINT);
    // Exit 130 is expected, with partial bit counts on stdout and a note that commissioning mode
    // was left.
    const CliResult r = process.wait(30s);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.out.find("received bits "), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("the unit was taken out of commissioning mode"), std::string::npos)
        << r.err;
    const std::vector<std::string> messages = received();
    const auto start = std::find(messages.begin(), messages.end(), "83 0E 14 00 E0 00 3E 00 00");
    ASSERT_NE(start, messages.end());
    EXPECT_NE(std::find(start, messages.end(), "83 0E 14 00 D0"), messages.end())
        << "the measurement is stopped on the unit";
    EXPECT_EQ(sim->command("mode"), "ok mode 05");
}

TEST_F(CliGsmTest, BerNeedsAChannelTheSearchFound) {
    // This runs before any simulator is started.
    const CliResult usage = cli({"ber", "0"});
    EXPECT_EQ(usage.exitCode, 2) << usage.err;
    startSim();
    // Channel 999 is not one the search finds. The error lists the found channels, starting with
    // 62 and 70.
    const CliResult r = cli({"ber", "999", "--seconds", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("channel 999 was not found by the search; found: 62, 70,"),
              std::string::npos)
        << r.err;
    const std::vector<std::string> messages = received();
    // rfind(prefix, 0) == 0 is a prefix test. No message starting like a BER start or stop request
    // may have been sent.
    EXPECT_TRUE(std::none_of(messages.begin(), messages.end(), [](const std::string& m) {
        return m.rfind("83 0E 14", 0) == 0;
    })) << "no measurement started";
}

}  // namespace
}  // namespace orvento::sim::test
