/*
 * Serves the Halde calls over a table of sessions keyed by id, each tying one client (its peer and
 * token) to a unit. Each call goes through admit first. Open reserves a session under m_mutex,
 * acquires the unit with the lock released, and then checks that the session is still there.
 * Request and Close look the session up for the same client, then talk to or release the unit
 * outside the lock. When a limit or a busy unit is in the way, dropDisconnected asks
 * connectedPeers which connections remain and releases the sessions of the rest. Failures travel
 * in the reply with an OK status. gRPC error codes are kept for admission, for a connection lost
 * during Open, and for session ids that cannot be made.
 */
#include "HaldeService.h"

#include <algorithm>
#include <cctype>

#include "LogText.h"
#include "RequestMapping.h"
#include "SessionId.h"
#include "core/Hex.h"

namespace orvento::halde {

namespace {

using remote::failureLocation;
using remote::HaldeCall;
using remote::makeFailure;

std::string_view trimmed(std::string_view text) {
    // The cast to unsigned char keeps isspace defined for bytes above 127.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// A view of the string's bytes, not a copy: it is valid only while text lives and is unchanged.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The same answer for a session that never was, one that ended and another client's, so that
// trying ids tells nothing.
link::HaldeLastError notOpen(const std::string& session, HaldeCall call) {
    return makeFailure(link::kServiceNotOpen, failureLocation(call),
                       "Session " + sessionTag(session) +
                           " is not open for this client: it was closed, closed by the service "
                           "when its connection was lost, or opened by another client. Open the "
                           "unit again.");
}

}  // namespace

HaldeService::HaldeService(std::vector<std::unique_ptr<UnitPort>> units, Options options, Log log)
    : m_units(std::move(units)), m_options(std::move(options)), m_log(std::move(log)) {}

HaldeService::~HaldeService() {
    stop();
}

void HaldeService::stop() {
    // Sessions stay in the table. Only new calls are refused (through admit), and each unit is
    // told to abort what it is doing.
    m_stopping = true;
    for (auto& unit : m_units)
        unit->abort();
}

void HaldeService::log(const std::string& line) const {
    // Every line passes through escapeForLog, so the targets and peers that clients send reach the
    // log escaped.
    if (m_log) m_log(escapeForLog(line));
}

UnitPort* HaldeService::unitByName(std::string_view name) {
    for (auto& unit : m_units)
        if (unit->config().name == name) return unit.get();
    return nullptr;
}

std::size_t HaldeService::sessionCount() const {
    std::lock_guard lock(m_mutex);
    return m_sessions.size();
}

UnitPort* HaldeService::findTarget(std::string_view target) {
    // A match on address wins over a match on name, so a unit whose name equals another unit's
    // address is reached by that address.
    for (auto& unit : m_units)
        if (unit->config().address == target) return unit.get();
    return unitByName(target);
}

grpc::Status HaldeService::admit(const grpc::ServerContext& context) {
    if (m_stopping) return {grpc::StatusCode::UNAVAILABLE, "the service is stopping"};
    if (m_options.token.empty()) return grpc::Status::OK;
    // clientOf fills the token only when a metadata value matched the configured one, so a
    // non-empty token here means the call carried a valid token.
    if (!clientOf(context).token.empty()) return grpc::Status::OK;
    log("call by " + context.peer() + " refused: no valid token");
    return {grpc::StatusCode::UNAUTHENTICATED, "this service needs a valid token"};
}

HaldeService::Client HaldeService::clientOf(const grpc::ServerContext& context) const {
    Client client{context.peer(), {}};
    // Without a configured token, clients are told apart by their peer alone.
    if (m_options.token.empty()) return client;
    const auto& metadata = context.client_metadata();
    const auto [first, last] = metadata.equal_range(
        grpc::string_ref(remote::kTokenMetadataKey.data(), remote::kTokenMetadataKey.size()));
    // Every value under the token key is tried, and the first one that matches is taken.
    for (auto it = first; it != last; ++it) {
        const std::string_view value(it->second.data(), it->second.size());
        if (remote::tokenMatches(value, m_options.token)) {
            // Keeps what follows the scheme's length of leading characters, so sessions are tied
            // to the token text itself.
            client.token = value.substr(remote::kTokenScheme.size());
            break;
        }
    }
    return client;
}

grpc::Status HaldeService::ListUnits(grpc::ServerContext* context, const rpc::ListUnitsRequest*,
                                     rpc::ListUnitsReply* reply) {
    if (grpc::Status admitted = admit(*context); !admitted.ok()) return admitted;
    for (const auto& unit : m_units) {
        rpc::Unit* out = reply->add_units();
        out->set_name(unit->config().name);
        out->set_address(unit->config().address);
        out->set_description(unit->config().description);
    }
    return grpc::Status::OK;
}

grpc::Status HaldeService::Resolve(grpc::ServerContext* context, const rpc::ResolveRequest* request,
                                   rpc::ResolveReply* reply) {
    if (grpc::Status admitted = admit(*context); !admitted.ok()) return admitted;
    const std::string_view name = trimmed(request->name());
    // Resolve looks up names only, unlike Open, which also takes addresses.
    if (const UnitPort* unit = unitByName(name)) {
        reply->set_address(unit->config().address);
        return grpc::Status::OK;
    }
    remote::toWire(makeFailure(link::kServiceUnknownTarget, failureLocation(HaldeCall::Resolve),
                               "No unit named \"" + std::string(name) + "\" is served here."),
                   *reply->mutable_failure());
    return grpc::Status::OK;
}

grpc::Status HaldeService::Open(grpc::ServerContext* context, const rpc::OpenRequest* request,
                                rpc::OpenReply* reply) {
    if (grpc::Status admitted = admit(*context); !admitted.ok()) return admitted;
    const std::string target(trimmed(request->target()));
    const Client client = clientOf(*context);
    UnitPort* unit = findTarget(target);
    link::HaldeLastError failure;
    std::string identification;
    std::string session;
    std::string error;
    if (unit == nullptr) {
        failure =
            makeFailure(link::kServiceUnknownTarget, failureLocation(HaldeCall::Open),
                        "No unit with the address or name \"" + target + "\" is served here.");
    } else if (!addSession(*unit, client, session, failure, error)) {
        // An empty error means failure was set because a limit was reached; that case falls
        // through to be logged and returned in the reply.
        if (!error.empty()) {
            log(client.peer + " could not open \"" + target + "\": " + error);
            return {grpc::StatusCode::INTERNAL, "the service cannot open a session: " + error};
        }
    } else if (unit->acquire(session, identification, failure)) {
        bool kept = false;
        {
            std::lock_guard lock(m_mutex);
            // dropDisconnected on another call may have removed the reserved session while the
            // unit was opening.
            kept = m_sessions.contains(session);
        }
        if (!kept) {  // its connection went while the unit opened, and the session with it
            // Releasing the unit keeps it from being held by a session that no one can reach.
            unit->release(session);
            return {grpc::StatusCode::UNAVAILABLE, "the client's connection was lost"};
        }
        reply->set_session(session);
        reply->set_identification(identification);
        log(client.peer + " opened " + unit->config().name + " (" + unit->config().address +
            "), session " + sessionTag(session) + ", unit \"" + identification + "\"");
        return grpc::Status::OK;
    } else {
        std::lock_guard lock(m_mutex);
        // The unit could not be acquired, so the reserved place is given back and stops counting
        // against the limits.
        m_sessions.erase(session);
    }
    log(client.peer + " could not open \"" + target + "\": " + failure.reason);
    remote::toWire(failure, *reply->mutable_failure());
    return grpc::Status::OK;
}

bool HaldeService::addSession(UnitPort& unit, const Client& client, std::string& id,
                              link::HaldeLastError& failure, std::string& error) {
    std::string refusal;
    // There is a second attempt only when dropDisconnected freed at least one place after the
    // first was refused.
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            std::lock_guard lock(m_mutex);
            // Counts the sessions with the same peer and the same token as this client.
            const auto own = static_cast<std::size_t>(
                std::count_if(m_sessions.begin(), m_sessions.end(),
                              [&](const auto& entry) { return entry.second.client == client; }));
            if (own < m_options.sessionsPerClient && m_sessions.size() < m_options.maxSessions) {
                // A new id is drawn until it is unused; when newSessionId fails, error is set and
                // no session is added.
                do {
                    if (!newSessionId(id, error)) return false;
                } while (m_sessions.contains(id));
                // Each new session gets a serial above every earlier one. For example, with
                // m_serial at 5 the new session gets 6. dropDisconnected uses the serial to spare
                // sessions newer than its look at the peers.
                m_sessions[id] = Session{&unit, client, ++m_serial, std::nullopt};
                return true;
            }
            // When both limits are reached, the per-client limit is the one reported.
            refusal = own >= m_options.sessionsPerClient
                          ? "This client already has " + std::to_string(own) +
                                " sessions open, the most the service allows one client: close "
                                "one before opening another."
                          : "The service already has " + std::to_string(m_sessions.size()) +
                                " sessions open, the most it serves: try again when other "
                                "clients have closed theirs.";
        }
        // Places held by clients that went away are given back before refusing.
        if (attempt == 0 && dropDisconnected() == 0) break;
    }
    failure = makeFailure(kServiceSessionLimit, failureLocation(HaldeCall::Open), refusal);
    return false;
}

