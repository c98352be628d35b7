#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>
#include <string>

#include "link/HaldeInterfaces.h"
#include "remote/HaldeEndpoint.h"
#include "remote/HaldeProtocol.h"
#include "remote/halde.grpc.pb.h"

namespace orvento::remote {

// A channel to the Halde service, shared by the objects created on it: gives each call its
// context (deadline, token) and turns a failed call's status into a failure.
class HaldeConnection {
public:
    // Connects and waits up to endpoint.connectTimeout until the service accepts; nullptr with why
    // filled when it does not (or the certificate file cannot be read).
    static std::shared_ptr<HaldeConnection> connect(const HaldeEndpoint& endpoint,
                                                    std::string& why);

    rpc::Halde::Stub& stub() { return *m_stub; }
    const HaldeEndpoint& endpoint() const { return m_endpoint; }

    // A context for one call with the given deadline from now and the token.
    std::unique_ptr<grpc::ClientContext> context(std::chrono::milliseconds timeout) const;

    // What a call that failed with status means for the caller.
    link::HaldeLastError statusFailure(const grpc::Status& status, HaldeCall call) const;

private:
    HaldeConnection(HaldeEndpoint endpoint, std::shared_ptr<grpc::Channel> channel);

    HaldeEndpoint m_endpoint;
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<rpc::Halde::Stub> m_stub;
};

// Connects and makes an object of type T on the connection (further constructor arguments
// after it); nullptr with hr = E_FAIL and the reason in *why when the service cannot be reached.
template <class T, class... Args>
std::unique_ptr<T> createOnConnection(const HaldeEndpoint& endpoint, link::HResult& hr,
                                      std::string* why, Args&&... args) {
    std::string reason;
    auto connection = HaldeConnection::connect(endpoint, reason);
    if (!connection) {
        hr = link::E_FAIL;
        if (why != nullptr) *why = reason;
        return nullptr;
    }
    hr = link::S_OK;
    return std::make_unique<T>(std::move(connection), std::forward<Args>(args)...);
}

}  // namespace orvento::remote
