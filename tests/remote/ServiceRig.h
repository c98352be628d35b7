#pragma once

// The service running in-process on an ephemeral loopback port, with clients made for it.

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "HaldeServer.h"
#include "core/Hex.h"
#include "remote/GrpcHaldeBrowser.h"
#include "remote/GrpcHaldeLink.h"
#include "remote/HaldeProtocol.h"

namespace orvento::halde::test {

// A simulated unit answering within a second.
inline UnitConfig simulatedUnit(std::string name, std::string address, std::string_view faults = "",
                                std::uint8_t powerUpMode = sim::kDefaultPowerUpMode) {
    UnitConfig unit;
    unit.name = std::move(name);
    unit.address = std::move(address);
    unit.description = "simulated " + unit.name;
    unit.backend = UnitBackend::Simulated;
    unit.replyTimeout = 1;
    unit.simulated.link.idText = "LMU-SIM " + unit.name;
    unit.simulated.unit.powerUpMode = powerUpMode;
    std::string error;
    unit.simulated.faults = sim::FaultPlan::parse(faults, error).value();
    return unit;
}

inline UnitConfig serialUnit(std::string name, std::string device) {
    UnitConfig unit;
    unit.name = name;
    unit.address = "serial/" + name;
    unit.backend = UnitBackend::Serial;
    unit.replyTimeout = 1;
    unit.device = std::move(device);
    return unit;
}

inline std::string hresultText(link::HResult hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Bytes carried in a protobuf string, in hex as core::toHex writes them.
inline std::string hexOf(const std::string& bytes) {
    return core::toHex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Waits until done() holds, for something the service learns on its own (a client's connection
// closing); false when it did not within a few seconds.
template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A client on a connection of its own, calling the service directly: gRPC otherwise lets the
// channels of one process share a connection, and the service tells clients apart by it.
class OwnConnection {
public:
    explicit OwnConnection(const remote::HaldeEndpoint& endpoint) : m_token(endpoint.token) {
        grpc::ChannelArguments arguments;
        arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        m_channel = grpc::CreateCustomChannel(endpoint.address, grpc::InsecureChannelCredentials(),
                                              arguments);
        m_stub = rpc::Halde::NewStub(m_channel);
    }

    rpc::OpenReply open(const std::string& target) {
        rpc::OpenRequest request;
        request.set_target(target);
        rpc::OpenReply reply;
        status = m_stub->Open(context().get(), request, &reply);
        return reply;
    }
    rpc::UnitReply request(const std::string& session, std::string_view hex) {
        rpc::UnitRequest request;
        request.set_session(session);
        const auto bytes = core::parseHex(hex).value();
        request.set_request(std::string(bytes.begin(), bytes.end()));
        rpc::UnitReply reply;
        status = m_stub->Request(context().get(), request, &reply);
        return reply;
    }
    rpc::CloseReply close(const std::string& session) {
        rpc::CloseRequest request;
        request.set_session(session);
        rpc::CloseReply reply;
        status = m_stub->Close(context().get(), request, &reply);
        return reply;
    }
    rpc::GetLastErrorReply lastError(const std::string& session) {
        rpc::GetLastErrorRequest request;
        request.set_session(session);
        rpc::GetLastErrorReply reply;
        status = m_stub->GetLastError(context().get(), request, &reply);
        return reply;
    }
    // Goes away as a client that was killed does: the connection closes, its sessions are not.
    void drop() {
        m_stub.reset();
        m_channel.reset();
    }

    grpc::Status status;  // of the last call

private:
    std::unique_ptr<grpc::ClientContext> context() const {
        auto context = std::make_unique<grpc::ClientContext>();
        context->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
        if (!m_token.empty())
            context->AddMetadata(std::string(remote::kTokenMetadataKey),
                                 remote::tokenMetadataValue(m_token));
        return context;
    }

    std::string m_token;
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<rpc::Halde::Stub> m_stub;
};

class ServiceRig {
public:
    ~ServiceRig() { server.stop(); }

    bool start(std::vector<UnitConfig> units, ServiceConfig config = {.listen = "127.0.0.1:0"}) {
        std::string error;
        const bool ok = server.start(
            config, std::move(units),
            [this](std::string_view line) {
                std::lock_guard lock(m_logMutex);
                m_log.emplace_back(line);
            },
            error);
        EXPECT_TRUE(ok) << error;
        endpoint.address = server.address();
        endpoint.token = config.token;
        return ok;
    }

    std::unique_ptr<remote::GrpcHaldeLink> link() const { return linkTo(endpoint); }
    static std::unique_ptr<remote::GrpcHaldeLink> linkTo(const remote::HaldeEndpoint& endpoint) {
        link::HResult hr = link::E_UNEXPECTED;
        std::string why;
        auto created = remote::GrpcHaldeLink::create(endpoint, hr, &why);
        EXPECT_TRUE(created) << why;
        EXPECT_EQ(hr, link::S_OK);
        return created;
    }
    std::unique_ptr<remote::GrpcHaldeBrowser> browser(remote::HaldeChooser chooser = {}) const {
        link::HResult hr = link::E_UNEXPECTED;
        std::string why;
        auto created = remote::GrpcHaldeBrowser::create(endpoint, std::move(chooser), hr, &why);
        EXPECT_TRUE(created) << why;
        return created;
    }

    // One request, its reply in hex, or "failed 0x........" with the HRESULT.
    static std::string exchange(link::IHaldeLink& link, std::string_view request) {
        link::ByteString reply;
        const link::HResult hr = link.Request(0, core::parseHex(request).value(), reply);
        if (!link::succeeded(hr)) return "failed " + hresultText(hr);
        return core::toHex(reply);
    }

    std::vector<std::string> log() const {
        std::lock_guard lock(m_logMutex);
        return m_log;
    }
    // Log lines holding text.
    std::size_t logged(std::string_view text) const {
        std::size_t n = 0;
        for (const std::string& line : log())
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }

private:
    mutable std::mutex m_logMutex;  // before the server, which logs until it stops
    std::vector<std::string> m_log;

public:
    HaldeServer server;
    remote::HaldeEndpoint endpoint;
};

}  // namespace orvento::halde::test
