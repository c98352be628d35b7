// The service and its gRPC clients in one process, on an ephemeral loopback port.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PseudoTerminal.h"
#include "ServiceRig.h"
#include "remote/HaldeConnection.h"
#include "remote/HaldeFactories.h"

namespace orvento::halde::test {
namespace {

using namespace std::chrono_literals;
using link::serviceError;
using Clock = std::chrono::steady_clock;

// Each test gets two simulated units: "lab-1", which answers normally, and "quiet", whose fault
// plan holds back one of its answers. Both have the one-second reply timeout that simulatedUnit
// sets.
class HaldeServiceTest : public ::testing::Test {
protected:
    // A fatal failure here stops gtest from running the test body, so no test runs against a
    // server that did not start.
    void SetUp() override {
        ASSERT_TRUE(rig.start({simulatedUnit("lab-1", "lab/1"),
                               simulatedUnit("quiet", "lab/quiet", "withhold/840917")}));
    }

    // The bytes the simulated unit keeps for an item, in hex.
    std::string stored(std::string_view unit, std::uint8_t object, std::uint16_t item) {
        // Reads the simulated unit's own model through inspect, past the gRPC layer, so a test can
        // see that a confirmed write really landed. It returns "none" when the unit keeps nothing
        // for that object and item.
        return rig.server.service()->unitByName(unit)->simulated()->inspect(
            [&](sim::UnitHost& host) {
                const sim::Bytes* bytes = host.model().stored({object, item});
                return bytes == nullptr ? std::string("none") : core::toHex(*bytes);
            });
    }

    // Destroyed after each test; its destructor stops the server.
    ServiceRig rig;
};

TEST_F(HaldeServiceTest, BrowserListsResolvesAndLetsTheUserChoose) {
    auto browser = rig.browser();
    std::vector<link::HaldeUnit> units;
    ASSERT_EQ(browser->ListUnits(units), link::S_OK);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].name, "lab-1");
    EXPECT_EQ(units[0].address, "lab/1");
    EXPECT_EQ(units[0].description, "simulated lab-1");
    EXPECT_EQ(units[1].address, "lab/quiet");

    std::string address;
    EXPECT_EQ(browser->Resolve("lab-1", address), link::S_OK);
    EXPECT_EQ(address, "lab/1");
    // Resolve strips the spaces and tabs around a name before looking it up.
    EXPECT_EQ(browser->Resolve("  quiet\t", address), link::S_OK);
    EXPECT_EQ(address, "lab/quiet");
    // Names and addresses are looked up separately, so passing an address to Resolve finds
    // nothing.
    EXPECT_EQ(browser->Resolve("lab/1", address), serviceError(link::kServiceUnknownTarget))
        << "an address is not a name";
    // On failure Resolve clears the address it was given, which still held "lab/1" from the call
    // before.
    EXPECT_EQ(address, "");
    EXPECT_NE(browser->lastFailure().reason.find("lab/1"), std::string::npos);

