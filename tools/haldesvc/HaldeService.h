#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ServiceCodes.h"
#include "UnitPort.h"
#include "link/HaldeInterfaces.h"
#include "remote/HaldeProtocol.h"
#include "remote/halde.grpc.pb.h"

namespace orvento::halde {

// The Halde service's calls: units by name and address, sessions that each hold one unit's link
// open, and requests carried in the remote driver's layout (RequestMapping.h).
//
// Failures it understands come back inside the reply, are kept as the session's last failure,
// and are logged (one line each, with what clients sent escaped).
//
// A session belongs to the client that opened it: the connection it came over (the gRPC peer)
// and the token it presented. Its id is 128 random bits, and any other client using it is told
// the session is not open. Each client may keep a few sessions, the service as a whole a bounded
// number; beyond that Open is refused, nobody else's session is taken. Sessions of clients whose
// connection is gone are closed when a place or their unit is wanted.
class HaldeService final : public rpc::Halde::Service {
public:
    using Log = std::function<void(std::string_view line)>;
    // The peers with an open connection to the service, as ServerContext::peer() names them;
    // nothing when that cannot be told.
    using ConnectedPeers = std::function<std::optional<std::vector<std::string>>()>;

    struct Options {
        std::string token;  // required of every call when set
        std::size_t sessionsPerClient = 8;
        std::size_t maxSessions = 64;
        ConnectedPeers connectedPeers{};  // none: sessions stay until their client closes them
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
    // Who made a call: its connection, and the token it presented (empty when the service has
    // none).
    struct Client {
        std::string peer;
        std::string token;
        bool operator==(const Client&) const = default;
    };

    struct Session {
        UnitPort* unit = nullptr;
        Client client;
        std::uint64_t serial = 0;  // m_serial when it was opened
        std::optional<link::HaldeLastError> lastFailure;
    };

    // OK when the call may go on: the service runs and the call carries the token.
    grpc::Status admit(const grpc::ServerContext& context);
    Client clientOf(const grpc::ServerContext& context) const;
    UnitPort* findTarget(std::string_view target);
    // A new session of client on unit, its id in id; false with failure set when the client or
    // the service has as many as it may, or with error set when no id can be made.
    bool addSession(UnitPort& unit, const Client& client, std::string& id,
                    link::HaldeLastError& failure, std::string& error);
    // The unit of client's session id; null when there is no such session or it is another
    // client's.
    UnitPort* sessionUnit(const std::string& id, const Client& client);
    // Closes the sessions of clients whose connection is gone; how many.
    std::size_t dropDisconnected();
    void recordFailure(const std::string& session, const link::HaldeLastError& failure);
    // Writes one line, control characters and the like escaped.
    void log(const std::string& line) const;

    std::vector<std::unique_ptr<UnitPort>> m_units;
    Options m_options;
    Log m_log;
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_mutex;  // the sessions; never held while a unit opens, closes or talks
    std::map<std::string, Session> m_sessions;
    std::uint64_t m_serial = 0;
};

}  // namespace orvento::halde
