// Who the service serves: a token on every call, TLS with a certificate made here.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "Processes.h"
#include "ServiceRig.h"
#include "remote/HaldeConnection.h"

namespace orvento::halde::test {
namespace {

using link::serviceError;
using namespace std::chrono_literals;

// Each wrong token differs from the configured one in another way: empty, unrelated, one character
// longer and one character shorter.
TEST(HaldeTokenTest, EveryCallNeedsTheToken) {
    ServiceRig rig;
    ASSERT_TRUE(rig.start({simulatedUnit("lab-1", "lab/1")},
                          {.listen = "127.0.0.1:0", .token = "s3cret-token"}));
    // The one result that Open, ListUnits and Resolve must all return when the token is wrong.
    const link::HResult refused = serviceError(link::kServiceUnauthenticated);

    for (const char* token : {"", "wrong", "s3cret-token2", "s3cret-toke"}) {
        SCOPED_TRACE(std::string("token \"") + token + "\"");
        // Copied on every turn, so only the token changes from the rig's working endpoint.
        remote::HaldeEndpoint endpoint = rig.endpoint;
        endpoint.token = token;
        auto link = ServiceRig::linkTo(endpoint);
        // Creating the link succeeds even with a bad token; the refusal only appears on the first
        // call.
        ASSERT_TRUE(link);
        EXPECT_EQ(link->Open("lab/1"), refused);
        link::HaldeLastError error;
        link->GetLastError(error);
        EXPECT_EQ(error.major, link::kServiceUnauthenticated);
        EXPECT_NE(error.reason.find("refused"), std::string::npos) << error.reason;

        link::HResult hr = link::E_FAIL;
        // hr starts at E_FAIL, so a create that returns a browser without touching hr still leaves
        // it at failure.
        auto browser = remote::GrpcHaldeBrowser::create(endpoint, {}, hr);
        ASSERT_TRUE(browser);
        std::vector<link::HaldeUnit> units;
        EXPECT_EQ(browser->ListUnits(units), refused);
        // A refused call must leave its output parameters untouched and empty.
        EXPECT_TRUE(units.empty());
        std::string address;
        EXPECT_EQ(browser->Resolve("lab-1", address), refused);
        EXPECT_TRUE(address.empty());
    }
    // No refused Open may leave a session behind on the service.
    EXPECT_EQ(rig.server.service()->sessionCount(), 0u);
    // Four tokens times three calls (Open, ListUnits, Resolve) gives 12, so every refused call
    // logs exactly one line.
    EXPECT_EQ(rig.logged("refused: no valid token"), 12u);

    // rig.link() uses the token the rig was started with, so the same service that refused the
    // others accepts this one.
    auto link = rig.link();  // with the right token
    ASSERT_EQ(link->Open("lab/1"), link::S_OK);
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 05");
}

// An id counts as 128 bits if it is 16 bytes long and not all zero, and the ids differ if the set
// of all eight is as large as the list of links.
TEST(HaldeSessionTest, SessionIdsAre128RandomBitsEachDifferent) {
    ServiceRig rig;
    ASSERT_TRUE(rig.start({simulatedUnit("lab-1", "lab/1")}));
    std::vector<std::unique_ptr<remote::GrpcHaldeLink>> links;
    std::set<std::string> ids;
    // The links stay in the vector until the test ends, so the eight sessions are compared while
    // all of them are held.
    for (int i = 0; i < 8; ++i) {
        links.push_back(rig.link());
        ASSERT_EQ(links.back()->Open("lab/1"), link::S_OK);
        const std::string& id = links.back()->session();
        EXPECT_EQ(id.size(), 16u);
        EXPECT_NE(id, std::string(16, '\0'));
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), links.size());
    // The log tells sessions apart without giving their ids away.
    for (const std::string& id : ids) {
        // hexOf writes two hex digits per byte with spaces between them, so dropping the spaces
        // and lowering the letters gives 32 digits for the 16 bytes.
        std::string whole;
        for (const char c : hexOf(id))
            if (c != ' ') whole += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The first 8 digits (4 bytes) must appear in the log exactly once, while the other 24
        // must never appear.
        EXPECT_EQ(rig.logged(whole.substr(0, 8)), 1u) << "its tag, when it was opened";
        EXPECT_EQ(rig.logged(whole.substr(8)), 0u);
    }
}

// Another client naming a session: on another connection, or with another token.
TEST(HaldeSessionTest, OnlyTheClientThatOpenedASessionMayUseOrCloseIt) {
    // ownConnection picks the path: true sends a request, a last-error query and a close over an
    // OwnConnection, while false sends only a Close through a HaldeConnection built from the
    // case's endpoint.
    struct Case {
        const char* name;
        bool ownConnection;
        const char* token;
        grpc::StatusCode status;  // OK: the call is answered with "not open"
    };
    const Case cases[] = {
        {"another connection, the same token", true, "t0ken", grpc::StatusCode::OK},
        {"the same connection, another token", false, "other", grpc::StatusCode::UNAUTHENTICATED},
        {"another connection, no token", true, "", grpc::StatusCode::UNAUTHENTICATED},
    };
    ServiceRig rig;
    ASSERT_TRUE(
        rig.start({simulatedUnit("lab-1", "lab/1")}, {.listen = "127.0.0.1:0", .token = "t0ken"}));
    // The owner opens with the right token, and its session id is what every case below tries to
    // use.
    auto owner = rig.link();
    ASSERT_EQ(owner->Open("lab/1"), link::S_OK);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remote::HaldeEndpoint endpoint = rig.endpoint;
        endpoint.token = c.token;
        if (c.ownConnection) {
            OwnConnection other(endpoint);
            const rpc::UnitReply reply = other.request(owner->session(), "53 03 00");
            ASSERT_EQ(other.status.error_code(), c.status) << other.status.error_message();
            // With the right token the gRPC call itself succeeds, and the refusal travels inside
            // the reply as kServiceNotOpen with no reply bytes.
            if (c.status == grpc::StatusCode::OK) {
                EXPECT_EQ(reply.failure().major(), link::kServiceNotOpen);
                EXPECT_NE(reply.failure().reason().find("not open for this client"),
                          std::string::npos)
                    << reply.failure().reason();
                EXPECT_TRUE(reply.reply().empty());
                EXPECT_EQ(other.lastError(owner->session()).failure().major(),
                          link::kServiceNotOpen);
                EXPECT_EQ(other.close(owner->session()).failure().major(), link::kServiceNotOpen);
            }
        } else {
            std::string why;
            auto connection = remote::HaldeConnection::connect(endpoint, why);
            ASSERT_TRUE(connection) << why;
            rpc::CloseRequest request;
            request.set_session(owner->session());
            rpc::CloseReply reply;
            const grpc::Status status =
                connection->stub().Close(connection->context(2s).get(), request, &reply);
            // A wrong or missing token fails at the gRPC level with UNAUTHENTICATED instead of
            // getting a reply.
            EXPECT_EQ(status.error_code(), c.status) << status.error_message();
        }
        // The owner's session is untouched.
        EXPECT_EQ(rig.server.service()->sessionCount(), 1u);
        EXPECT_EQ(ServiceRig::exchange(*owner, "53 03 00"), "54 04 00 05");
    }
    // Both lines come from the first case; the two cases with a bad token add no such line.
    EXPECT_EQ(rig.logged("not open for this client"), 2u);  // the request and the close
    EXPECT_EQ(owner->Close(), link::S_OK);
}

