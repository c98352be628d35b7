// orvento-cli commission: its command line, and whole runs against lmu-sim, run as processes.

#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../app/TempFolder.h"
#include "Processes.h"
#include "ReportFile.h"

namespace orvento::sim::test {
namespace {

using Json = nlohmann::json;

// Built from the compile-time ORVENTO_EXAMPLES_DIR. The tests expect this order to hold the single
// LMU NET-1/BSC-1/LMU-1, with GSM antenna delay 145 and Q1 address 12.
const std::string kWorkOrder = std::string(ORVENTO_EXAMPLES_DIR) + "/workorder-one-lmu.xml";

// Cases match only a distinctive fragment of a message. An empty part always matches, which the
// missing-file case relies on to check just the exit code.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

using Report = orvento::test::ReportFile;

// --- The command line, without a unit
// --------------------------------------------------------------

TEST(CommissionCommandLine, SetWordsThatAreRefusedBeforeAnythingIsSent) {
    // Each refused --set makes the tool exit with 2, give the reason on stderr and print nothing
    // on stdout. No simulator is started, so exit 2 rather than the connection failure's 1 shows
    // the check happens before the unit is contacted.
    RuntimeFolder runtime;  // no simulator: a refused word never reaches for the unit
    struct Case {
        const char* name;
        std::vector<std::string> set;
        std::string message;
    };
    // Some refusals come from the command line's own parsing and others from the pages' checks. A
    // frame offset without the clock output is refused by the command line, while offset 52 with
    // the clock output on reaches the System page.
    const Case cases[] = {
        {"an unknown field", {"rf.nope=1"}, "--set 'rf.nope=1' is not PAGE.FIELD=VALUE"},
        {"an unknown page", {"radio.gsmAntennaDelay=1"}, "is not PAGE.FIELD=VALUE"},
        {"no value", {"rf.gsmAntennaDelay"}, "--set 'rf.gsmAntennaDelay' is not PAGE.FIELD=VALUE"},
        {"a field given twice",
         {"rf.gsmAntennaDelay=1", "rf.gsmAntennaDelay=2"},
         "--set rf.gsmAntennaDelay is given more than once"},
        {"a latitude beyond the pole", {"gps.latitude=90.5"}, "gps.latitude takes degrees"},
        {"a longitude that is not a number", {"bts.longitude=east"}, "bts.longitude takes degrees"},
        {"a yes/no that is neither", {"gps.selfSurvey=2"}, "gps.selfSurvey takes 0 (no) or 1"},
        {"a Q1 speed code out of range", {"q1.speed=12"}, "q1.speed takes a whole number from 3"},
        {"a band that does not exist", {"gsm.band=2"}, "gsm.band takes a whole number from 0 to 1"},
        {"a frame offset without the clock output",
         {"system.frameOffset=7"},
         "takes effect only with the clock output on"},
        // The pages' own checks, with their messages.
        {"a GPS antenna delay the RF page refuses",
         {"rf.gpsAntennaDelay=70000"},
         "the RF delays page refuses a value"},
        {"a GSM antenna delay that is not a number",
         {"rf.gsmAntennaDelay=12x"},
         "the RF delays page refuses a value"},
        {"an RTD row count beyond 15", {"rtd.channels=16"}, "the RTD page refuses a value"},
        {"a CI two neighbours share",
         {"neighbour2.ci=10022"},
         "the BTS neighbours page (row 2) refuses a value"},
        {"a neighbour list with a seventeenth channel",
         {"system.neighbourList=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"},
         "the System page refuses a value"},
        {"a frame offset beyond 51",
         {"system.clockOutput=1", "system.frameOffset=52"},
         "the System page refuses a value"},
        {"a Q1 address beyond 4095", {"q1.address=4096"}, "the Q1 page refuses a value"},
        {"a GPS altitude with two points",
         {"gps.selfSurvey=0", "gps.altitude=1.2.3"},
         "the GPS page"},
    };
    // Each word becomes its own "--set" pair. The multi-word cases test how words interact, such
    // as a field given twice or the clock output set before the frame offset.
    for (const Case& c : cases) {
        std::vector<std::string> args{"--port", "7", "--yes", "commission", kWorkOrder};
        for (const auto& s : c.set) {
            args.push_back("--set");
            args.push_back(s);
        }
        const CliResult r = runCli(runtime, args);
        EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

// With --dry-run --json the tool prints the values it would write under values.<record>.<field>,
// and each case checks one field. The altitude 12.34 m appears as 1234 because it is stored in
// centimetres, and a two-item neighbour list leaves neighbour3 at 0.
TEST(CommissionCommandLine, SetWordsThatChangeTheValuesWritten) {
    RuntimeFolder runtime;
    struct Case {
        const char* name;
        std::vector<std::string> set;
        const char* record;
        const char* field;
        Json value;
    };
    const Case cases[] = {
        {"the work order's value when nothing is set", {}, "rf", "gsmAntennaDelay", 145},
        {"a negative GSM antenna delay", {"rf.gsmAntennaDelay=-15"}, "rf", "gsmAntennaDelay", -15},
        {"an altitude in metres with decimals, stored in cm",
         {"gps.selfSurvey=0", "gps.altitude=12.34"},
         "gps",
         "altitude",
         1234},
        {"a self survey set off: the receiver mode is normal",
         {"gps.selfSurvey=0"},
         "gps",
         "receiverMode",
         0},
        {"a frame offset with the clock output on",
         {"system.clockOutput=1", "system.frameOffset=7"},
         "system",
         "frameNumberOffset",
         7},
        {"a Q1 speed code", {"q1.speed=5"}, "q1", "q1Speed", 5},
        {"an RTD row's delay", {"rtd.delay2=-300"}, "rtd", "delay2", -300},
        {"the American bands", {"gsm.band=1"}, "gsm", "band", 1},
        {"a shorter neighbour list", {"system.neighbourList=5,6"}, "system", "neighbour3", 0},
    };
    for (const Case& c : cases) {
        // A dry run is given no port, since it does not reach for a unit.
        std::vector<std::string> args{"commission", kWorkOrder, "--dry-run", "--json"};
        for (const auto& s : c.set) {
            args.push_back("--set");
            args.push_back(s);
        }
        const CliResult r = runCli(runtime, args);
        ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        const Json doc = Json::parse(r.out);
        EXPECT_EQ(doc["values"][c.record][c.field], c.value) << c.name << "\n" << r.out;
    }
}

TEST(CommissionCommandLine, DryRunPrintsTheTransactionWithoutAUnit) {
    RuntimeFolder runtime;  // no simulator
    const CliResult r = runCli(runtime, {"--port", "9", "commission", kWorkOrder, "--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    // Splits stdout into lines at each newline.
    for (std::size_t at = 0; at < r.out.size();) {
        const auto end = r.out.find('\n', at);
        lines.push_back(r.out.substr(at, end - at));
        at = end + 1;
    }
    // At least the begin and end lines frame the record sections.
    ASSERT_GE(lines.size(), 8u) << r.out;
    EXPECT_TRUE(contains(lines.front(), "# begin update")) << lines.front();
    EXPECT_TRUE(contains(lines.back(), "# end update")) << lines.back();
    // Every record in the order the run writes them, with its fields named.
    std::size_t at = 0;
    for (const char* part : {"# gps item", "# gsm item", "band", "# rf item", "gsmAntennaDelay",
                             "# rtd item", "# system item", "# q1 item", "q1Address"}) {
        const auto found = r.out.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\n" << r.out;
        at = found;
    }
}

TEST(CommissionCommandLine, WorkOrderProblems) {
    RuntimeFolder runtime;
    const std::string three = std::string(ORVENTO_EXAMPLES_DIR) + "/workorder-three-lmus.xml";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    // Problems with the choice of LMU or the report folder exit with 2. A missing work order file
    // exits with 1 and is checked only by its exit code.
    const Case cases[] = {
        {"several LMUs and none chosen",
         {"commission", three, "--dry-run"},
         2,
         "holds 3 LMUs; choose one with --lmu DISTNAME"},
        {"an unknown LMU", {"commission", three, "--lmu", "X/Y", "--dry-run"}, 2, "no LMU with"},
        {"a missing file", {"commission", "no-such-order.xml", "--dry-run"}, 1, ""},
        // Before the unit is reached (there is none here): the run would lose its report.
        {"a report folder that does not exist",
         {"--port", "7", "--yes", "commission", kWorkOrder, "--report", "no-such-folder/r.xml"},
         2,
         "the report's folder no-such-folder does not exist"},
    };
    for (const Case& c : cases) {
        const CliResult r = runCli(runtime, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << c.name << "\n" << r.err;
    }
    // Naming one LMU of the three by its full name lets the same dry run succeed.
    const CliResult chosen =
        runCli(runtime, {"commission", three, "--lmu", "NET-1/BSC-3/LMU-3", "--dry-run"});
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
}

// --- Runs against the simulated unit
// -----------------------------------------------------------------

class CommissionRunTest : public ::testing::Test {
protected:
    // Starts lmu-sim on port 4 with any extra options, then waits for its first line to announce
    // "ready on" so CLI runs do not race its startup. A failed ASSERT here leaves only this
    // helper, not the calling test.
    void startSim(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--port", "4"};
        args.insert(args.end(), extra.begin(), extra.end());
        sim = std::make_unique<SimProcess>(runtime, args);
        ASSERT_NE(sim->readLine().find("ready on"), std::string::npos) << sim->errText();
    }
    // Prefixes every command with the simulator's port and --yes.
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "4", "--yes"});
        return runCli(runtime, args);
    }
    // Reads one record from the unit and returns its "fields" object. On failure it returns an
    // empty object, so the comparisons that follow fail instead of parse throwing on empty output.
    Json readRecord(const std::string& record) {
        const CliResult r = cli({"read", record, "--json"});
        EXPECT_EQ(r.exitCode, 0) << record << "\n" << r.err;
        return r.exitCode == 0 ? Json::parse(r.out)["fields"] : Json::object();
    }
    // The full run used by most tests; the installer, comments and actions texts are checked later
    // in the unit's user record and in the report.
    std::vector<std::string> commission(const std::filesystem::path& report) {
        return {"commission", kWorkOrder,   "--report", report.string(), "--installer",
                "A. Fitter",  "--comments", "mast 2",   "--actions",     "cabled"};
    }

    // Shared by the simulator and every CLI run of a test.
    RuntimeFolder runtime;
    orvento::test::TempFolder folder;
    // Stays null until startSim; resetting it drops the running simulator.
    std::unique_ptr<SimProcess> sim;
};

TEST_F(CommissionRunTest, TheWorkOrdersValuesAreWrittenAndReported) {
    startSim();
    const auto report = folder.path() / "site-report.xml";
    const CliResult run = cli(commission(report));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Six records are written, and the summary names the LMU and the report path.
    EXPECT_EQ(run.out, "commissioned NET-1/BSC-1/LMU-1: 6 records written; report " +
                           report.string() + "\n");
    EXPECT_EQ(sim->command("mode"), "ok mode 05");  // out of commissioning mode again

    // The six records hold the work order's values.
    const CliResult shown = runCli(runtime, {"workorder", "show", kWorkOrder, "--json"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const Json order = Json::parse(shown.out);
    const Json& plan = order["data"];
    const Json& neighbours = order["neighbours"];
    const Json rf = readRecord("rf");
    EXPECT_EQ(rf["gpsAntennaDelay"], plan["gpsAntennaDelay"]);
    EXPECT_EQ(rf["gsmAntennaDelay"], plan["gsmAntennaDelay"]);
    EXPECT_EQ(rf["frameClockDelay"], plan["frameClockDelay"]);
    EXPECT_EQ(rf["extFrameClockDelay"], plan["extFrameClockDelay"]);
    const Json q1 = readRecord("q1");
    EXPECT_EQ(q1["q1Address"], plan["q1Address"]);
    EXPECT_EQ(q1["q1Speed"], plan["q1Speed"]);
    EXPECT_EQ(readRecord("gsm")["band"], plan["band"]);
    const Json system = readRecord("system");
    EXPECT_EQ(system["btsType"], plan["btsType"]);
    // Neighbour i of the list, counting from 0, is the system record's neighbour i + 1, compared
    // by BCCH.
    for (std::size_t i = 0; i < neighbours.size(); ++i)
        EXPECT_EQ(system["neighbour" + std::to_string(i + 1)], neighbours[i]["bcch"]) << i;
    // The first list item is the reference cell; the others are the RTD rows.
    const Json rtd = readRecord("rtd");
    // The channel count excludes the reference cell, so RTD row k carries list item k's cell ID
    // and compensation delay.
    EXPECT_EQ(rtd["channelCount"], neighbours.size() - 1);
    for (std::size_t k = 1; k < neighbours.size(); ++k) {
        EXPECT_EQ(rtd["ci" + std::to_string(k)], neighbours[k]["cellId"]) << k;
        EXPECT_EQ(rtd["delay" + std::to_string(k)], neighbours[k]["rtdCompensationDelay"]) << k;
    }
    // The plan starts a self survey: the receiver mode says so and the position is left to it.
    const Json gps = readRecord("gps");
    EXPECT_EQ(plan["gpsStartSelfSurvey"], 1);
    EXPECT_EQ(gps["receiverMode"], 2);
    // The User Information is in the unit's user record too, dated today.
    const Json user = readRecord("user");
    EXPECT_EQ(user["userName"], "A. Fitter");
    EXPECT_EQ(user["comments"], "mast 2");
    EXPECT_EQ(user["actions"], "cabled");
    // Only checks that a date was filled in.
    EXPECT_GT(user["year"].get<int>(), 2000);

    const Report saved(report);
    ASSERT_TRUE(saved.wellFormed());
    EXPECT_EQ(saved.parameter("installStatus"), "Commissioning was successful");
    EXPECT_EQ(saved.parameter("installUser"), "A. Fitter");
    EXPECT_EQ(saved.parameter("installComments"), "mast 2");
    EXPECT_EQ(saved.parameter("installActions"), "cabled");
    EXPECT_EQ(saved.parameter("lmuBtsGsmDelay"), "145");
    EXPECT_EQ(saved.parameter("lmuQ1Address"), "12");
    // The status was read from the unit: no check is left "Unknown" (the report's default), and
    // the measured position is the unit's.
    EXPECT_NE(saved.parameter("installSelfTest").value_or("Unknown"), "Unknown");
    EXPECT_NE(saved.parameter("lmuMeasuredLatitudeLocation").value_or("0"), "0");
}

// A unit that refuses the installation status request: the run is still written, the report
// keeps that status "Unknown" (not the "Not OK" of an empty answer) and the tool says why.
TEST_F(CommissionRunTest, ARefusedStatusRequestLeavesItsChecksUnknown) {
    // The fault option makes the simulator refuse one request. The run still exits with 0 and
    // stderr gives the warning, while the position, read separately, is still filled in.
    startSim({"--faults", "reject/84031B"});
    const auto report = folder.path() / "partly.xml";
    const CliResult run = cli(commission(report));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "the unit did not answer every status request")) << run.err;
    const Report saved(report);
    ASSERT_TRUE(saved.wellFormed());
    EXPECT_EQ(saved.parameter("installStatus"), "Commissioning was successful");
    for (const char* check : {"installSelfTest", "installGPSFix", "installClockOutput",
                              "installRFLevels", "installQ1Transmission"})
        EXPECT_EQ(saved.parameter(check), "Unknown") << check;
    EXPECT_NE(saved.parameter("lmuMeasuredLatitudeLocation").value_or("0"), "0");
}

TEST_F(CommissionRunTest, JsonAndTheDefaultReportBesideTheWorkOrder) {
    startSim();
    // The work order is copied, so that its report lands in the test's folder.
    const auto order = folder.path() / "site.xml";
    std::filesystem::copy_file(kWorkOrder, order);
    const CliResult run =
        cli({"commission", order.string(), "--set", "rf.gsmAntennaDelay=-15", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json doc = Json::parse(run.out);
    EXPECT_EQ(doc["ok"], true);
    EXPECT_EQ(doc["result"], "written");
    EXPECT_EQ(doc["report"], (folder.path() / "site-report.xml").string());
    EXPECT_EQ(doc["values"]["rf"]["gsmAntennaDelay"], -15);
    EXPECT_EQ(readRecord("rf")["gsmAntennaDelay"], -15);
    // No User Information given: the unit's user record is left as it was.
    EXPECT_EQ(readRecord("user")["userName"], "");
    const Report saved(folder.path() / "site-report.xml");
    ASSERT_TRUE(saved.wellFormed());
    EXPECT_EQ(saved.parameter("lmuBtsGsmDelay"), "-15");
}

// A run that fails before anything is written is recorded all the same: the report says it
// failed and holds the work order's values.
TEST_F(CommissionRunTest, AUnitThatIsNotReachedFailsAndTheReportSaysSo) {
    // Runs that never reach the unit must still leave a report marked failed that holds the work
    // order's values.
    struct Case {
        const char* name;
        // The simulator's options, or nullopt to leave the port with nothing on it.
        std::optional<std::vector<std::string>> sim;  // nullopt: nothing on the port
        const char* message;
    };
    const Case cases[] = {
        {"no unit on the port", std::nullopt, "orvento-cli: "},
        {"a unit that answers nothing", std::vector<std::string>{"--faults", "withhold@1"},
         "the unit did not answer"},
    };
    for (const Case& c : cases) {
        // Drops the previous case's simulator so it cannot answer this case.
        sim.reset();
        if (c.sim) startSim(*c.sim);
        const auto report = folder.path() / "unreached.xml";
        // Removes any earlier report so the checks below read the one written by this run.
        std::filesystem::remove(report);
        const CliResult run = cli(commission(report));
        EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.err;
        EXPECT_TRUE(contains(run.err, c.message)) << c.name << "\n" << run.err;
        EXPECT_TRUE(
            contains(run.err, "the failed run is recorded in the report " + report.string()))
            << c.name << "\n"
            << run.err;
        const Report saved(report);
        ASSERT_TRUE(saved.wellFormed()) << c.name;
        EXPECT_EQ(saved.parameter("installStatus"), "Commissioning failed") << c.name;
        EXPECT_EQ(saved.parameter("lmuBtsGsmDelay"), "145") << c.name;
    }
}

// A value the RF page refuses, found during a run with a unit present, exits with 2 and leaves the
// rf record unchanged. Unlike an unreached unit, this case writes no report, and the unit is still
// returned to mode 05.
TEST_F(CommissionRunTest, ARefusedPageValueWritesNothing) {
    startSim();
    const Json before = readRecord("rf");
    const auto report = folder.path() / "refused.xml";
    auto args = commission(report);
    args.insert(args.end(), {"--set", "rf.frameClockDelay=2001"});
    const CliResult run = cli(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(contains(run.err, "the RF delays page refuses a value")) << run.err;
    EXPECT_TRUE(contains(run.err, "nothing was written")) << run.err;
    EXPECT_EQ(readRecord("rf"), before);
    EXPECT_FALSE(std::filesystem::exists(report));
    EXPECT_EQ(sim->command("mode"), "ok mode 05");
}

TEST_F(CommissionRunTest, ResetRestartsTheUnitAfterTheRun) {
    // The simulator's --boot-ms option is set for the restart that --reset triggers.
    startSim({"--boot-ms", "200"});
    auto args = commission(folder.path() / "r.xml");
    args.push_back("--reset");
    const CliResult run = cli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "; the unit restarted\n")) << run.out;
    // The written delay is still there after the restart.
    EXPECT_EQ(readRecord("rf")["gsmAntennaDelay"], 145);  // kept across the restart
}

// The RTD record's writes are answered late, so that the run is stopped in its middle.
class CommissionStopTest : public CommissionRunTest {
protected:
    // Uses the delay fault described above, so the run stalls while writing RTD.
    void startSlowSim() { startSim({"--faults", "delay=1500/840F05"}); }
    // Starts the CLI as a background process instead of waiting for it, so the test can act while
    // the run is under way.
    std::unique_ptr<CliProcess> startRun(const std::filesystem::path& report) {
        std::vector<std::string> args{"--port", "4", "--yes"};
        const auto more = commission(report);
        args.insert(args.end(), more.begin(), more.end());
        return std::make_unique<CliProcess>(runtime, args);
    }
};

TEST_F(CommissionStopTest, ALostUnitFailsTheRunAndTheReportSaysSo) {
    startSlowSim();
    const auto report = folder.path() / "lost.xml";
    auto run = startRun(report);
    // Waits for the halfway progress line on stderr so the stop lands in the middle of the run.
    ASSERT_TRUE(run->waitForErr("writing 50 %"));
    // Killing the simulator loses the unit. The run exits with 1, prints nothing on stdout and
    // records the failure in its report.
    sim->signal(SIGKILL);
    const CliResult r = run->wait();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "commissioning NET-1/BSC-1/LMU-1 failed")) << r.err;
    EXPECT_EQ(r.out, "");
    const Report saved(report);
    ASSERT_TRUE(saved.wellFormed());
    EXPECT_EQ(saved.parameter("installStatus"), "Commissioning failed");
}

TEST_F(CommissionStopTest, CtrlCAbortsAndSaysTheTransactionWasLeftOpen) {
    startSlowSim();
    const auto report = folder.path() / "stopped.xml";
    auto run = startRun(report);
    ASSERT_TRUE(run->waitForErr("writing 50 %"));
    // SIGINT gives the conventional exit code 130. The tool warns that the transaction was left
    // open, still records the failure and takes the unit out of commissioning mode.
    run->signal(SIGINT);
    const CliResult r = run->wait();
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_TRUE(contains(r.err, "the unit was left in the middle of an update transaction"))
        << r.err;
    const Report saved(report);
    ASSERT_TRUE(saved.wellFormed());
    EXPECT_EQ(saved.parameter("installStatus"), "Commissioning failed");
    EXPECT_EQ(sim->command("mode"), "ok mode 05");  // taken out of commissioning mode
}

}  // namespace
}  // namespace orvento::sim::test