    // Browse: the chooser sees the list; its choice, no choice, a choice out of range.
    struct Case {
        const char* name;
        bool choose;
        std::size_t index;
        link::HResult result;
        const char* address;
    };
    // Index 2 is one past the end of the two-unit list, so the chooser's choice is refused with
    // E_FAIL rather than cancelled.
    const Case cases[] = {
        {"second unit", true, 1, link::S_OK, "lab/quiet"},
        {"cancelled", false, 0, remote::kBrowseCancelled, ""},
        {"out of range", true, 2, link::E_FAIL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t offered = 0;
        auto choosing =
            rig.browser([&](const std::vector<link::HaldeUnit>& list, std::size_t& chosen) {
                offered = list.size();
                chosen = c.index;
                return c.choose;
            });
        // The outputs start with values that are not empty so the checks show what Browse writes
        // into them, including the empty strings on failure.
        std::uint32_t value = 7;
        std::string description = "old";
        std::string chosenAddress = "old";
        EXPECT_EQ(choosing->Browse(value, description, chosenAddress), c.result);
        EXPECT_EQ(offered, 2u);
        EXPECT_EQ(chosenAddress, c.address);
        // `*c.address` is true only for a non-empty expected address, so only the successful case
        // expects the chosen unit's description.
        EXPECT_EQ(description, *c.address ? "simulated quiet" : "");
    }
    std::uint32_t value = 0;
    std::string description;
    // The plain browser was made with an empty chooser, so Browse has nobody to ask and fails.
    EXPECT_EQ(browser->Browse(value, description, address), link::E_FAIL) << "no chooser";
}

TEST_F(HaldeServiceTest, OpensRequestsAndClosesInTheDriversLayout) {
    auto link = rig.link();
    // Open trims the spaces around its target, as Resolve does.
    ASSERT_EQ(link->Open(" lab/1 "), link::S_OK);
    EXPECT_EQ(link->identification(), "LMU-SIM lab-1");
    // logged counts the lines that contain the text, so exactly one open was reported.
    EXPECT_EQ(rig.logged("opened lab-1 (lab/1)"), 1u);

    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 05");  // mode query: measuring
    EXPECT_EQ(ServiceRig::exchange(*link, "53 53 30 02 02 00 63"), "54 F0 05")
        << "a measuring unit refuses writes";
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 03"), "54 04 00 01");  // enter commissioning
    // Q1 address: written on object 0x0A, where the unit keeps it, then read back.
    EXPECT_EQ(ServiceRig::exchange(*link, "53 01 00 01"), "54 02 00 01 00");  // begin update
    // Between begin and end update, in commissioning mode, the same write that was refused above
    // is now confirmed.
    EXPECT_EQ(ServiceRig::exchange(*link, "53 53 30 02 02 00 63"), "54 56 30 02 00");
    EXPECT_EQ(ServiceRig::exchange(*link, "53 01 00 00"), "54 02 00 00 00");  // end update
    EXPECT_EQ(stored("lab-1", 0x0A, 0x3002), "00 63");
    EXPECT_EQ(ServiceRig::exchange(*link, "53 54 01 00 30 02"), "54 57 01 00 30 02 06 00 00 63");
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 01"), "54 04 00 05");  // leave
    // A monitoring request the simulated unit does not take (a channel search with an unknown
    // subcommand) is refused by the unit, not the service: the refusal is a reply.
    EXPECT_EQ(ServiceRig::exchange(*link, "53 63 00 77"), "54 F0 14");

    // After Close, requests fail with not-open, and the service no longer counts the session.
    EXPECT_EQ(link->Close(), link::S_OK);
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"),
              "failed " + hresultText(serviceError(link::kServiceNotOpen)));
    EXPECT_EQ(rig.server.service()->sessionCount(), 0u);
    EXPECT_EQ(link->Close(), link::S_OK) << "closing twice is harmless";

    // Opened again, by name this time.
    ASSERT_EQ(link->Open("lab-1"), link::S_OK);
    // Reopening gets a fresh session on the same unit. The unit reports measuring again because
    // the test left commissioning mode before closing.
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 05");
}

TEST_F(HaldeServiceTest, AnUnknownTargetIsTheServicesReason) {
    auto link = rig.link();
    EXPECT_EQ(link->Open("lab/9"), serviceError(link::kServiceUnknownTarget));
    EXPECT_FALSE(link->isOpen());
    link::HaldeLastError error;
    ASSERT_EQ(link->GetLastError(error), link::S_OK);
    EXPECT_EQ(error.major, link::kServiceUnknownTarget);
    EXPECT_EQ(error.locationInfo, 0x01000000u);
    // The reason quotes the target, and the log line below counts as the one failed open.
    EXPECT_NE(error.reason.find("\"lab/9\""), std::string::npos) << error.reason;
    EXPECT_EQ(rig.logged("could not open \"lab/9\""), 1u);
}

TEST_F(HaldeServiceTest, AUnitThatStopsAnsweringFailsTheRequestNotTheSession) {
    auto link = rig.link();
    ASSERT_EQ(link->Open("lab/quiet"), link::S_OK);
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 05");

    // The whole refusal must take less than five seconds, well within reach of the unit's
    // one-second reply timeout.
    const auto started = Clock::now();
    EXPECT_EQ(ServiceRig::exchange(*link, "53 54 01 00 30 05"),  // its answer is withheld
              "failed " + hresultText(serviceError(link::kServiceNoAnswer)));
    EXPECT_LT(Clock::now() - started, 5s);
    link::HaldeLastError error;
    ASSERT_EQ(link->GetLastError(error), link::S_OK);
    EXPECT_EQ(error.major, link::kServiceNoAnswer);
    EXPECT_EQ(error.minor, static_cast<std::uint32_t>(link::FbusCode::NoResponse));
    EXPECT_EQ(error.locationInfo, 0x03840917u);  // a request, of 84 09 17
    EXPECT_NE(error.reason.find("quiet does not answer"), std::string::npos) << error.reason;
    EXPECT_EQ(rig.logged("(quiet) failed: Unit quiet does not answer"), 1u);

    // The session goes on, and the service kept the failure for it.
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 05");
    // A second, bare connection asks the service directly, so the kept failure is shown to come
    // from the service and not from a copy in the client.
    std::string why;
    auto connection = remote::HaldeConnection::connect(rig.endpoint, why);
    ASSERT_TRUE(connection) << why;
    // The bare connection opens no session, so only the link's session exists.
    ASSERT_EQ(rig.server.service()->sessionCount(), 1u);
    rpc::GetLastErrorRequest request;
    request.set_session(link->session());
    rpc::GetLastErrorReply reply;
    auto context = connection->context(2s);
    ASSERT_TRUE(connection->stub().GetLastError(context.get(), request, &reply).ok());
    // No failure means the GetLastError call itself worked; the kept error arrives in last.
    EXPECT_FALSE(reply.has_failure());
    ASSERT_TRUE(reply.has_last());
    EXPECT_EQ(reply.last().major(), link::kServiceNoAnswer);
    EXPECT_EQ(reply.last().location_info(), 0x03840917u);

    // Flipping the lowest bit of the last character makes a session id that differs from the real
    // one in one place.
    std::string other = link->session();
    other.back() = static_cast<char>(other.back() ^ 1);
    request.set_session(other);
    rpc::GetLastErrorReply unknown;
    context = connection->context(2s);
    ASSERT_TRUE(connection->stub().GetLastError(context.get(), request, &unknown).ok());
    // An unknown session is not a gRPC error: the call succeeds and its reply carries a not-open
    // failure.
    EXPECT_EQ(unknown.failure().major(), link::kServiceNotOpen);
}

