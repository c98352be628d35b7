#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Processes.h"
#include "ScriptedUnit.h"

namespace orvento::link {
namespace {

using sim::test::CliResult;

// Runs orvento-cli with its own runtime folder; the unit is named by --device.
CliResult runCli(const std::vector<std::string>& args) {
    const sim::test::RuntimeFolder runtime;
    return sim::test::runCli(runtime, args);
}

TEST(CliTest, IdentifyAndSendAgainstAUnit) {
    test::ScriptedUnit unit("LMU sim 4.5");
    unit.setScript([](const FbusMessage& m) {
        FbusMessage answer;
        answer.assign(m.type, std::array<std::uint8_t, 4>{0x09, 0x18, 0x00, 0xAB});
        return std::vector<FbusMessage>{answer};
    });
    const CliResult identify = runCli({"--device", unit.device(), "identify"});
    EXPECT_EQ(identify.exitCode, 0) << identify.err;
    EXPECT_EQ(identify.out, "LMU sim 4.5\n");

    for (const auto& words :
         {std::vector<std::string>{"84", "09", "17", "01"}, std::vector<std::string>{"84091701"}}) {
        std::vector<std::string> args{"--device", unit.device(), "send"};
        args.insert(args.end(), words.begin(), words.end());
        const CliResult send = runCli(args);
        EXPECT_EQ(send.exitCode, 0) << send.err;
        EXPECT_EQ(send.out, "84 09 18 00 AB\n");
    }
    const auto joined = unit.messages().back();
    EXPECT_EQ(joined.type, 0x84);
    EXPECT_EQ(joined.length, 3);
}

TEST(CliTest, TraceShowsFramesWithTimeStamps) {
    test::ScriptedUnit unit;
    const CliResult r = runCli({"--trace", "--device", unit.device(), "identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("write 1E 00 10 D0 00 03 04 01 60 00 6A D2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("read "), std::string::npos) << r.err;
    EXPECT_EQ(r.err[2], ':');  // hh:mm:ss.mmm
}

TEST(CliTest, FailuresAndUsageErrors) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* inErr;
        const char* inOut;
    };
    const Case cases[] = {
        {"missing device",
         {"--device", "/nonexistent/tty", "identify"},
         1,
         "Can not open port /nonexistent/tty - may be already in use\norvento-cli: "
         "/nonexistent/tty "
         "does not exist",
         ""},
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
        {"not a serial port", {"--device", "/dev/null", "identify"}, 1, "is not a serial port", ""},
        {"help", {"--help"}, 0, "", "--device PATH"},
        {"version", {"--version"}, 0, "", "orvento-cli "},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << c.name << "\n" << r.out;
    }
}

TEST(CliTest, UnansweredSendFailsWithTheLinkText) {
    test::ScriptedUnit unit;
    const CliResult r =
        runCli({"--device", unit.device(), "--timeout", "1", "send", "84", "01", "02"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orvento-cli: Communication error: No response from phone\n");
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace orvento::link
