// The remote link and driver against a gRPC service in this process that stops answering:
// stopping cancels the call in flight, and the service sees it cancelled.

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "LinkTestWindows.h"
#include "ServiceRig.h"
#include "core/Hex.h"
#include "core/TestLoop.h"
#include "link/CommHandler.h"
#include "link/HaldeDriver.h"
#include "link/MessageRecord.h"
#include "remote/HaldeFactories.h"

namespace orvento::halde::test {
namespace {

using namespace std::chrono_literals;
using link::serviceError;
using Clock = std::chrono::steady_clock;

// Longer than any test waits for a call to end; a stalled call gives up after it.
constexpr auto kNeverAnswered = 5s;
// Cancel and Disconnect return within this whatever the service does.
constexpr auto kPromptReturn = 500ms;
const std::string kSession(16, '\x07');  // the session the server hands out

// A Halde service whose unit answers at once: the mode query with its mode, entering (53 03 03)
// sets mode 01, leaving (53 03 01) mode 05, anything else is echoed with "T". Open when told, and
// the requests with the bytes told, stall instead until the client cancels them. Keeps a log of
// the calls and of the stalled calls it saw cancelled.
class StallingService final : public rpc::Halde::Service {
public:
    std::atomic<bool> stallOpen{false};
    std::atomic<std::uint8_t> mode{0x14};

    void stallOn(std::string requestHex) {
        std::lock_guard lock(m_mutex);
        m_stalling = std::move(requestHex);
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> cancelled() const {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }
    bool waitForCall(const std::string& call) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] {
            return std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end();
        });
    }
    // The service learns of a cancel a little after the client: waits for it.
    bool waitForCancelled(const std::string& call) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 2s, [&] {
            return std::find(m_cancelled.begin(), m_cancelled.end(), call) != m_cancelled.end();
        });
    }

    grpc::Status Open(grpc::ServerContext* context, const rpc::OpenRequest* request,
                      rpc::OpenReply* reply) override {
        const std::string call = "Open " + request->target();
        note(m_calls, call);
        if (stallOpen) return stall(*context, call);
        reply->set_session(kSession);
        reply->set_identification("stalling unit");
        return grpc::Status::OK;
    }
    grpc::Status Close(grpc::ServerContext*, const rpc::CloseRequest*, rpc::CloseReply*) override {
        note(m_calls, "Close");
        return grpc::Status::OK;
    }
    grpc::Status Request(grpc::ServerContext* context, const rpc::UnitRequest* request,
                         rpc::UnitReply* reply) override {
        const std::string& bytes = request->request();
        const link::ByteString in(bytes.begin(), bytes.end());
        const std::string call = "Request " + core::toHex(in);
        note(m_calls, call);
        bool stalls = false;
        {
            std::lock_guard lock(m_mutex);
            stalls = call == "Request " + m_stalling;
        }
        if (stalls) return stall(*context, call);
        link::ByteString out = in;
        if (in.size() == 3 && in[0] == 0x53 && in[1] == 0x03) {
            if (in[2] == 0x03) mode = 0x01;
            if (in[2] == 0x01) mode = 0x05;
            out = {0x54, 0x04, 0x00, mode};
        } else if (!out.empty()) {
            out[0] = 0x54;
        }
        reply->set_reply(std::string(out.begin(), out.end()));
        return grpc::Status::OK;
    }

private:
    // Answers nothing until the client cancels the call, or kNeverAnswered passes.
    grpc::Status stall(grpc::ServerContext& context, const std::string& call) {
        for (const auto until = Clock::now() + kNeverAnswered; Clock::now() < until;) {
            if (context.IsCancelled()) {
                note(m_cancelled, call);
                return grpc::Status::CANCELLED;
            }
            std::this_thread::sleep_for(5ms);
        }
        return {grpc::StatusCode::UNAVAILABLE, "the unit never answered"};
    }
    void note(std::vector<std::string>& log, std::string entry) {
        {
            std::lock_guard lock(m_mutex);
            log.push_back(std::move(entry));
        }
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_stalling;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_cancelled;
};

// The stalling service on an ephemeral loopback port.
class StallingServer {
public:
    StallingServer() {
        grpc::ServerBuilder builder;
        int port = 0;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        m_server = builder.BuildAndStart();
        endpoint.address = "127.0.0.1:" + std::to_string(port);
    }
    StallingServer(const StallingServer&) = delete;
    StallingServer& operator=(const StallingServer&) = delete;
    ~StallingServer() {
        if (m_server) m_server->Shutdown(std::chrono::system_clock::now() + 1s);
    }
    bool running() const { return m_server != nullptr; }