// Limits of 2 per client and 4 in all. Counting: first is 1, greedy's two make 3, late makes 4.
// Closing sessions[1] gives 3 and late's second open makes 4 again. Dropping greedy frees
// sessions[0] to give 3, and third makes 4.
TEST(HaldeSessionTest, AClientAtItsLimitIsRefusedAndTakesNobodyElsesSession) {
    ServiceRig rig;
    ASSERT_TRUE(rig.start({simulatedUnit("lab-1", "lab/1")},
                          {.listen = "127.0.0.1:0", .sessionsPerClient = 2, .maxSessions = 4}));
    auto first = rig.link();
    ASSERT_EQ(first->Open("lab/1"), link::S_OK);
    // Returns "opened" or else the failure reason, so a failed EXPECT_EQ prints why the open was
    // refused.
    const auto opens = [](OwnConnection& client) {
        const rpc::OpenReply reply = client.open("lab/1");
        return reply.session().empty() ? reply.failure().reason() : "opened";
    };

    OwnConnection greedy(rig.endpoint);
    std::vector<std::string> sessions;
    for (int i = 0; i < 2; ++i) {
        const rpc::OpenReply opened = greedy.open("lab/1");
        ASSERT_FALSE(opened.session().empty()) << opened.failure().reason();
        sessions.push_back(opened.session());
    }
    const rpc::OpenReply refused = greedy.open("lab/1");
    // Hitting the limit is still a successful gRPC call; the refusal is carried in the reply's
    // failure.
    ASSERT_TRUE(greedy.status.ok());
    EXPECT_TRUE(refused.session().empty());
    EXPECT_EQ(refused.failure().major(), kServiceSessionLimit);
    EXPECT_NE(refused.failure().reason().find("This client already has 2 sessions open"),
              std::string::npos)
        << refused.failure().reason();
    // The refusal at greedy's limit must not have closed the first client's session.
    EXPECT_EQ(ServiceRig::exchange(*first, "53 03 00"), "54 04 00 05") << "still open";

    // The service is full: another client is refused too, and nobody's session is taken for it.
    OwnConnection late(rig.endpoint);
    EXPECT_EQ(opens(late), "opened");
    const rpc::OpenReply full = late.open("lab/1");
    EXPECT_EQ(full.failure().major(), kServiceSessionLimit);
    EXPECT_NE(full.failure().reason().find("The service already has 4 sessions open"),
              std::string::npos)
        << full.failure().reason();
    EXPECT_EQ(ServiceRig::exchange(*first, "53 03 00"), "54 04 00 05");
    // The service being full does not take greedy's first session away either.
    EXPECT_EQ(hexOf(greedy.request(sessions[0], "53 03 00").reply()), "54 04 00 05");

    // A session closed gives its place back; so does a client that goes away.
    EXPECT_FALSE(greedy.close(sessions[1]).has_failure());
    EXPECT_EQ(opens(late), "opened");
    greedy.drop();
    OwnConnection third(rig.endpoint);
    // Retried with eventually, since the place freed by the dropped connection may not be free at
    // the moment drop returns.
    EXPECT_TRUE(eventually([&] { return opens(third) == "opened"; }));
    EXPECT_EQ(rig.logged("closed: its client's connection is gone"), 1u);
    // first, late's two sessions and third make the 4.
    EXPECT_EQ(rig.server.service()->sessionCount(), 4u);
    EXPECT_EQ(ServiceRig::exchange(*first, "53 03 00"), "54 04 00 05");
}