UnitPort* HaldeService::sessionUnit(const std::string& id, const Client& client) {
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(id);
    // Another client's session gives null, the same as a missing id, so callers cannot tell the
    // two apart.
    return it != m_sessions.end() && it->second.client == client ? it->second.unit : nullptr;
}

std::size_t HaldeService::dropDisconnected() {
    // Without the callback nothing is ever dropped, so addSession gets no second attempt and
    // Request no retry.
    if (!m_options.connectedPeers) return 0;
    std::uint64_t seen = 0;
    {
        std::lock_guard lock(m_mutex);
        // The serial is taken before the peers are asked for. For example, if seen is 6, a session
        // opened during the query gets 7 and is kept even though its peer is not in the list.
        seen = m_serial;
    }
    // Only sessions opened before the peers were asked for: a newer one may come over a
    // connection the answer does not know yet.
    const auto peers = m_options.connectedPeers();
    // When the peers cannot be told, no session is closed.
    if (!peers) return 0;
    std::vector<std::pair<std::string, Session>> gone;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            const bool connected =
                std::find(peers->begin(), peers->end(), it->second.client.peer) != peers->end();
            if (connected || it->second.serial > seen) {
                ++it;
                continue;
            }
            // Sessions are moved out and erased under the lock. Their units are released after it
            // is let go, keeping the rule that m_mutex is never held while a unit is closed.
            gone.emplace_back(it->first, std::move(it->second));
            it = m_sessions.erase(it);
        }
    }
    for (auto& [id, session] : gone) {
        session.unit->release(id);
        log("session " + sessionTag(id) + " of " + session.client.peer + " (" +
            session.unit->config().name + ") closed: its client's connection is gone");
    }
    return gone.size();
}

