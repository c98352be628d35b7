// orvento-cli through haldesvc: every record read and written, commissioning mode entered and
// left, on a unit the service simulates and on an lmu-sim it reaches over a pseudo-terminal.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "Processes.h"
#include "ServiceProcess.h"

namespace orvento::halde::test {
namespace {

using sim::test::CliResult;
using sim::test::RuntimeFolder;
using sim::test::SimProcess;

// Starts lmu-sim, takes the pseudo-terminal it reports, writes a units file with three units and
// starts haldesvc with token "secret". The simulator must be running before the file is written,
// because the cabled unit's device path comes from its ready line.
class CliRemoteTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so runtime exists before lmuSim is started inside
    // it.
    CliRemoteTest() : lmuSim(runtime, {}) {
        std::smatch m;
        const std::string line = lmuSim.readLine();
        const std::regex ready("lmu-sim: ready on (/dev/pts/[0-9]+)");
        // If the ready line does not match, simDevice stays empty and the check below prints the
        // line and the simulator's error text.
        if (std::regex_match(line, m, ready)) simDevice = m[1];
        EXPECT_FALSE(simDevice.empty()) << line << lmuSim.errText();
        const auto units = runtime.path() / "units.json";
        // hosted starts in mode 5 with a fixed identification text; silent withholds answers to
        // the 84 09 17 message sent in UnitsAndFailures; cabled reaches lmu-sim over the serial
        // device.
        std::ofstream(units) << R"({"units": [
            {"name": "hosted", "address": "lab/1", "backend": "simulated", "powerUpMode": 5,
             "idText": "LMU hosted 2.1"},
            {"name": "silent", "address": "lab/2", "backend": "simulated",
             "faults": "withhold/840917"},
            {"name": "cabled", "address": "site/1", "backend": "serial", "device": ")"
                             << simDevice << R"("}]})";
        // Listening on port 0 lets the system pick a free port; waitUntilListening returns the
        // address actually used, and every later call goes there.
        service = std::make_unique<ServiceProcess>(
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--units", units.string(),
                                     "--token", "secret"},
            runtime.path() / "service.err");
        address = service->waitUntilListening();
        EXPECT_FALSE(address.empty()) << service->errText();
    }
    // Every call names the service, the token and the unit by name, and adds --yes; args is taken
    // by value, so inserting changes only this copy.
    CliResult cli(const std::string& unit, std::vector<std::string> args) {
        args.insert(args.begin(),
                    {"--service", address, "--token", "secret", "--remote", unit, "--yes"});
        return sim::test::runCli(runtime, args);
    }

    RuntimeFolder runtime;
    SimProcess lmuSim;
    std::string simDevice;
    std::unique_ptr<ServiceProcess> service;
    std::string address;
};

TEST_F(CliRemoteTest, EveryRecordReadsAndWritesThroughTheService) {
    struct Case {
        const char* record;
        std::vector<std::string> assignments;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"system",
         {"frameNumberOffset=300", "timeSlotOffset=5"},
         {"frameNumberOffset = 300", "timeSlotOffset = 5"}},
        {"user",
         {"userName=Ann", "year=2008", "month=7", "day=3"},
         {"userName = Ann", "year = 2008", "month = 7", "day = 3"}},
        {"gps",
         {"latitude=60.5", "longitude=-12.25", "receiverMode=2"},
         {"latitude = 60.5 degrees", "longitude = -12.25 degrees", "receiverMode = 2"}},
        {"gsm", {"band=1"}, {"band = 1"}},
        {"rf",
         {"gpsAntennaDelay=120", "gsmAntennaDelay=-15"},
         {"gpsAntennaDelay = 120 ns", "gsmAntennaDelay = -15 ns"}},
        {"q1", {"q1Address=99"}, {"q1Address = 99"}},
        {"rtd",
         {"channelCount=1", "ci1=1000", "delay1=-40"},
         {"channelCount = 1", "ci1 = 1000", "delay1 = -40 ns"}},
        {"clock",
         {"clocksOutAlarmTime=200", "clockDisableTime=30"},
         {"clocksOutAlarmTime = 200 s", "clockDisableTime = 30 s"}},
    };
    // Each record is written and then read back in a separate tool run, on the simulated unit and
    // on the serial one, so the values must persist between runs.
    for (const char* unit : {"hosted", "cabled"}) {
        for (const auto& c : cases) {
            std::vector<std::string> args{"write", c.record};
            args.insert(args.end(), c.assignments.begin(), c.assignments.end());
            const CliResult write = cli(unit, args);
            ASSERT_EQ(write.exitCode, 0) << unit << " " << c.record << "\n" << write.err;
            const CliResult read = cli(unit, {"read", c.record});
            ASSERT_EQ(read.exitCode, 0) << unit << " " << c.record << "\n" << read.err;
            for (const auto& line : c.lines)
                EXPECT_NE(read.out.find(line + "\n"), std::string::npos) << unit << ": " << line;
        }
        // type and version are only read, and only need to succeed.
        for (const char* record : {"type", "version"})
            EXPECT_EQ(cli(unit, {"read", record}).exitCode, 0) << unit << " " << record;
    }
}

TEST_F(CliRemoteTest, CommissioningModeIsEnteredAndLeft) {
    // The starting mode 0x05 comes from the hosted unit's powerUpMode.
    EXPECT_EQ(cli("hosted", {"mode"}).out, "mode 0x05 (measurement mode)\n");
    // --stay keeps the unit in commissioning mode after the tool exits, which the next call
    // observes as 0x01.
    const CliResult enter = cli("hosted", {"mode", "enter", "--stay"});
    EXPECT_EQ(enter.exitCode, 0) << enter.err;
    EXPECT_EQ(cli("hosted", {"mode"}).out, "mode 0x01 (commissioning)\n");
    const CliResult leave = cli("hosted", {"mode", "leave"});
    EXPECT_EQ(leave.exitCode, 0) << leave.err;
    EXPECT_EQ(cli("hosted", {"mode"}).out, "mode 0x05 (measurement mode)\n");
}

