// orvento-cli's commissioning-mode commands against lmu-sim, run as processes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Processes.h"

namespace orvento::sim::test {
namespace {

// The unit's mode as the simulator sees it.

class CliCommissioningTest : public ::testing::Test {
protected:
    void startSim(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--port", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        sim = std::make_unique<SimProcess>(runtime, args);
        ASSERT_NE(sim->readLine().find("ready on"), std::string::npos) << sim->errText();
    }
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "1"});
        return runCli(runtime, args);
    }

    RuntimeFolder runtime;
    std::unique_ptr<SimProcess> sim;
};

// The unit starts in mode 0x05. The test enters commissioning with --stay, checks that a separate
// CLI run still finds mode 0x01 and can send a parameter write there, then leaves and expects mode
// 0x05 again.
TEST_F(CliCommissioningTest, EnterStayQueryAndLeave) {
    startSim();
    const CliResult before = cli({"mode"});
    EXPECT_EQ(before.exitCode, 0) << before.err;
    EXPECT_EQ(before.out, "mode 0x05 (measurement mode)\n");

    const CliResult enter = cli({"mode", "enter", "--yes", "--stay"});
    EXPECT_EQ(enter.exitCode, 0) << enter.err;
    EXPECT_EQ(enter.out, "commissioning mode entered\n");
    const CliResult during = cli({"mode"});
    EXPECT_EQ(during.out, "mode 0x01 (commissioning)\n");

    // A parameter write needs commissioning mode; the unit is still in it.
    const CliResult write = cli({"send", "84", "07", "05", "20", "02", "01", "01"});
    EXPECT_EQ(write.exitCode, 0) << write.err;
    EXPECT_EQ(write.out, "84 07 06 20 02 00\n");

    const CliResult leave = cli({"mode", "leave"});
    EXPECT_EQ(leave.exitCode, 0) << leave.err;
    EXPECT_EQ(leave.out, "commissioning mode left, mode 0x05 (measurement mode)\n");
    EXPECT_EQ(cli({"mode"}).out, "mode 0x05 (measurement mode)\n");
}

// --commissioning enters the mode only around this one send, and the unit is back in 0x05
// afterwards. Only the first three answer bytes (eight characters) are compared, so the rest of
// the reply is free to vary.
TEST_F(CliCommissioningTest, CommissioningForOneCommandIsLeftAfterIt) {
    startSim();
    const CliResult send =
        cli({"--commissioning", "--yes", "send", "84", "04", "17", "01", "00", "20", "03"});
    EXPECT_EQ(send.exitCode, 0) << send.err;
    EXPECT_EQ(send.out.substr(0, 8), "84 04 18") << send.out;
    EXPECT_EQ(cli({"mode"}).out, "mode 0x05 (measurement mode)\n");
}

// Without --yes, both the global --commissioning flag and 'mode enter' refuse to act on a
// measuring unit. They exit with 3, print nothing on stdout and leave the mode unchanged.
TEST_F(CliCommissioningTest, AMeasuringUnitNeedsYes) {
    startSim();
    const CliResult declined =
        cli({"--commissioning", "send", "84", "04", "17", "01", "00", "20", "03"});
    EXPECT_EQ(declined.exitCode, 3);
    EXPECT_EQ(declined.err,
              "orvento-cli: the unit is measuring, and entering commissioning mode stops its "
              "measurements: it was not entered (give --yes to enter it anyway)\n");
    EXPECT_EQ(declined.out, "");
    EXPECT_EQ(cli({"mode", "enter"}).exitCode, 3);
    EXPECT_EQ(cli({"mode"}).out, "mode 0x05 (measurement mode)\n");
}

// The simulator starts in a mode given on its command line. For that mode the CLI is expected to
// enter commissioning without asking, so no --yes is given.
TEST_F(CliCommissioningTest, AUnitMeasuringCellsEntersWithoutAQuestion) {
    startSim({"--mode", "14"});
    const CliResult enter = cli({"mode", "enter"});
    EXPECT_EQ(enter.exitCode, 0) << enter.err;
    EXPECT_EQ(cli({"mode"}).out, "mode 0x01 (commissioning)\n");
}

// A unit found in commissioning mode was put there before (by 'mode enter', say): commands that
// need the mode use it and leave it as it was.
TEST_F(CliCommissioningTest, ACommissioningModeEnteredBeforeIsLeftAsItWas) {
    startSim();
    // After this plain 'mode enter --yes', every case in the loop below expects the unit to still
    // report mode 01.
    ASSERT_EQ(cli({"mode", "enter", "--yes"}).exitCode, 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* out;
    };
    const Case cases[] = {
        {"a command with --commissioning",
         {"--commissioning", "send", "84", "07", "05", "20", "02", "01", "01"},
         "84 07 06 20 02 00\n"},
        {"a write", {"write", "rf", "gpsAntennaDelay=7"}, "gpsAntennaDelay = 7 ns\n"},
        {"entering again", {"mode", "enter"}, "the unit is in commissioning mode already\n"},
        {"entering again, as JSON",
         {"mode", "enter", "--json"},
         "{\"ok\":true,\"commissioning\":true,\"entered\":false}\n"},
        {"the mode",
         {"mode", "--json"},
         "{\"ok\":true,\"mode\":1,\"commissioning\":true,\"measuring\":false}\n"},
    };
    for (const auto& c : cases) {
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        // The mode is read from the simulator's own command channel, not through the CLI. This
        // shows that each case left the unit in commissioning mode without the check itself
        // changing it.
        EXPECT_EQ(sim->command("mode"), "ok mode 01") << c.name;
    }
    // Only an explicit leave returns the unit to 05, which confirms that none of the cases did it.
    EXPECT_EQ(cli({"mode", "leave"}).exitCode, 0);
    EXPECT_EQ(sim->command("mode"), "ok mode 05");
}

// A unit that will not leave commissioning mode measures nothing: the tool says so and fails.
TEST_F(CliCommissioningTest, AFailedLeaveIsReported) {
    // The simulator is set up to reject one message. The expected stderr shows that the rejected
    // message is the request to leave commissioning mode.
    startSim({"--faults", "reject/83002101"});
    const CliResult r =
        cli({"--commissioning", "--yes", "send", "84", "04", "17", "01", "00", "20", "03"});
    // Exit code 1 comes from the failed leave, even though the send itself was answered and
    // printed.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.substr(0, 8), "84 04 18") << r.out;
    EXPECT_EQ(r.err,
              "orvento-cli: the unit did not leave commissioning mode, so it measures nothing: "
              "'orvento-cli mode leave' takes it out\n");
    // The unit is left in commissioning mode, as the error message says.
    EXPECT_EQ(sim->command("mode"), "ok mode 01");
}

TEST_F(CliCommissioningTest, ParameterWritesOutsideCommissioningModeAreRejected) {
    startSim();
    const CliResult write = cli({"send", "84", "07", "05", "20", "02", "01", "01"});
    EXPECT_EQ(write.exitCode, 0) << write.err;  // the answer is printed, whatever it says
    // The unit's rejection comes back as a normal answer. The CLI prints it and still exits with
    // 0.
    EXPECT_EQ(write.out, "84 07 F0 05\n");
}

}  // namespace
}  // namespace orvento::sim::test
