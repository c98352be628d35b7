// Who the service serves: a token on every call, TLS with a certificate made here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Processes.h"
#include "ServiceRig.h"

namespace orvento::halde::test {
namespace {

using link::serviceError;

TEST(HaldeTokenTest, EveryCallNeedsTheToken) {
    ServiceRig rig;
    ASSERT_TRUE(rig.start({simulatedUnit("lab-1", "lab/1")},
                          {.listen = "127.0.0.1:0", .token = "s3cret-token"}));
    const link::HResult refused = serviceError(link::kServiceUnauthenticated);

    for (const char* token : {"", "wrong", "s3cret-token2", "s3cret-toke"}) {
        SCOPED_TRACE(std::string("token \"") + token + "\"");
        remote::HaldeEndpoint endpoint = rig.endpoint;
        endpoint.token = token;
        auto link = ServiceRig::linkTo(endpoint);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->Open("lab/1"), refused);
        link::HaldeLastError error;
        link->GetLastError(error);
        EXPECT_EQ(error.major, link::kServiceUnauthenticated);
        EXPECT_NE(error.reason.find("refused"), std::string::npos) << error.reason;

        link::HResult hr = link::E_FAIL;
        auto browser = remote::GrpcHaldeBrowser::create(endpoint, {}, hr);
        ASSERT_TRUE(browser);
        std::vector<link::HaldeUnit> units;
        EXPECT_EQ(browser->ListUnits(units), refused);
        EXPECT_TRUE(units.empty());
        std::string address;
        EXPECT_EQ(browser->Resolve("lab-1", address), refused);
        EXPECT_TRUE(address.empty());
    }
    EXPECT_EQ(rig.server.service()->sessionCount(), 0u);
    EXPECT_EQ(rig.logged("refused: no valid token"), 12u);

    auto link = rig.link();  // with the right token
    ASSERT_EQ(link->Open("lab/1"), link::S_OK);
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 05");
}

class HaldeTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v openssl >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "openssl is not installed";
        certificate = folder.path() / "service.pem";
        key = folder.path() / "service.key";
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
            " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
            key.string() + " -out " + certificate.string() + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    sim::test::RuntimeFolder folder;
    std::filesystem::path certificate;
    std::filesystem::path key;
};

TEST_F(HaldeTlsTest, ClientsReachTheServiceOverTlsOnly) {
    ServiceRig rig;
    ASSERT_TRUE(
        rig.start({simulatedUnit("lab-1", "lab/1")}, {.listen = "127.0.0.1:0",
                                                      .token = "t0ken",
                                                      .tlsCertificateFile = certificate.string(),
                                                      .tlsKeyFile = key.string()}));
    remote::HaldeEndpoint endpoint = rig.endpoint;
    endpoint.rootCertificateFile = certificate.string();
    auto link = ServiceRig::linkTo(endpoint);
    ASSERT_TRUE(link);
    ASSERT_EQ(link->Open("lab/1"), link::S_OK);
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 05");

    // A client without TLS never gets a connection.
    remote::HaldeEndpoint plain = rig.endpoint;
    plain.connectTimeout = std::chrono::milliseconds(500);
    link::HResult hr = link::S_OK;
    EXPECT_EQ(remote::GrpcHaldeLink::create(plain, hr), nullptr);
    EXPECT_EQ(hr, link::E_FAIL);

    // Nor does one that trusts another certificate.
    const auto other = folder.path() / "other.pem";
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
        " -addext subjectAltName=IP:127.0.0.1 -keyout " +
        (folder.path() / "other.key").string() + " -out " + other.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    plain.rootCertificateFile = other.string();
    EXPECT_EQ(remote::GrpcHaldeLink::create(plain, hr), nullptr);
}

TEST_F(HaldeTlsTest, UnreadableKeyOrCertificateStopsTheStart) {
    HaldeServer server;
    std::string error;
    EXPECT_FALSE(server.start({.listen = "127.0.0.1:0",
                               .tlsCertificateFile = certificate.string(),
                               .tlsKeyFile = (folder.path() / "missing.key").string()},
                              {simulatedUnit("lab-1", "lab/1")}, {}, error));
    EXPECT_NE(error.find("missing.key"), std::string::npos) << error;
}

}  // namespace
}  // namespace orvento::halde::test