    StallingService service;
    remote::HaldeEndpoint endpoint;

private:
    std::unique_ptr<grpc::Server> m_server;
};

// Cancel from another thread ends the Open or Request in flight at once, the service sees it
// cancelled, and later calls fail without reaching it; the open session is still closed.
TEST(GrpcHaldeLinkCancelTest, CancelEndsTheCallInFlightAndRefusesLaterOnes) {
    struct Case {
        const char* name;
        bool openStalls;
        std::string stalledCall;
        std::uint32_t location;
    };
    const Case cases[] = {
        {"open", true, "Open unit-7", 0x01000000u},
        {"request", false, "Request 53 54 01", 0x03000000u},
    };
    for (const auto& c : cases) {
        StallingServer server;
        ASSERT_TRUE(server.running()) << c.name;
        server.service.stallOpen = c.openStalls;
        server.service.stallOn("53 54 01");
        auto link = ServiceRig::linkTo(server.endpoint);
        ASSERT_TRUE(link) << c.name;
        if (!c.openStalls) {
            ASSERT_EQ(link->Open("unit-7"), link::S_OK) << c.name;
        }
        auto call = std::async(std::launch::async, [&] {
            if (c.openStalls) return link->Open("unit-7");
            link::ByteString reply;
            return link->Request(0, {0x53, 0x54, 0x01}, reply);
        });
        ASSERT_TRUE(server.service.waitForCall(c.stalledCall)) << c.name;
        link->Cancel();
        ASSERT_EQ(call.wait_for(kPromptReturn), std::future_status::ready) << c.name;
        EXPECT_EQ(call.get(), serviceError(remote::kServiceCallFailed)) << c.name;
        EXPECT_TRUE(server.service.waitForCancelled(c.stalledCall)) << c.name;
        link::HaldeLastError error;
        ASSERT_EQ(link->GetLastError(error), link::S_OK) << c.name;
        EXPECT_EQ(error.locationInfo, c.location) << c.name;
        EXPECT_NE(error.reason.find("cancelled"), std::string::npos) << error.reason;

        const std::size_t callsBefore = server.service.calls().size();
        if (!c.openStalls) {
            EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"),
                      "failed " + hresultText(serviceError(remote::kServiceCallFailed)))
                << c.name;
        }
        EXPECT_EQ(link->Open("unit-8"), serviceError(remote::kServiceCallFailed)) << c.name;
        EXPECT_FALSE(link->isOpen()) << c.name;
        // Opening again closed the session of the request case, and nothing else went out.
        const auto calls = server.service.calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(callsBefore),
                                           calls.end()),
                  c.openStalls ? std::vector<std::string>{} : std::vector<std::string>{"Close"})
            << c.name;
    }
}

// A handler whose remote driver reaches the service at endpoint through the gRPC link.
struct DriverRig {
    explicit DriverRig(const remote::HaldeEndpoint& endpoint)
        : handler(loop, main.handle(),
                  link::CCommHandler::Services{
                      prompt,
                      strings,
                      link::remoteDriverFactory(remote::makeHaldeLinkFactory(endpoint)),
                      {}}) {}

    bool connect(const std::string& target) {
        handler.Connect(link::ConnectionKind::Remote, target);
        return loop.runUntil([&] { return main.saw(link::LinkEvent::Connected); }, 10s);
    }
    bool enterCommissioning() {
        return link::test::enterCommissioning(loop, main, handler) && handler.GetLinkLevel() == 4;
    }
    void send(std::initializer_list<std::uint8_t> bytes) {
        link::sendRecord(loop, handler.id(), link::test::record(bytes));
    }
    // The Connecting dialog's Cancel, run to its end; how long that took.
    Clock::duration cancel() {
        const auto started = Clock::now();
        handler.post(core::Message(core::WM_LMU_LINK_EVENT,
                                   static_cast<core::WParam>(link::DriverEvent::Failed)));
        loop.runUntilIdle();
        return Clock::now() - started;
    }
    Clock::duration disconnect() {
        const auto started = Clock::now();
        handler.Disconnect();
        return Clock::now() - started;
    }

    core::TestLoop loop;
    link::test::EventWindow main{loop};
    link::test::ScriptedPrompt prompt;
    core::StringTable strings;
    link::CCommHandler handler;
};