grpc::Status HaldeService::Close(grpc::ServerContext* context, const rpc::CloseRequest* request,
                                 rpc::CloseReply* reply) {
    if (grpc::Status admitted = admit(*context); !admitted.ok()) return admitted;
    const Client client = clientOf(*context);
    const std::string& session = request->session();
    UnitPort* unit = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Finding and erasing under one lock means that of two Close calls for the same session,
        // only one releases the unit.
        if (const auto it = m_sessions.find(session);
            it != m_sessions.end() && it->second.client == client) {
            unit = it->second.unit;
            m_sessions.erase(it);
        }
    }
    if (unit == nullptr) {
        log("close of session " + sessionTag(session) + " by " + client.peer +
            " refused: not open for this client");
        remote::toWire(notOpen(session, HaldeCall::Close), *reply->mutable_failure());
        return grpc::Status::OK;
    }
    unit->release(session);
    return grpc::Status::OK;
}

void HaldeService::recordFailure(const std::string& session, const link::HaldeLastError& failure) {
    // A session closed in the meantime is no longer found, and its failure is then dropped.
    std::lock_guard lock(m_mutex);
    if (const auto it = m_sessions.find(session); it != m_sessions.end())
        it->second.lastFailure = failure;
}

grpc::Status HaldeService::Request(grpc::ServerContext* context, const rpc::UnitRequest* request,
                                   rpc::UnitReply* reply) {
    if (grpc::Status admitted = admit(*context); !admitted.ok()) return admitted;
    const Client client = clientOf(*context);
    const std::string& session = request->session();
    UnitPort* unit = sessionUnit(session, client);
    const auto bytes = bytesOf(request->request());
    link::HaldeLastError failure;
    if (unit == nullptr) {
        failure = notOpen(session, HaldeCall::Request);
    } else if (request->flags() != 0) {
        failure =
            makeFailure(link::kServiceBadRequest, failureLocation(HaldeCall::Request),
                        "Request flags must be 0, not " + std::to_string(request->flags()) + ".");
    } else {
        const RebuiltMessage rebuilt = unitMessageFor(bytes);
        std::vector<std::uint8_t> answer;
        bool answered = false;
        // An empty rebuilt message means the request cannot be carried, and rebuilt.error says
        // why. Only its first 8 bytes are shown, in hex.
        if (rebuilt.message.empty()) {
            failure = makeFailure(
                link::kServiceBadRequest, failureLocation(HaldeCall::Request),
                "Request " + core::toHex(bytes.first(std::min<std::size_t>(bytes.size(), 8))) +
                    " cannot be carried: " + rebuilt.error + ".");
        } else {
            // The exchange runs without m_mutex.
            answered = unit->exchange(session, rebuilt.message, answer, failure);
            // The session holding the unit may belong to a client that went away.
            if (!answered && failure.major == kServiceUnitInUse && dropDisconnected() > 0)
                answered = unit->exchange(session, rebuilt.message, answer, failure);
        }
        if (answered) {
            // The reply bytes are rebuilt from both the request message and the unit's answer.
            const Bytes out = replyFor(rebuilt.message, answer);
            reply->set_reply(reinterpret_cast<const char*>(out.data()), out.size());
            return grpc::Status::OK;
        }
        // Only failures are recorded; a later answered request leaves the last failure as it was.
        recordFailure(session, failure);
    }
    log("request " + core::toHex(bytes.first(std::min<std::size_t>(bytes.size(), 8))) +
        " of session " + sessionTag(session) + " by " + client.peer +
        (unit != nullptr ? " (" + unit->config().name + ")" : "") + " failed: " + failure.reason);
    remote::toWire(failure, *reply->mutable_failure());
    return grpc::Status::OK;
}

grpc::Status HaldeService::GetLastError(grpc::ServerContext* context,
                                        const rpc::GetLastErrorRequest* request,
                                        rpc::GetLastErrorReply* reply) {
    if (grpc::Status admitted = admit(*context); !admitted.ok()) return admitted;
    const Client client = clientOf(*context);
    // The lock is held while the reply is filled, so the session and its last failure cannot
    // change meanwhile.
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(request->session());
    // A missing session and another client's session get the same notOpen answer.
    if (it == m_sessions.end() || !(it->second.client == client)) {
        remote::toWire(notOpen(request->session(), HaldeCall::GetLastError),
                       *reply->mutable_failure());
    } else if (it->second.lastFailure) {
        remote::toWire(*it->second.lastFailure, *reply->mutable_last());
    }
    return grpc::Status::OK;
}

}  // namespace orvento::halde
