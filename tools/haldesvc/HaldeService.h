#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "UnitPort.h"
#include "link/HaldeInterfaces.h"
#include "remote/HaldeProtocol.h"
#include "remote/halde.grpc.pb.h"

namespace orvento::halde {

// The Halde service's calls: units by name and address, sessions that each hold one unit's link
// open, and requests carried in the remote driver's layout (RequestMapping.h).
//
// Failures it understands come back inside the reply, are kept as the session's last failure,
// and are logged. A session a client forgot is dropped (least recently used first) when a new
// one would exceed the limit.
class HaldeService final : public rpc::Halde::Service {
public:
    using Log = std::function<void(std::string_view line)>;

    struct Options {
        std::string token;  // required of every call when set
        std::size_t maxSessions = 64;
    };

    HaldeService(std::vector<std::unique_ptr<UnitPort>> units, Options options, Log log);
    ~HaldeService() override;

    // Refuses new calls and ends running exchanges: the first step of stopping.
    void stop();

    const std::vector<std::unique_ptr<UnitPort>>& units() const { return m_units; }
    UnitPort* unitByName(std::string_view name);
    std::size_t sessionCount() const;

    grpc::Status ListUnits(grpc::ServerContext* context, const rpc::ListUnitsRequest* request,
                           rpc::ListUnitsReply* reply) override;
    grpc::Status Resolve(grpc::ServerContext* context, const rpc::ResolveRequest* request,
                         rpc::ResolveReply* reply) override;
    grpc::Status Open(grpc::ServerContext* context, const rpc::OpenRequest* request,
                      rpc::OpenReply* reply) override;
    grpc::Status Close(grpc::ServerContext* context, const rpc::CloseRequest* request,
                       rpc::CloseReply* reply) override;
    grpc::Status Request(grpc::ServerContext* context, const rpc::UnitRequest* request,
                         rpc::UnitReply* reply) override;
    grpc::Status GetLastError(grpc::ServerContext* context, const rpc::GetLastErrorRequest* request,
                              rpc::GetLastErrorReply* reply) override;

private:
    struct Session {
        UnitPort* unit = nullptr;
        std::string peer;
        std::uint64_t lastUse = 0;  // m_useCounter when last used
        std::optional<link::HaldeLastError> lastFailure;
    };

    // OK when the call may go on: the service runs and the call carries the token.
    grpc::Status admit(const grpc::ServerContext& context);
    UnitPort* findTarget(std::string_view target);
    std::uint64_t addSession(UnitPort& unit, const std::string& peer);
    void recordFailure(std::uint64_t session, const link::HaldeLastError& failure);
    void log(const std::string& line) const;

    std::vector<std::unique_ptr<UnitPort>> m_units;
    Options m_options;
    Log m_log;
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_mutex;  // the sessions; never held while a unit opens, closes or talks
    std::map<std::uint64_t, Session> m_sessions;
    std::uint64_t m_useCounter = 0;
    std::mt19937_64 m_random;
};

// "0x1f2e3d4c5b6a7988": a session id as logs and reasons show it.
std::string sessionText(std::uint64_t session);

}  // namespace orvento::halde
