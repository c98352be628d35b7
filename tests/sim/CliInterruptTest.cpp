// orvento-cli stopped by SIGINT or SIGTERM while it talks to a slow lmu-sim: its exit code, what it
// says, and the mode it leaves the unit in.

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "Processes.h"

namespace orvento::sim::test {
namespace {

// The trace line of the first read request on the RTD record (object 0x0F): the tool is then
// waiting for the unit, which answers these reads late.
constexpr const char* kReadingRtd = "0x0F 0x17";

class CliInterruptTest : public ::testing::Test {
protected:
    // A unit on a slow line that answers the RTD record's reads 1.5 s late (within the tool's 2 s).
    void startSim(const std::string& moreFaults = {}) {
        std::string faults = "delay=1500/840F17";
        if (!moreFaults.empty()) faults += "," + moreFaults;
        sim = std::make_unique<SimProcess>(
            runtime,
            std::vector<std::string>{"--port", "3", "--line-rate", "1200", "--faults", faults});
        ASSERT_NE(sim->readLine().find("ready on"), std::string::npos) << sim->errText();
    }
    std::unique_ptr<CliProcess> startCli(const std::vector<std::string>& command) {
        std::vector<std::string> args{"--port", "3", "--yes", "--trace"};
        args.insert(args.end(), command.begin(), command.end());
        return std::make_unique<CliProcess>(runtime, args);
    }

    RuntimeFolder runtime;
    std::unique_ptr<SimProcess> sim;
};

TEST_F(CliInterruptTest, AStopSignalEndsTheCommandAndLeavesOnlyTheCommissioningModeItEntered) {
    struct Case {
        const char* name;
        int signal;
        const char* modeBefore;  // the unit's mode as the run starts
        std::vector<std::string> command;
        int exitCode;
        const char* modeAfter;
        std::vector<std::string> inErr;
        std::vector<std::string> notInErr;
        std::string outStart;
    };
    const Case cases[] = {
        {"Ctrl-C while reading in the commissioning mode this run entered",
         SIGINT,
         "05",
         {"--commissioning", "read", "rtd"},
         130,
         "ok mode 05",
         {"orvento-cli: interrupted: stopping the command and taking the unit out of "
          "commissioning mode",
          "orvento-cli: the unit was taken out of commissioning mode\n"},
         {},
         ""},
        {"SIGTERM while a write reads the record first",
         SIGTERM,
         "05",
         {"write", "rtd", "ci1=4"},
         143,
         "ok mode 05",
         {"orvento-cli: terminated: stopping the command",
          "the unit was taken out of commissioning mode"},
         {},
         ""},
        {"--stay does not keep a stopped command's commissioning mode",
         SIGINT,
         "05",
         {"--commissioning", "--stay", "read", "rtd"},
         130,
         "ok mode 05",
         {"the unit was taken out of commissioning mode"},
         {},
         ""},
        {"a unit in commissioning mode before the run stays in it",
         SIGINT,
         "01",
         {"--commissioning", "read", "rtd"},
         130,
         "ok mode 01",
         {"orvento-cli: interrupted: stopping the command (Ctrl-C again quits at once)"},
         {"taken out"},
         ""},
        {"a command outside commissioning mode just stops",
         SIGINT,
         "05",
         {"read", "rtd"},
         130,
         "ok mode 05",
         {"orvento-cli: interrupted: stopping the command"},
         {"commissioning"},
         ""},
        {"with --json the document says so",
         SIGINT,
         "05",
         {"--json", "--commissioning", "read", "rtd"},
         130,
         "ok mode 05",
         {"interrupted"},
         {},
         "{\"ok\":false,\"exitCode\":130,\"error\":\"interrupted\\nthe unit was taken out of "
         "commissioning mode\"}"},
    };
    startSim();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sim->command(std::string("mode ") + c.modeBefore),
                  std::string("ok mode ") + c.modeBefore);
        const auto cli = startCli(c.command);
        ASSERT_TRUE(cli->waitForErr(kReadingRtd)) << cli->wait().err;
        cli->signal(c.signal);
        const CliResult r = cli->wait();
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        for (const auto& text : c.inErr)
            EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
        for (const auto& text : c.notInErr)
            EXPECT_EQ(r.err.find(text), std::string::npos) << text << "\n" << r.err;
        EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out;
        EXPECT_EQ(sim->command("mode"), c.modeAfter);
    }
}

// While the stopped command waits for the unit to leave commissioning mode, a second Ctrl-C quits
// at once and warns that the unit may still be in it.
TEST_F(CliInterruptTest, ASecondCtrlCQuitsAtOnce) {
    startSim("withhold/83002101");  // the leave request goes unanswered
    const auto cli = startCli({"--commissioning", "read", "rtd"});
    ASSERT_TRUE(cli->waitForErr(kReadingRtd)) << cli->wait().err;
    cli->signal(SIGINT);
    ASSERT_TRUE(cli->waitForErr("stopping the command")) << cli->wait().err;
    cli->signal(SIGINT);
    const CliResult r = cli->wait();
    EXPECT_EQ(r.exitCode, 130);
    EXPECT_NE(r.err.find("orvento-cli: interrupted again: quitting at once; the unit may still be "
                         "in commissioning mode ('orvento-cli mode leave' takes it out)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("the unit was taken out"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("did not leave"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace orvento::sim::test
