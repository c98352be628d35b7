// lmu-sim as a program, with orvento-cli talking to it through port numbers.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "Processes.h"
#include "StateFile.h"

namespace orvento::sim {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::runCli;
using test::RuntimeFolder;
using test::SimProcess;

// The line orvento-cli prints for the seven-byte send used below. The first test and the retried
// send under a fault both compare against it, including its line end.
constexpr const char* kTypeAnswer = "84 09 18 01 00 30 05 0A 00 56 41 5A 4F 5A 00\n";

// Reads the whole file as text. A path that cannot be opened gives an empty string rather than an
// error, so a comparison against expected text simply fails.
std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream truncates the file and is closed at the end of the statement, so the text
// is complete before a simulator is started to read it.
void spit(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The device named by a ready line, checked against the expected form.
std::string readyDevice(SimProcess& sim, int port) {
    // Port 0 stands for a run without --port, whose ready line has no COM suffix. With a port, the
    // suffix must carry that number, so port 1 accepts only a line like 'lmu-sim: ready on
    // /dev/pts/4 (COM1)'.
    const std::string line = sim.readLine();
    std::smatch m;
    const std::regex form(port == 0 ? "lmu-sim: ready on (/dev/pts/[0-9]+)"
                                    : "lmu-sim: ready on (/dev/pts/[0-9]+) \\(COM" +
                                          std::to_string(port) + "\\)");
    // On a mismatch the test is marked failed but goes on. The empty device returned makes later
    // comparisons with the port link fail as well, and the simulator's stderr is shown to explain
    // why.
    if (!std::regex_match(line, m, form)) {
        ADD_FAILURE() << "ready line: '" << line << "'\n" << sim.errText();
        return {};
    }
    return m[1];
}

// The port link in the runtime folder must point at the pseudo-terminal named on the ready line,
// and orvento-cli must reach the simulator given only the port number.
TEST(ProgramTest, CliReachesTheSimulatorThroughItsPortNumber) {
    RuntimeFolder runtime;
    SimProcess sim(runtime, {"--port", "1"});
    const std::string device = readyDevice(sim, 1);
    EXPECT_EQ(fs::read_symlink(runtime.portLink(1)), device);

    const CliResult identify = runCli(runtime, {"--port", "1", "identify"});
    EXPECT_EQ(identify.exitCode, 0) << identify.err;
    EXPECT_EQ(identify.out, "LMU-SIM 1.0\n");
    const CliResult send =
        runCli(runtime, {"--port", "1", "send", "84", "09", "17", "01", "00", "30", "05"});
    EXPECT_EQ(send.exitCode, 0) << send.err;
    EXPECT_EQ(send.out, kTypeAnswer);

    EXPECT_EQ(sim.command("quit"), "ok bye");
    EXPECT_EQ(sim.wait(), 0);
    // symlink_status is used so that a link left dangling still counts as present; quit must
    // remove the link itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(runtime.portLink(1))));
}

TEST(ProgramTest, EndOfInputDoesNotStopItQuitAndSignalsDo) {
    struct Case {
        const char* name;
        int signal;  // 0: the quit command
    };
    const Case cases[] = {{"quit", 0}, {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}};
    // Each case gets a fresh runtime folder and simulator, so a link or lock left by one case
    // cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuntimeFolder runtime;
        SimProcess sim(runtime, {"--port", "2"});
        readyDevice(sim, 2);
        if (c.signal != 0) {
            sim.closeStdin();  // as under CI, where stdin is empty
            const CliResult r = runCli(runtime, {"--port", "2", "identify"});
            EXPECT_EQ(r.exitCode, 0) << r.err;
            // The identify round trip after stdin closed shows the simulator kept serving, and
            // running() confirms that end of input did not end the process before the signal is
            // sent.
            EXPECT_TRUE(sim.running());
            sim.signal(c.signal);
        } else {
            EXPECT_EQ(sim.command("quit"), "ok bye");
        }
        // A handled signal counts as a clean stop, with exit status 0 just as for quit.
        EXPECT_EQ(sim.wait(), 0) << sim.errText();
        // Everything it created is gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(runtime.portLink(2))));
        // The lock file is named by appending .lock to the link path and must be removed too.
        EXPECT_FALSE(fs::exists(runtime.portLink(2).string() + ".lock"));
    }
}

TEST(ProgramTest, EveryCommandAnswersOneLine) {
    RuntimeFolder runtime;
    SimProcess sim(runtime, {"--port", "3"});
    readyDevice(sim, 3);
    struct Step {
        const char* command;
        const char* answer;  // the whole line, or its start when it ends in '*'
    };
    // Steps run in order and depend on each other: the second get sees the set before it, and the
    // dump and query checks below rely on the mode 14 and the item value left here.
    const Step steps[] = {
        {"mode", "ok mode 05"},
        {"mode 14", "ok mode 14"},
        {"mode 1FF", "error: mode takes one hex byte, for example: mode 14"},
        {"get 07 2005", "ok 00 00 00 00"},
        {"set 07 2005 01 2C 01 2C", "ok"},
        {"get 07 2005", "ok 01 2C 01 2C"},
        {"set 07 2005 012C", "error: 07:2005: wrong length for this item"},
        {"set 07 2005 zz", "error: the value is hex bytes, for example: set 07 2005 01 2C 01 2C"},
        {"get 07 9999", "error: 07:9999 is not an item of this unit"},
        {"get 07", "error: get needs OBJ ITEM, for example: get 07 2005"},
        {"dump", "ok {*"},
        {"help", "ok commands: | restart*"},
        {"bogus", "error: unknown command 'bogus' (try help)"},
        {"", "error: empty command (try help)"},
    };
    for (const Step& s : steps) {
        const std::string answer = sim.command(s.command);
        const std::string_view expected = s.answer;
        // A trailing '*' turns the expected text into a prefix, so 'ok {*' accepts any dump by
        // comparing only 'ok {'.
        if (expected.ends_with('*'))
            EXPECT_TRUE(answer.starts_with(expected.substr(0, expected.size() - 1)))
                << s.command << ": " << answer;
        else
            EXPECT_EQ(answer, expected) << s.command;
    }
    const std::string dump = sim.command("dump");
    EXPECT_NE(dump.find("\"07:2005\":\"01 2C 01 2C\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"mode\":\"14\""), std::string::npos) << dump;
    // The mode set on stdin is the one the computer sees.
    const CliResult query = runCli(runtime, {"--port", "3", "send", "83", "00", "21", "00"});
    EXPECT_EQ(query.out, "83 00 22 00 14\n") << query.err;
    // A restart returns to the power-up mode once the unit has booted.
    EXPECT_EQ(sim.command("restart"), "ok restarting");
    // Booting is polled through dump for up to 500 tries of 20 ms, about 10 s. If it never ends,
    // the loop runs out and the check below fails, showing the last dump.
    std::string state;
    for (int i = 0; i < 500; ++i) {
        state = sim.command("dump");
        if (state.find("\"booting\":false") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(state.find("\"mode\":\"05\""), std::string::npos) << state;
}

TEST(ProgramTest, APortIsTakenOnlyFromADeadSimulator) {
    RuntimeFolder runtime;
    // A live simulator keeps its port.
    SimProcess first(runtime, {"--port", "6"});
    const std::string device = readyDevice(first, 6);
    SimProcess second(runtime, {"--port", "6"});
    // The second simulator never gets ready: it exits with 1, the link still points at the first
    // simulator's device, and that device still answers identify.
    EXPECT_EQ(second.wait(), 1);
    EXPECT_NE(second.errText().find("COM6 is served by another simulator"), std::string::npos)
        << second.errText();
    EXPECT_EQ(fs::read_symlink(runtime.portLink(6)), device);
    EXPECT_EQ(runCli(runtime, {"--port", "6", "identify"}).exitCode, 0);

    // A killed one leaves its link behind; the next simulator replaces it.
    first.signal(SIGKILL);
    // Waiting reaps the killed process before the link is examined. SIGKILL cannot be caught, so
    // the link stays behind.
    first.wait();
    ASSERT_TRUE(fs::is_symlink(runtime.portLink(6)));
    // The third simulator finds the link's owner gone and points the link at its own device.
    SimProcess third(runtime, {"--port", "6"});
    const std::string replaced = readyDevice(third, 6);
    EXPECT_EQ(fs::read_symlink(runtime.portLink(6)), replaced);
    const CliResult r = runCli(runtime, {"--port", "6", "identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ProgramTest, APortLinkThatNoSimulatorMadeIsLeftAlone) {
    RuntimeFolder runtime;
    fs::create_directories(runtime.path() / "orvento");
    fs::permissions(runtime.path() / "orvento", fs::perms::owner_all);
    // Neither entry was made by a simulator, one a symlink elsewhere and one a plain file, so each
    // start must fail and touch neither.
    fs::create_symlink("/dev/null", runtime.portLink(8));
    spit(runtime.portLink(9), "a file\n");
    for (const int port : {8, 9}) {
        SimProcess sim(runtime, {"--port", std::to_string(port)});
        EXPECT_EQ(sim.wait(), 1) << port;
        EXPECT_NE(sim.errText().find("already exists and was not made by a simulator"),
                  std::string::npos)
            << sim.errText();
        // A refused port leaves no lock file behind either; this is checked for each port.
        EXPECT_FALSE(fs::exists(runtime.portLink(port).string() + ".lock")) << port;
    }
    // Both foreign entries keep their original target and content.
    EXPECT_EQ(fs::read_symlink(runtime.portLink(8)), "/dev/null");
    EXPECT_EQ(slurp(runtime.portLink(9)), "a file\n");
}

TEST(ProgramTest, VersionIsPrinted) {
    RuntimeFolder runtime;
    SimProcess sim(runtime, {"--version"});
    const std::string line = sim.readLine();
    // --version prints one x.y.z line on stdout, exits 0 and writes nothing to stderr.
    EXPECT_TRUE(std::regex_match(line, std::regex("lmu-sim [0-9]+\\.[0-9]+\\.[0-9]+"))) << line;
    EXPECT_EQ(sim.wait(), 0) << sim.errText();
    EXPECT_EQ(sim.errText(), "");
}

// Option errors exit with 2, set apart from the status 1 used for runtime failures such as a busy
// port or a bad state file.
TEST(ProgramTest, BadOptionsAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* inErr;
    };
    // Only a substring of stderr is checked for each case. 33 is refused as a port, 10 as a line
    // rate, and a 65-character version is one over the 64-character limit.
    const Case cases[] = {
        {{"--faults", "drop-everything"}, "--faults: unknown fault 'drop-everything'"},
        {{"--mode", "zz"}, "--mode: 'zz' is not a hex byte"},
        {{"--port", "33"}, "--port"},
        {{"--line-rate", "10"}, "--line-rate"},
        {{"--sw-version", std::string(65, 'v')}, "at most 64 characters"},
    };
    RuntimeFolder runtime;
    for (const Case& c : cases) {
        SimProcess sim(runtime, c.args);
        EXPECT_EQ(sim.wait(), 2) << c.args[0];
        EXPECT_NE(sim.errText().find(c.inErr), std::string::npos) << sim.errText();
    }
}

TEST(ProgramTest, StateFileKeepsWrittenItemsAcrossRuns) {
    RuntimeFolder runtime;
    const fs::path file = runtime.path() / "unit.json";
    {
        // The block ends the first simulator before the second one reads the file.
        SimProcess sim(runtime, {"--port", "10", "--state", file.string()});
        readyDevice(sim, 10);
        EXPECT_TRUE(fs::exists(file));  // written at start
        // Item 07:2005 gets its value from these CLI messages and 0A:3002 from the stdin set, so
        // both routes into the unit must reach the file.
        for (const char* message : {"83 00 21 03", "84 07 05 20 05 04 01 2C 01 2C"})
            EXPECT_EQ(runCli(runtime, {"--port", "10", "send", message}).exitCode, 0);
        EXPECT_EQ(sim.command("set 0A 3002 00 2A"), "ok");
        EXPECT_EQ(sim.command("quit"), "ok bye");
        EXPECT_EQ(sim.wait(), 0);
    }
    const std::string text = slurp(file);
    // The file is written with a space after each colon, unlike the compact dump text.
    EXPECT_NE(text.find("\"07:2005\": \"01 2C 01 2C\""), std::string::npos) << text;
    EXPECT_EQ(text.find("09:3005"), std::string::npos) << "identity is not state";

    // Started without --port, so readyDevice expects the ready line with no COM suffix.
    SimProcess again(runtime, {"--state", file.string()});
    readyDevice(again, 0);
    EXPECT_EQ(again.command("get 07 2005"), "ok 01 2C 01 2C");
    EXPECT_EQ(again.command("get 0A 3002"), "ok 00 2A");
}

TEST(ProgramTest, AStateFileThatCannotBeLoadedIsReportedAndLeftAsItIs) {
    struct Case {
        const char* name;
        const char* text;
        const char* inErr;
    };
    // Each case fails at a different stage of loading: parsing, overall shape, format number, item
    // name, identity items, value type and value length.
    const Case cases[] = {
        {"not JSON", "{\"format\": 1, \"items\": {", "not valid JSON"},
        {"not a state file", "[1, 2]", "not a state file"},
        {"another format", "{\"format\": 2, \"items\": {}}", "format 2"},
        {"unknown item", "{\"format\": 1, \"items\": {\"07:9999\": \"00\"}}", "07:9999"},
        {"identity item", "{\"format\": 1, \"items\": {\"09:3005\": \"41 00\"}}",
         "not kept in a state file"},
        {"value not hex", "{\"format\": 1, \"items\": {\"07:2005\": 300}}", "not a string of hex"},
        {"value of the wrong length", "{\"format\": 1, \"items\": {\"07:2005\": \"01 2C\"}}",
         "07:2005: wrong length"},
    };
    RuntimeFolder runtime;
    const fs::path file = runtime.path() / "bad.json";
    for (const Case& c : cases) {
        spit(file, c.text);
        SimProcess sim(runtime, {"--state", file.string()});
        // A file that cannot be loaded stops the start with status 1, and the message names both
        // the file path and the reason.
        EXPECT_EQ(sim.wait(), 1) << c.name;
        const std::string err = sim.errText();
        EXPECT_NE(err.find("state file " + file.string()), std::string::npos) << err;
        EXPECT_NE(err.find(c.inErr), std::string::npos) << c.name << ": " << err;
        // Unlike a good state file, which is written at start, a bad one is left byte for byte as
        // it was.
        EXPECT_EQ(slurp(file), c.text) << c.name;
    }
}

TEST(ProgramTest, AKilledSimulatorLeavesALoadableStateFile) {
    RuntimeFolder runtime;
    const fs::path file = runtime.path() / "unit.json";
    // Killed after a few, after many, and after most of a burst of changes, each of which
    // rewrites the file: whenever the kill lands, the file must load.
    for (const int answersBeforeKill : {3, 40, 150}) {
        // The same file carries over between rounds, so each round starts from whatever the
        // previous kill left.
        SimProcess sim(runtime, {"--state", file.string()});
        readyDevice(sim, 0);
        std::string burst;
        // Each of the 200 lines sets item 07:200B to 32 bytes: 16 bytes whose last is i, then 16
        // zero bytes. For i = 39 the first group ends in 27, so byte 15 of the stored value
        // records which set was saved last.
        for (int i = 0; i < 200; ++i) {
            char value[8];
            std::snprintf(value, sizeof value, "%02X", i);
            burst += std::string("set 07 200B ") + std::string(30, '0') + value + " " +
                     std::string(32, '0') + "\n";
        }
        // The whole burst goes in at once; the answers tell how far the simulator got.
        sim.command(burst.substr(0, burst.size() - 1));
        // command() already returned the first answer, so this reads the rest. With 40, the
        // answers for sets 0 to 39 are in before the kill.
        for (int i = 1; i < answersBeforeKill; ++i)
            ASSERT_EQ(sim.readLine(), "ok") << i;
        sim.signal(SIGKILL);
        // wait() reports a process killed by a signal as 128 plus the signal number.
        EXPECT_EQ(sim.wait(), 128 + SIGKILL);

        UnitModel model;
        std::string error;
        EXPECT_EQ(StateFile(file.string()).load(model, error), StateFile::Load::Loaded) << error;
        const Bytes& list = *model.stored({0x07, 0x200B});
        EXPECT_EQ(list.size(), 32u);
        // Byte 15 holds the counter of the last set saved, so it must be at least that of the last
        // answered set, answersBeforeKill - 1.
        EXPECT_GE(list[15], answersBeforeKill - 1) << "a change that was answered is kept";
    }
}

TEST(ProgramTest, FaultsAndTraceFromTheCommandLine) {
    RuntimeFolder runtime;
    // --trace sends frame and message logs to stderr, which is read back after quit.
    SimProcess sim(runtime, {"--port", "11", "--faults", "withhold/840917#1", "--trace"});
    const std::string device = readyDevice(sim, 11);
    const std::vector<std::string> read = {"--port", "11", "--timeout", "1",  "send", "84",
                                           "09",     "17", "01",        "00", "30",   "05"};
    // The first send gets no answer and times out after one second. The error names both the port
    // number and the device behind it.
    const CliResult lost = runCli(runtime, read);
    EXPECT_EQ(lost.exitCode, 1);
    EXPECT_EQ(lost.err,
              "orvento-cli: the unit did not answer within 1 s: check the cable, that the "
              "unit is powered, and that COM11 (" +
                  device + ") is the unit's port\n");
    // The identical send then gets its answer, so the fault withheld only the first matching
    // request.
    const CliResult answered = runCli(runtime, read);
    EXPECT_EQ(answered.out, kTypeAnswer) << answered.err;
    EXPECT_EQ(sim.command("quit"), "ok bye");
    sim.wait();
    const std::string trace = sim.errText();
    // Each expected string is searched for anywhere in the trace, so other lines may come between
    // them.
    for (const char* expected :
         {"rx frame 1E 00 10 D0 00 03 04 01 60 00 6A D2", "tx message D2 00 03 4C 4D 55",
          "fault withhold/840917#1 on", "rx message 84 09 17 01 00 30 05"})
        EXPECT_NE(trace.find(expected), std::string::npos) << expected << "\n" << trace;
}

}  // namespace
}  // namespace orvento::sim