// Cancel or Disconnect while the service never answers the call in flight: the call is cancelled
// on the service, the teardown ends promptly and the driver is gone. Leaving commissioning mode
// that was cut short is reported.
TEST(HaldeDriverGrpcCancelTest, StoppingCutsACallThatHangsShort) {
    enum class Stop { Cancel, Disconnect };
    struct Case {
        const char* name;
        bool openStalls;
        std::string stalling;
        bool commissioning;
        bool sendRecord;
        Stop stop;
        std::string stalledCall;
        bool leaveFailed;
    };
    const Case cases[] = {
        {"open", true, "", false, false, Stop::Cancel, "Open unit-7", false},
        {"link check", false, "53 03 00", false, false, Stop::Cancel, "Request 53 03 00", false},
        {"sent record", false, "53 54 01", false, true, Stop::Disconnect, "Request 53 54 01",
         false},
        {"leaving commissioning mode", false, "53 03 01", true, false, Stop::Disconnect,
         "Request 53 03 01", true},
    };
    for (const auto& c : cases) {
        StallingServer server;
        ASSERT_TRUE(server.running()) << c.name;
        server.service.stallOpen = c.openStalls;
        server.service.stallOn(c.stalling);
        DriverRig rig(server.endpoint);
        if (c.stop == Stop::Cancel) {
            rig.handler.Connect(link::ConnectionKind::Remote, "unit-7");
            ASSERT_TRUE(server.service.waitForCall(c.stalledCall)) << c.name;
            EXPECT_LT(rig.cancel(), kPromptReturn) << c.name;
        } else {
            ASSERT_TRUE(rig.connect("unit-7")) << c.name;
            if (c.commissioning) {
                ASSERT_TRUE(rig.enterCommissioning()) << c.name;
            }
            if (c.sendRecord) {
                rig.send({0x84, 0x04, 0x17, 0x01});
                ASSERT_TRUE(server.service.waitForCall(c.stalledCall)) << c.name;
            }
            EXPECT_LT(rig.disconnect(), kPromptReturn) << c.name;
        }
        EXPECT_EQ(rig.handler.driver(), nullptr) << c.name;
        EXPECT_TRUE(server.service.waitForCancelled(c.stalledCall)) << c.name;
        rig.loop.runUntilIdle();
        EXPECT_EQ(rig.main.saw(link::LinkEvent::Connected), c.stop == Stop::Disconnect) << c.name;
        EXPECT_EQ(rig.main.saw(link::LinkEvent::LeaveCommissioningFailed), c.leaveFailed) << c.name;
        EXPECT_EQ(rig.handler.linkState(), link::LinkState::Disconnected) << c.name;
    }
}

// A service that answers is never cut short: Disconnect in commissioning mode leaves it on the
// unit, then closes the session.
TEST(HaldeDriverGrpcCancelTest, DisconnectLeavesCommissioningModeOnAServiceThatAnswers) {
    StallingServer server;
    ASSERT_TRUE(server.running());
    DriverRig rig(server.endpoint);
    ASSERT_TRUE(rig.connect("unit-7"));
    ASSERT_TRUE(rig.enterCommissioning());
    rig.disconnect();
    const auto calls = server.service.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"Request 53 03 01", "Close"}));
    EXPECT_EQ(server.service.mode, 0x05);
    EXPECT_TRUE(server.service.cancelled().empty());
    rig.loop.runUntilIdle();
    EXPECT_FALSE(rig.main.saw(link::LinkEvent::LeaveCommissioningFailed));
}

// The same through the Halde service and a simulated unit: the unit is out of commissioning mode
// once Disconnect returns.
TEST(HaldeDriverGrpcCancelTest, DisconnectTakesASimulatedUnitOutOfCommissioningMode) {
    ServiceRig service;
    ASSERT_TRUE(service.start({simulatedUnit("lab-1", "lab/1")}));
    const auto inCommissioning = [&] {
        return service.server.service()->unitByName("lab-1")->simulated()->inspect(
            [](sim::UnitHost& host) { return host.model().inCommissioningMode(); });
    };
    DriverRig rig(service.endpoint);
    ASSERT_TRUE(rig.connect("lab/1"));
    ASSERT_TRUE(rig.enterCommissioning());
    EXPECT_TRUE(inCommissioning());
    rig.disconnect();
    EXPECT_FALSE(inCommissioning());
    rig.loop.runUntilIdle();
    EXPECT_FALSE(rig.main.saw(link::LinkEvent::LeaveCommissioningFailed));
}

}  // namespace
}  // namespace orvento::halde::test