TEST_F(HaldeServiceTest, RequestsTheServiceCannotCarryAreBadRequests) {
    auto link = rig.link();
    ASSERT_EQ(link->Open("lab/1"), link::S_OK);
    const std::string bad = "failed " + hresultText(serviceError(link::kServiceBadRequest));
    // An empty request is refused by the service, not by the unit.
    EXPECT_EQ(ServiceRig::exchange(*link, ""), bad);
    // This request starts with the byte that replies start with, not the one requests start with.
    EXPECT_EQ(ServiceRig::exchange(*link, "54 03 00"), bad);
    EXPECT_EQ(ServiceRig::exchange(*link, "53 57 01 00 30 05"), bad);
    // The service does not know item 0x7777, and GetLastError names that item.
    EXPECT_EQ(ServiceRig::exchange(*link, "53 54 01 00 77 77"), bad);
    link::HaldeLastError error;
    link->GetLastError(error);
    EXPECT_NE(error.reason.find("item 0x7777"), std::string::npos) << error.reason;
    link::ByteString reply;
    // Only channel 0 is accepted; the same request on channel 1 is a bad request.
    EXPECT_EQ(link->Request(1, core::parseHex("53 03 00").value(), reply),
              serviceError(link::kServiceBadRequest));
    // A request too long for the link.
    link::ByteString huge(2100, 0x00);
    // Only the first two bytes are set; the length alone makes the request too long.
    huge[0] = 0x53;
    huge[1] = 0x73;
    EXPECT_EQ(link->Request(0, huge, reply), serviceError(link::kServiceBadRequest));
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 05") << "the session goes on";
}

// The second session opens the same unit by name instead of by address and shares its link.
TEST_F(HaldeServiceTest, SessionsOfOneUnitShareItsLink) {
    auto first = rig.link();
    auto second = rig.link();
    ASSERT_EQ(first->Open("lab/1"), link::S_OK);
    ASSERT_EQ(second->Open("lab-1"), link::S_OK);
    EXPECT_EQ(second->identification(), "LMU-SIM lab-1");
    EXPECT_EQ(rig.server.service()->unitByName("lab-1")->sessions(), 2);
    // The first session puts the shared unit into commissioning mode and then closes while the
    // unit is still in that mode.
    EXPECT_EQ(ServiceRig::exchange(*first, "53 03 03"), "54 04 00 01");
    EXPECT_EQ(first->Close(), link::S_OK);
    // The link stays open for the session left.
    EXPECT_EQ(ServiceRig::exchange(*second, "53 03 00"), "54 04 00 01");
    second.reset();  // destruction closes the session
    EXPECT_EQ(rig.server.service()->unitByName("lab-1")->sessions(), 0);
    EXPECT_EQ(rig.server.service()->sessionCount(), 0u);
}

// Four threads each open their own link to lab-1 and read the same item ten times. A reply that is
// lost or mixed up with another thread's reply lowers the count.
TEST_F(HaldeServiceTest, ConcurrentClientsOfOneUnitTakeTurns) {
    std::vector<std::thread> clients;
    std::atomic<int> good{0};
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back([&] {
            auto link = rig.link();
            // A thread that cannot create or open its link returns quietly; that shows up only as
            // a count short of 40.
            if (!link || link->Open("lab/1") != link::S_OK) return;
            for (int n = 0; n < 10; ++n)
                if (ServiceRig::exchange(*link, "53 54 01 00 30 05") ==
                    "54 57 01 00 30 05 0A 00 56 41 5A 4F 5A 00")
                    ++good;
        });
    }
    for (auto& client : clients)
        client.join();
    // 4 threads times 10 exchanges makes 40 matching replies.
    EXPECT_EQ(good, 40);
}