// Makes a self-signed certificate and key in a per-test folder for the TLS tests, and skips them
// when openssl cannot be found.
class HaldeTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // command -v exits nonzero when openssl is not on PATH, which makes system return nonzero.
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
    // The client trusts the service's own self-signed certificate as its root.
    endpoint.rootCertificateFile = certificate.string();
    auto link = ServiceRig::linkTo(endpoint);
    ASSERT_TRUE(link);
    ASSERT_EQ(link->Open("lab/1"), link::S_OK);
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 05");

    // A client without TLS never gets a connection.
    remote::HaldeEndpoint plain = rig.endpoint;
    // A short timeout, so the failed handshake does not hold up the test.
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
    // plain now asks for TLS but trusts the wrong root; hr is not checked again here.
    plain.rootCertificateFile = other.string();
    EXPECT_EQ(remote::GrpcHaldeLink::create(plain, hr), nullptr);
}

TEST_F(HaldeTlsTest, UnreadableKeyOrCertificateStopsTheStart) {
    // The certificate from SetUp exists, so the only cause for failure is the missing key file,
    // which the error must name.
    HaldeServer server;
    std::string error;
    EXPECT_FALSE(server.start({.listen = "127.0.0.1:0",
                               .tlsCertificateFile = certificate.string(),
                               .tlsKeyFile = (folder.path() / "missing.key").string()},
                              {simulatedUnit("lab-1", "lab/1")}, {}, error));
    EXPECT_NE(error.find("missing.key"), std::string::npos) << error;
}

// A token with a line end (copied from a file with its newline) would abort the call machinery:
// the client refuses it before any call, saying why.
TEST(HaldeClientTokenTest, ATokenThatCannotTravelIsRefusedBeforeAnyCall) {
    // Each token holds a character outside visible ASCII: a newline, a space and a tab.
    for (const char* token : {"s3cret\n", "two words", "tab\there"}) {
        SCOPED_TRACE(token);
        remote::HaldeEndpoint endpoint;
        // Nothing has to listen on port 1; the expected message comes from the token check inside
        // connect.
        endpoint.address = "127.0.0.1:1";
        endpoint.token = token;
        std::string why;
        EXPECT_EQ(remote::HaldeConnection::connect(endpoint, why), nullptr);
        EXPECT_NE(why.find("the token for the Halde service cannot be used"), std::string::npos)
            << why;
    }
}

}  // namespace
}  // namespace orvento::halde::test