TEST_F(CliRemoteTest, IdentifyPrintsTheUnitsIdentificationText) {
    const CliResult hosted = cli("hosted", {"identify"});
    EXPECT_EQ(hosted.exitCode, 0) << hosted.err;
    EXPECT_EQ(hosted.out, "LMU hosted 2.1\n");
    // The cabled unit's text comes from lmu-sim; --json wraps it in an object with ok set to true.
    const CliResult cabled = cli("cabled", {"identify", "--json"});
    EXPECT_EQ(cabled.exitCode, 0) << cabled.err;
    EXPECT_EQ(cabled.out, "{\"ok\":true,\"identification\":\"LMU-SIM 1.0\"}\n");
}

TEST_F(CliRemoteTest, UnitsAndFailures) {
    // The units listing needs no --remote; each unit appears as its name, a tab and its address.
    const CliResult units =
        sim::test::runCli(runtime, {"--service", address, "--token", "secret", "units"});
    EXPECT_EQ(units.exitCode, 0) << units.err;
    EXPECT_NE(units.out.find("hosted\tlab/1"), std::string::npos) << units.out;
    EXPECT_NE(units.out.find("cabled\tsite/1"), std::string::npos) << units.out;

    // A unit that stops answering: the request fails with the service's reason, the tool ends.
    const CliResult silent = cli("silent", {"send", "84", "09", "17", "01", "00", "30", "05"});
    EXPECT_EQ(silent.exitCode, 1);
    // rfind with position 0 only matches at the start, so this checks that the error begins with
    // this prefix.
    EXPECT_EQ(silent.err.rfind("orvento-cli: the unit at 'lab/2' did not answer through the "
                               "Halde service at " +
                                   address + " (unit silent does not answer on ",
                               0),
              0u)
        << silent.err;
    EXPECT_NE(silent.err.find("check the unit's cable, power and port at the service's end\n"),
              std::string::npos)
        << silent.err;

    const CliResult unknown = cli("nobody", {"identify"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("knows no unit named 'nobody'"), std::string::npos);

    const CliResult noUnitThere = sim::test::runCli(
        runtime,
        {"--service", address, "--token", "secret", "--remote-address", "lab/9", "identify"});
    EXPECT_EQ(noUnitThere.exitCode, 1);
    EXPECT_EQ(noUnitThere.err, "orvento-cli: the Halde service at " + address +
                                   " has no unit at the address 'lab/9' ('orvento-cli units' "
                                   "lists its units and their addresses)\n");

    // The service is stopped and awaited before the next call, so that call finds nothing
    // listening and fails within the 2 s connection limit.
    service->signal(SIGTERM);
    service->wait();
    const CliResult gone = cli("hosted", {"identify"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(gone.err, "orvento-cli: the Halde service at " + address +
                            " cannot be reached (no connection within 2 s)\n");
}

// A wrong or missing token is called that, whichever call the service refused.
TEST_F(CliRemoteTest, ARefusedTokenIsCalledThat) {
    // A wrong token and a missing one get different texts, whether the refused call listed units,
    // looked up a name or opened an address.
    const std::string refused = "orvento-cli: the Halde service at " + address +
                                " refused the token: check the token given with --token-file or "
                                "--token, or the one in the settings\n";
    const std::string missing = "orvento-cli: the Halde service at " + address +
                                " refused the call: it needs a token (give it with --token-file "
                                "FILE)\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"listing the units", {"--token", "wrong", "units"}, refused},
        {"finding a unit by name", {"--token", "wrong", "--remote", "hosted", "identify"}, refused},
        {"opening a unit", {"--token", "wrong", "--remote-address", "lab/1", "identify"}, refused},
        {"no token", {"--remote-address", "lab/1", "identify"}, missing},
        {"no token, listing", {"units"}, missing},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--service", address};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = sim::test::runCli(runtime, args);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
    // The JSON document carries the whole message, not the last line of a code dump.
    const CliResult json =
        sim::test::runCli(runtime, {"--service", address, "--token", "wrong", "--remote-address",
                                    "lab/1", "--json", "identify"});
    EXPECT_EQ(json.exitCode, 1);
    // substr(13, size - 14) drops the 13-character "orvento-cli: " prefix and the trailing
    // newline, so the JSON error holds the bare message.
    EXPECT_EQ(json.out, "{\"ok\":false,\"exitCode\":1,\"error\":\"" +
                            refused.substr(13, refused.size() - 14) + "\"}\n");
}

// The token read from a file works like --token, and never shows on the command line.
TEST_F(CliRemoteTest, TheTokenComesFromAFile) {
    const auto tokenFile = runtime.path() / "token";
    // The file's trailing newline does not end up in the token, since "secret" is accepted both
    // for listing units and for opening a unit by name.
    std::ofstream(tokenFile) << "secret\n";
    const CliResult units = sim::test::runCli(
        runtime, {"--service", address, "--token-file", tokenFile.string(), "units"});
    EXPECT_EQ(units.exitCode, 0) << units.err;
    EXPECT_NE(units.out.find("hosted\tlab/1"), std::string::npos) << units.out;
    const CliResult identify =
        sim::test::runCli(runtime, {"--service", address, "--token-file", tokenFile.string(),
                                    "--remote", "hosted", "identify"});
    EXPECT_EQ(identify.exitCode, 0) << identify.err;
    EXPECT_EQ(identify.out, "LMU hosted 2.1\n");
}

}  // namespace
}  // namespace orvento::halde::test
