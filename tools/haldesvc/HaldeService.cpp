#include "HaldeService.h"

#include <cctype>
#include <cstdio>

#include "RequestMapping.h"
#include "core/Hex.h"

namespace orvento::halde {

namespace {

using remote::failureLocation;
using remote::HaldeCall;
using remote::makeFailure;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

link::HaldeLastError notOpen(std::uint64_t session, HaldeCall call) {
    return makeFailure(link::kServiceNotOpen, failureLocation(call),
                       "Session " + sessionText(session) +
                           " is not open: it was closed, or dropped by the service.");
}

}  // namespace

std::string sessionText(std::uint64_t session) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(session));
    return text;
}

HaldeService::HaldeService(std::vector<std::unique_ptr<UnitPort>> units, Options options, Log log)
    : m_units(std::move(units)),
      m_options(std::move(options)),
      m_log(std::move(log)),
      m_random(std::random_device{}()) {}

HaldeService::~HaldeService() {
    stop();
}

void HaldeService::stop() {
    m_stopping = true;
    for (auto& unit : m_units)
        unit->abort();
}

void HaldeService::log(const std::string& line) const {
    if (m_log) m_log(line);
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
    for (auto& unit : m_units)
        if (unit->config().address == target) return unit.get();
    return unitByName(target);
}

grpc::Status HaldeService::admit(const grpc::ServerContext& context) {
    if (m_stopping) return {grpc::StatusCode::UNAVAILABLE, "the service is stopping"};
    if (m_options.token.empty()) return grpc::Status::OK;
    const auto& metadata = context.client_metadata();
    const auto [first, last] = metadata.equal_range(
        grpc::string_ref(remote::kTokenMetadataKey.data(), remote::kTokenMetadataKey.size()));
    for (auto it = first; it != last; ++it)
        if (remote::tokenMatches(std::string_view(it->second.data(), it->second.size()),
                                 m_options.token))
            return grpc::Status::OK;
    log("call by " + context.peer() + " refused: no valid token");
    return {grpc::StatusCode::UNAUTHENTICATED, "this service needs a valid token"};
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
    const std::string peer = context->peer();
    UnitPort* unit = findTarget(target);
    link::HaldeLastError failure;
    std::string identification;
    if (unit == nullptr) {
        failure =
            makeFailure(link::kServiceUnknownTarget, failureLocation(HaldeCall::Open),
                        "No unit with the address or name \"" + target + "\" is served here.");
    } else if (unit->acquire(identification, failure)) {
        const std::uint64_t session = addSession(*unit, peer);
        reply->set_session_id(session);
        reply->set_identification(identification);
        log(peer + " opened " + unit->config().name + " (" + unit->config().address +
            "), session " + sessionText(session) + ", unit \"" + identification + "\"");
        return grpc::Status::OK;
    }
    log(peer + " could not open \"" + target + "\": " + failure.reason);
    remote::toWire(failure, *reply->mutable_failure());
    return grpc::Status::OK;
}

std::uint64_t HaldeService::addSession(UnitPort& unit, const std::string& peer) {
    std::optional<Session> dropped;
    std::uint64_t droppedId = 0;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_sessions.size() >= m_options.maxSessions && !m_sessions.empty()) {
            auto oldest = m_sessions.begin();
            for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
                if (it->second.lastUse < oldest->second.lastUse) oldest = it;
            droppedId = oldest->first;
            dropped = std::move(oldest->second);
            m_sessions.erase(oldest);
        }
        do {
            id = m_random();
        } while (id == 0 || m_sessions.contains(id));
        m_sessions[id] = Session{&unit, peer, ++m_useCounter, std::nullopt};
    }
    if (dropped) {
        dropped->unit->release();
        log("session " + sessionText(droppedId) + " of " + dropped->peer + " (" +
            dropped->unit->config().name + ") dropped: too many sessions");
    }
    return id;
}

grpc::Status HaldeService::Close(grpc::ServerContext* context, const rpc::CloseRequest* request,
                                 rpc::CloseReply* reply) {
    if (grpc::Status admitted = admit(*context); !admitted.ok()) return admitted;
    UnitPort* unit = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_sessions.find(request->session_id()); it != m_sessions.end()) {
            unit = it->second.unit;
            m_sessions.erase(it);
        }
    }
    if (unit == nullptr) {
        remote::toWire(notOpen(request->session_id(), HaldeCall::Close), *reply->mutable_failure());
        return grpc::Status::OK;
    }
    unit->release();
    return grpc::Status::OK;
}

void HaldeService::recordFailure(std::uint64_t session, const link::HaldeLastError& failure) {
    std::lock_guard lock(m_mutex);
    if (const auto it = m_sessions.find(session); it != m_sessions.end())
        it->second.lastFailure = failure;
}

grpc::Status HaldeService::Request(grpc::ServerContext* context, const rpc::UnitRequest* request,
                                   rpc::UnitReply* reply) {
    if (grpc::Status admitted = admit(*context); !admitted.ok()) return admitted;
    const std::uint64_t session = request->session_id();
    UnitPort* unit = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_sessions.find(session); it != m_sessions.end()) {
            unit = it->second.unit;
            it->second.lastUse = ++m_useCounter;
        }
    }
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
        if (rebuilt.message.empty()) {
            failure = makeFailure(
                link::kServiceBadRequest, failureLocation(HaldeCall::Request),
                "Request " + core::toHex(bytes.first(std::min<std::size_t>(bytes.size(), 8))) +
                    " cannot be carried: " + rebuilt.error + ".");
        } else if (unit->exchange(rebuilt.message, answer, failure)) {
            const Bytes out = replyFor(rebuilt.message, answer);
            reply->set_reply(reinterpret_cast<const char*>(out.data()), out.size());
            return grpc::Status::OK;
        }
        recordFailure(session, failure);
    }
    log("request " + core::toHex(bytes.first(std::min<std::size_t>(bytes.size(), 8))) +
        " of session " + sessionText(session) + " by " + context->peer() +
        (unit != nullptr ? " (" + unit->config().name + ")" : "") + " failed: " + failure.reason);
    remote::toWire(failure, *reply->mutable_failure());
    return grpc::Status::OK;
}

grpc::Status HaldeService::GetLastError(grpc::ServerContext* context,
                                        const rpc::GetLastErrorRequest* request,
                                        rpc::GetLastErrorReply* reply) {
    if (grpc::Status admitted = admit(*context); !admitted.ok()) return admitted;
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(request->session_id());
    if (it == m_sessions.end()) {
        remote::toWire(notOpen(request->session_id(), HaldeCall::GetLastError),
                       *reply->mutable_failure());
    } else if (it->second.lastFailure) {
        remote::toWire(*it->second.lastFailure, *reply->mutable_last());
    }
    return grpc::Status::OK;
}

}  // namespace orvento::halde
