// haldesvc as a program: start-up with the sample units file, refusals, clean stop on signals.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "Processes.h"
#include "ServiceProcess.h"
#include "ServiceRig.h"

namespace orvento::halde::test {
namespace {

class HaldesvcProgramTest : public ::testing::Test {
protected:
    std::filesystem::path errFile() const { return folder.path() / "haldesvc.err"; }

    sim::test::RuntimeFolder folder;
};

TEST_F(HaldesvcProgramTest, ServesTheSampleUnitsAndStopsOnSignals) {
    for (const int stop : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stop);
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
        ASSERT_EQ(units.size(), 2u);
        auto link = ServiceRig::linkTo(endpoint);
        ASSERT_TRUE(link);
        ASSERT_EQ(link->Open(units[1].address), link::S_OK);
        EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 02");  // lab-2: idle
        EXPECT_EQ(link->Open("lab/none"), link::serviceError(link::kServiceUnknownTarget));

        service.signal(stop);
        EXPECT_EQ(service.wait(), 0);
        const std::string err = service.errText();
        EXPECT_NE(err.find("opened lab-2 (lab/2)"), std::string::npos) << err;
        EXPECT_NE(err.find("could not open \"lab/none\""), std::string::npos) << err;
        EXPECT_NE(err.find("stopping"), std::string::npos) << err;
    }
}

TEST_F(HaldesvcProgramTest, RefusesBeforeListening) {
    const auto badUnits = folder.path() / "bad.json";
    std::ofstream(badUnits) << R"({"units": [{"name": "a", "backend": "modem"}]})";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {"network address without TLS",
         {"--listen", "0.0.0.0:0", "--units", SAMPLE_UNITS_FILE},
         "give --tls-cert, --tls-key and --token"},
        {"network address with a token only",
         {"--listen", "[::]:0", "--units", SAMPLE_UNITS_FILE, "--token", "x"},
         "give --tls-cert"},
        {"bad units file", {"--units", badUnits.string()}, "unit 1 (a): backend must be"},
        {"missing units file", {"--units", "/nonexistent.json"}, "cannot read /nonexistent.json"},
        {"no units file", {"--listen", "127.0.0.1:0"}, "--units is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceProcess service(c.args, errFile());
        EXPECT_EQ(service.readLine(), "") << "nothing listens";
        EXPECT_NE(service.wait(), 0);
        EXPECT_NE(service.errText().find(c.error), std::string::npos) << service.errText();
    }
}

TEST_F(HaldesvcProgramTest, HelpNamesTheOptions) {
    ServiceProcess service({"--help"}, errFile());
    const std::string text = service.readRest();
    EXPECT_EQ(service.wait(), 0);
    for (const char* option : {"--listen", "--units", "--token", "--tls-cert", "--tls-key",
                               "--insecure", "127.0.0.1:47813"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace orvento::halde::test
