/*
 * Runs the orvento-cli program as a separate process against a scripted unit reachable through a
 * device path, and checks its exit code, standard output and standard error. Exit code 0 marks
 * success, help and version. Exit code 1 marks a unit or port that cannot be opened or does not
 * answer. Exit code 2 marks a usage error, whether in the options, a hex message, a service
 * address or a token. Error text starts with the program name and names the path and what to
 * check.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Processes.h"
#include "ScriptedUnit.h"

namespace orvento::link {
namespace {

using sim::test::CliResult;

// Runs orvento-cli with its own runtime folder; the unit is named by --device.
CliResult runCli(const std::vector<std::string>& args) {
    // The folder lives only until the result is returned, so separate runs never share one.
    const sim::test::RuntimeFolder runtime;
    return sim::test::runCli(runtime, args);
}

TEST(CliTest, IdentifyAndSendAgainstAUnit) {
    test::ScriptedUnit unit("LMU sim 4.5");
    // Every message is answered by one message of the same type carrying four fixed bytes. The
    // send command prints the type byte and then those bytes, giving 84 09 18 00 AB.
    unit.setScript([](const FbusMessage& m) {
        FbusMessage answer;
        answer.assign(m.type, std::array<std::uint8_t, 4>{0x09, 0x18, 0x00, 0xAB});
        return std::vector<FbusMessage>{answer};
    });
    const CliResult identify = runCli({"--device", unit.device(), "identify"});
    EXPECT_EQ(identify.exitCode, 0) << identify.err;
    EXPECT_EQ(identify.out, "LMU sim 4.5\n");

    // Spaced bytes and one run of hex digits must parse to the same message, 84 09 17 01.
    for (const auto& words :
         {std::vector<std::string>{"84", "09", "17", "01"}, std::vector<std::string>{"84091701"}}) {
        std::vector<std::string> args{"--device", unit.device(), "send"};
        args.insert(args.end(), words.begin(), words.end());
        const CliResult send = runCli(args);
        EXPECT_EQ(send.exitCode, 0) << send.err;
        EXPECT_EQ(send.out, "84 09 18 00 AB\n");
    }
    // The last message the unit got came from the joined form: type 0x84 and length 3, the three
    // bytes 09 17 01 after the type.
    const auto joined = unit.messages().back();
    EXPECT_EQ(joined.type, 0x84);
    EXPECT_EQ(joined.length, 3);
}

TEST(CliTest, TraceShowsFramesWithTimeStamps) {
    test::ScriptedUnit unit;
    const CliResult r = runCli({"--trace", "--device", unit.device(), "identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Trace lines go to standard error, so standard output keeps only the identify result. The
    // write line carries the full frame bytes.
    EXPECT_NE(r.err.find("write 1E 00 10 D0 00 03 04 01 60 00 6A D2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("read "), std::string::npos) << r.err;
    // A two-digit hour at the start of the first trace line puts the colon at index 2.
    EXPECT_EQ(r.err[2], ':');  // hh:mm:ss.mmm
}

TEST(CliTest, FailuresAndUsageErrors) {
    const sim::test::RuntimeFolder files;
    // The plain file, the folder and the bad token files are made here so that the cases below can
    // name real paths.
    const auto regularFile = files.path() / "not-a-port";
    std::ofstream(regularFile) << "x";
    const auto folder = files.path() / "a-folder";
    std::filesystem::create_directory(folder);
    // Each token file breaks one rule checked below: it is empty, has more than one line, or has a
    // blank inside the token.
    const auto emptyToken = files.path() / "empty-token";
    std::ofstream(emptyToken) << "\n";
    const auto twoLineToken = files.path() / "two-lines";
    std::ofstream(twoLineToken) << "secret\nmore\n";
    const auto blankToken = files.path() / "blank-in-token";
    std::ofstream(blankToken) << "sec ret\n";

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string inErr;
        const char* inOut;
        // Every case also checks that this text is absent, so a path that fails to open is never
        // reported as busy. ABusyPortIsCalledBusy covers the busy case.
        const char* notInErr = "may be already in use";
    };
    const Case cases[] = {
        {"missing device",
         {"--device", "/nonexistent/tty", "identify"},
         1,
         "orvento-cli: /nonexistent/tty does not exist: check that the cable or adapter is plugged "
         "in",
         ""},
        {"not a serial port", {"--device", "/dev/null", "identify"}, 1, "is not a serial port", ""},
        {"a regular file",
         {"--device", regularFile.string(), "identify"},
         1,
         "orvento-cli: " + regularFile.string() + " is not a serial port",
         ""},
        {"a folder",
         {"--device", folder.string(), "identify"},
         1,
         "orvento-cli: " + folder.string() + ": ",
         ""},
        {"empty device", {"--device", "", "identify"}, 2, "--device needs the path", ""},
        {"no subcommand", {}, 2, "", ""},
        {"port out of range", {"--port", "33", "identify"}, 2, "33", ""},
        {"port and device together",
         {"--port", "1", "--device", "/dev/null", "identify"},
         2,
         "excludes",
         ""},
        {"not hex", {"--device", "/dev/null", "send", "8G"}, 2, "is not a list of hex bytes", ""},
        {"odd digits",
         {"--device", "/dev/null", "send", "840"},
         2,
         "is not a list of hex bytes",
         ""},
        {"message without object and operation",
         {"--device", "/dev/null", "send", "84 01"},
         2,
         "type byte, object and operation",
         ""},
        {"service without a port", {"--service", "127.0.0.1", "units"}, 2, "has no port", ""},
        {"service with a port out of range",
         {"--service", "127.0.0.1:65536", "units"},
         2,
         "the port must be a number from 1 to 65535",
         ""},
        {"service with a port that is no number",
         {"--service", "localhost:http", "units"},
         2,
         "the port must be a number",
         ""},
        {"service without a host", {"--service", ":47813", "units"}, 2, "is not HOST:PORT", ""},
        {"token and token file together",
         {"--token", "a", "--token-file", emptyToken.string(), "units"},
         2,
         "excludes",
         ""},
        {"missing token file",
         {"--token-file", (files.path() / "none").string(), "units"},
         2,
         "--token-file: the token file '" + (files.path() / "none").string() +
             "' cannot be read: No such file or directory",
         ""},
        {"empty token file", {"--token-file", emptyToken.string(), "units"}, 2, "is empty", ""},
        {"token file of two lines",
         {"--token-file", twoLineToken.string(), "units"},
         2,
         "holds more than one line",
         ""},
        {"token file with a blank in the token",
         {"--token-file", blankToken.string(), "units"},
         2,
         "blanks",
         ""},
        {"token file that is a folder",
         {"--token-file", folder.string(), "units"},
         2,
         "is a folder",
         ""},
        {"token with a control character", {"--token", "a\tb", "units"}, 2, "--token: ", ""},
        {"help", {"--help"}, 0, "", "--token-file FILE"},
        {"version", {"--version"}, 0, "", "orvento-cli "},
    };
    // An empty inErr or inOut demands nothing, since find of an empty string returns 0. Those
    // cases check only the exit code and the absence of the busy text.
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_EQ(r.err.find(c.notInErr), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << c.name << "\n" << r.out;
    }
}

// With --json a usage error is a JSON document too, whether CLI11 or the tool found it.
TEST(CliTest, UsageErrorsAreJsonToo) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // The third case puts --json after the subcommand and an extra argument, and still gets a JSON
    // document.
    const Case cases[] = {
        {{"--json", "--device", "", "identify"}, "--device needs the path"},
        {{"--json", "--port", "33", "identify"}, "--port"},
        {{"identify", "extra", "--json"}, "extra"},
        {{"--json", "--service", "host", "units"}, "has no port"},
        {{"--json", "--device", "/dev/null", "send", "8G"}, "is not a list of hex bytes"},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        // rfind from position 0 can only match at the start, so this checks that the output begins
        // with the failure prefix.
        EXPECT_EQ(r.out.rfind("{\"ok\":false,\"exitCode\":2,\"error\":\"", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.error), std::string::npos) << r.out;
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one document on one line: " << r.out;
    }
}

// Only a port that another program holds is called busy.
TEST(CliTest, ABusyPortIsCalledBusy) {
    test::ScriptedUnit unit;
    const int fd = ::open(unit.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The test holds an exclusive non-blocking lock on the port for the whole run. The tool
    // reports that held lock as busy, with exit code 1.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const CliResult r = runCli({"--device", unit.device(), "identify"});
    ::close(fd);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orvento-cli: " + unit.device() +
                         " is in use by another program: close it and try again\n");
}

// A unit that does not answer: how long the tool waited and what to check, not the link's code.
TEST(CliTest, AnUnansweredUnitIsReportedWithWhatToCheck) {
    struct Case {
        const char* name;
        bool acknowledge;
        std::vector<std::string> command;
        const char* waited;
    };
    const Case cases[] = {
        {"no answer to a message", true, {"--timeout", "1", "send", "84", "01", "02"}, "1 s"},
        {"the default wait", true, {"send", "84", "01", "02"}, "2 s"},
        {"no acknowledgement when opening", false, {"identify"}, "1 s"},
    };
    for (const auto& c : cases) {
        test::ScriptedUnit unit;
        // Without acknowledgement, identify fails while opening and reports 1 s even though no
        // --timeout is given. An unanswered send waits the 2 s default unless --timeout shortens
        // it.
        unit.setAcknowledge(c.acknowledge);
        std::vector<std::string> args{"--device", unit.device()};
        args.insert(args.end(), c.command.begin(), c.command.end());
        const CliResult r = runCli(args);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.err, std::string("orvento-cli: the unit did not answer within ") + c.waited +
                             ": check the cable, that the unit is powered, and that " +
                             unit.device() + " is the unit's port\n")
            << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

}  // namespace
}  // namespace orvento::link
