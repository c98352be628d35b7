// haldesvc as a program: start-up with the sample units file, refusals, clean stop on signals.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "Processes.h"
#include "ServiceProcess.h"
#include "ServiceRig.h"

namespace orvento::halde::test {
namespace {

// Each test gets its own RuntimeFolder, and the service's stderr is written to haldesvc.err inside
// it.
class HaldesvcProgramTest : public ::testing::Test {
protected:
    std::filesystem::path errFile() const { return folder.path() / "haldesvc.err"; }

    sim::test::RuntimeFolder folder;
};

TEST_F(HaldesvcProgramTest, ServesTheSampleUnitsAndStopsOnSignals) {
    // Each stop signal gets a fresh service process, so both SIGTERM and SIGINT are shown to end
    // it with exit code 0.
    for (const int stop : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stop);
        // Port 0 lets the system pick a free port. waitUntilListening reports the address actually
        // bound, or an empty string if the service never listened.
        ServiceProcess service({"--listen", "127.0.0.1:0", "--units", SAMPLE_UNITS_FILE},
                               errFile());
        const std::string address = service.waitUntilListening();
        ASSERT_FALSE(address.empty()) << service.errText();
        EXPECT_EQ(address.rfind("127.0.0.1:", 0), 0u);
        EXPECT_NE(service.readLine().find("unit lab-1 at lab/1: simulated on /dev/"),
                  std::string::npos);

        remote::HaldeEndpoint endpoint;
        endpoint.address = address;
        link::HResult hr = link::E_FAIL;
        auto browser = remote::GrpcHaldeBrowser::create(endpoint, {}, hr);
        ASSERT_TRUE(browser);
        std::vector<link::HaldeUnit> units;
        ASSERT_EQ(browser->ListUnits(units), link::S_OK);
        // The sample units file has two units. units[1] is lab-2, whose mode query answers 02,
        // while lab-1 answers 05 in the same-address test below.
        ASSERT_EQ(units.size(), 2u);
        auto link = ServiceRig::linkTo(endpoint);
        ASSERT_TRUE(link);
        ASSERT_EQ(link->Open(units[1].address), link::S_OK);
        EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 02");  // lab-2: idle
        EXPECT_EQ(link->Open("lab/none"), link::serviceError(link::kServiceUnknownTarget));

        // Stopping must not lose the log: the open, the refused open and the stop all appear in
        // stderr.
        service.signal(stop);
        EXPECT_EQ(service.wait(), 0);
        const std::string err = service.errText();
        EXPECT_NE(err.find("opened lab-2 (lab/2)"), std::string::npos) << err;
        EXPECT_NE(err.find("could not open \"lab/none\""), std::string::npos) << err;
        EXPECT_NE(err.find("stopping"), std::string::npos) << err;
    }
}

// Argument mistakes exit with 2 (usage) and file problems with 1 (failed). In every case the
// process must exit before printing a listening line.
TEST_F(HaldesvcProgramTest, RefusesBeforeListeningWithTheExitCodeOfTheMistake) {
    const auto badUnits = folder.path() / "bad.json";
    std::ofstream(badUnits) << R"({"units": [{"name": "a", "backend": "modem"}]})";
    const auto emptyTokenFile = folder.path() / "empty-token";
    std::ofstream(emptyTokenFile) << "\n";
    const auto tokenFile = folder.path() / "token";
    std::ofstream(tokenFile) << "s3cret-token\n";
    const std::string units = SAMPLE_UNITS_FILE;
    constexpr int failed = 1;
    constexpr int usage = 2;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* error;
    };
    // A non-loopback listen address needs --tls-cert, --tls-key and --token. "47813" has no host,
    // and 70000 is above the largest port, 65535. An empty --token counts as a usage error, but an
    // empty --token-file name is a failed read.
    const Case cases[] = {
        {"network address without TLS",
         {"--listen", "0.0.0.0:0", "--units", units},
         usage,
         "give --tls-cert, --tls-key and --token"},
        {"network address with a token only",
         {"--listen", "[::]:0", "--units", units, "--token", "x"},
         usage,
         "give --tls-cert"},
        {"bad listen address", {"--listen", "47813", "--units", units}, usage, "HOST:PORT"},
        {"port out of range", {"--listen", "127.0.0.1:70000", "--units", units}, usage, "port"},
        {"listen without its value", {"--units", units, "--listen"}, usage, "--listen"},
        {"unknown option", {"--units", units, "--colour"}, usage, "--colour"},
        {"stray argument", {"--units", units, "lab-1"}, usage, "lab-1"},
        {"no units file", {"--listen", "127.0.0.1:0"}, usage, "--units is required"},
        {"certificate without key", {"--units", units, "--tls-cert", units}, usage, "go together"},
        {"empty token", {"--units", units, "--token", ""}, usage, "--token needs a value"},
        {"token with a space", {"--units", units, "--token", "a b"}, usage, "visible ASCII"},
        {"token and token file",
         {"--units", units, "--token", "x", "--token-file", tokenFile.string()},
         usage,
         "excludes"},
        {"bad units file", {"--units", badUnits.string()}, failed, "unit 1 (a): backend must be"},
        {"missing units file",
         {"--units", "/nonexistent.json"},
         failed,
         "cannot read /nonexistent.json"},
        {"missing token file",
         {"--units", units, "--token-file", "/nonexistent-token"},
         failed,
         "the token file '/nonexistent-token' cannot be read: No such file"},
        {"empty token file",
         {"--units", units, "--token-file", emptyTokenFile.string()},
         failed,
         "is empty"},
        {"token file named empty",
         {"--units", units, "--token-file", ""},
         failed,
         "cannot be read"},
        {"unreadable certificate",
         {"--units", units, "--tls-cert", "/nonexistent.pem", "--tls-key", "/nonexistent.pem"},
         failed,
         "cannot read /nonexistent.pem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceProcess service(c.args, errFile());
        // An empty first stdout line means the process ended without ever announcing a listening
        // address.
        EXPECT_EQ(service.readLine(), "") << "nothing listens";
        EXPECT_EQ(service.wait(), c.exitCode);
        EXPECT_NE(service.errText().find(c.error), std::string::npos) << service.errText();
    }
}

// --help prints to stdout and exits 0. The text must name every option, the default address and
// each exit code.
TEST_F(HaldesvcProgramTest, HelpNamesTheOptionsAndTheExitCodes) {
    ServiceProcess service({"--help"}, errFile());
    const std::string text = service.readRest();
    EXPECT_EQ(service.wait(), 0);
    for (const char* option :
         {"--listen", "--units", "--token", "--token-file", "--tls-cert", "--tls-key", "--insecure",
          "--version", "127.0.0.1:47813", "Exit codes: 0", "1 could not start", "2 usage error"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

TEST_F(HaldesvcProgramTest, VersionIsTheProjectsVersion) {
    ServiceProcess service({"--version"}, errFile());
    // The whole output must be exactly "haldesvc ", then the build's ORVENTO_VERSION, then a
    // newline, with nothing else.
    EXPECT_EQ(service.readRest(), std::string("haldesvc ") + ORVENTO_VERSION + "\n");
    EXPECT_EQ(service.wait(), 0);
}

TEST_F(HaldesvcProgramTest, TheTokenFromAFileIsRequiredOfClients) {
    const auto tokenFile = folder.path() / "token";
    // The file ends in a newline, yet the token accepted below is "s3cret-token", so the trailing
    // newline is not part of the token.
    std::ofstream(tokenFile) << "s3cret-token\n";
    ServiceProcess service({"--listen", "127.0.0.1:0", "--units", SAMPLE_UNITS_FILE, "--token-file",
                            tokenFile.string()},
                           errFile());
    const std::string line = service.readLine();
    ASSERT_NE(line.find(", token required"), std::string::npos) << line << service.errText();
    remote::HaldeEndpoint endpoint;
    endpoint.address = line.substr(line.find("127.0.0.1:"));
    endpoint.address = endpoint.address.substr(0, endpoint.address.find(','));

    // An empty token, one that is a character short and one with a character added are all refused
    // at Open. So a prefix or an extension of the right token is not enough.
    for (const char* token : {"", "s3cret-toke", "s3cret-token2"}) {
        SCOPED_TRACE(token);
        endpoint.token = token;
        auto link = ServiceRig::linkTo(endpoint);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->Open("lab/2"), link::serviceError(link::kServiceUnauthenticated));
    }
    endpoint.token = "s3cret-token";
    auto link = ServiceRig::linkTo(endpoint);
    ASSERT_TRUE(link);
    ASSERT_EQ(link->Open("lab/2"), link::S_OK);
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 02");
    service.signal(SIGTERM);
    EXPECT_EQ(service.wait(), 0);
}

TEST_F(HaldesvcProgramTest, ASecondServiceOnTheSameAddressIsRefused) {
    ServiceProcess first({"--listen", "127.0.0.1:0", "--units", SAMPLE_UNITS_FILE}, errFile());
    const std::string address = first.waitUntilListening();
    ASSERT_FALSE(address.empty()) << first.errText();
    remote::HaldeEndpoint endpoint;
    endpoint.address = address;
    auto held = ServiceRig::linkTo(endpoint);
    ASSERT_TRUE(held);
    // An open session on the first service is held while the second service tries to bind the same
    // address.
    ASSERT_EQ(held->Open("lab/2"), link::S_OK);

    ServiceProcess second({"--listen", address, "--units", SAMPLE_UNITS_FILE},
                          folder.path() / "second.err");
    // The second service must fail before listening, with exit code 1 and a hint to stop the first
    // or pick another address.
    EXPECT_EQ(second.readLine(), "") << "the second service listens too";
    EXPECT_EQ(second.wait(), 1);
    const std::string err = second.errText();
    EXPECT_NE(err.find("cannot listen on " + address + ": address in use"), std::string::npos)
        << err;
    EXPECT_NE(err.find("stop it, or choose another --listen address"), std::string::npos) << err;

    // The first serves on: the session it had, and every new connection.
    EXPECT_EQ(ServiceRig::exchange(*held, "53 03 00"), "54 04 00 02");
    for (int i = 0; i < 4; ++i) {
        auto link = ServiceRig::linkTo(endpoint);
        ASSERT_TRUE(link);
        ASSERT_EQ(link->Open("lab/1"), link::S_OK);
        EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 05");
    }
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(), 0);
    // The first service's own log must not mention the second service's address clash.
    EXPECT_EQ(first.errText().find("address in use"), std::string::npos);
}

}  // namespace
}  // namespace orvento::halde::test