// A serial unit whose line stays silent: opening it times out in the link library.
TEST(HaldeSerialUnitTest, ASilentSerialUnitCannotBeOpened) {
    // A pseudo-terminal gives a real device path on which nothing ever answers.
    sim::PseudoTerminal silent;
    std::string error;
    ASSERT_TRUE(silent.open(error)) << error;
    ServiceRig rig;
    ASSERT_TRUE(
        rig.start({serialUnit("mast", silent.device()), serialUnit("gone", "/nonexistent/ttyX")}));
    auto link = rig.link();
    const auto started = Clock::now();
    // Opening the silent line waits out the link library's timeout, bounded here by eight seconds.
    EXPECT_EQ(link->Open("serial/mast"), serviceError(link::kServiceNoAnswer));
    EXPECT_LT(Clock::now() - started, 8s);
    link::HaldeLastError failure;
    link->GetLastError(failure);
    EXPECT_NE(failure.reason.find(silent.device()), std::string::npos) << failure.reason;

    // A missing device is a link error, with the system's ENOENT as the minor code.
    EXPECT_EQ(link->Open("gone"), serviceError(link::kServiceLinkError));
    link->GetLastError(failure);
    EXPECT_EQ(failure.minor, static_cast<std::uint32_t>(ENOENT));
    EXPECT_NE(failure.reason.find("/nonexistent/ttyX"), std::string::npos) << failure.reason;
    // Each of the two failed opens writes one "could not open" line.
    EXPECT_EQ(rig.logged("could not open"), 2u);
}

// A port on loopback where nothing listens.
int unusedPort() {
    // Binding to port 0 makes the kernel pick a free loopback port. getsockname reads that port
    // back, and the socket is closed, so nothing listens on it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST(HaldeServiceAbsentTest, CreationFailsQuicklyWhenNoServiceRuns) {
    remote::HaldeEndpoint endpoint;
    endpoint.address = "127.0.0.1:" + std::to_string(unusedPort());
    const auto started = Clock::now();
    link::HResult hr = link::S_OK;
    std::string why;
    // With nothing listening, create returns null, sets E_FAIL and names the address in why, all
    // within four seconds.
    EXPECT_EQ(remote::GrpcHaldeLink::create(endpoint, hr, &why), nullptr);
    EXPECT_EQ(hr, link::E_FAIL);
    EXPECT_NE(why.find(endpoint.address), std::string::npos) << why;
    EXPECT_LT(Clock::now() - started, 4s);

    // The factories fail the same way.
    hr = link::S_OK;
    // The browser factory, given an empty chooser, fails with E_FAIL in the same way.
    EXPECT_EQ(remote::makeHaldeBrowserFactory(endpoint, {})(hr), nullptr);
    EXPECT_EQ(hr, link::E_FAIL);
    // The link factory is tried with a certificate file that does not exist, and it still fails
    // with E_FAIL.
    endpoint.rootCertificateFile = "/nonexistent/roots.pem";
    hr = link::S_OK;
    EXPECT_EQ(remote::makeHaldeLinkFactory(endpoint)(hr), nullptr);
    EXPECT_EQ(hr, link::E_FAIL);
}

TEST(HaldeServiceLostTest, AServiceThatGoesAwayFailsCallsWithoutHanging) {
    ServiceRig rig;
    ASSERT_TRUE(rig.start({simulatedUnit("lab-1", "lab/1")}));
    auto link = rig.link();
    ASSERT_EQ(link->Open("lab/1"), link::S_OK);
    // The server stops while the link still holds an open session.
    rig.server.stop();

    const auto started = Clock::now();
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"),
              "failed " + hresultText(serviceError(remote::kServiceUnreachable)));
    link::HaldeLastError error;
    ASSERT_EQ(link->GetLastError(error), link::S_OK) << "answered without the service";
    EXPECT_EQ(error.major, remote::kServiceUnreachable);
    // The reason names the service address the link could not reach.
    EXPECT_EQ(error.locationInfo, 0x03000000u);
    EXPECT_NE(error.reason.find(rig.endpoint.address), std::string::npos) << error.reason;
    // Close reports the service as unreachable, yet the link counts itself closed afterwards.
    EXPECT_EQ(link->Close(), serviceError(remote::kServiceUnreachable));
    EXPECT_FALSE(link->isOpen());
    EXPECT_EQ(link->Open("lab/1"), serviceError(remote::kServiceUnreachable));
    // All four calls together must finish within five seconds, so none of them hangs on the
    // missing service.
    EXPECT_LT(Clock::now() - started, 5s);
}

}  // namespace
}  // namespace orvento::halde::test
