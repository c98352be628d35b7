/*
 * Lets the tool word remote failures itself by recording what the Halde link objects report.
 * RemoteLinkLog holds three values under one mutex: the worker thread writes them through
 * RecordingLink and the factory, and the tool's thread reads them. RecordingLink forwards each
 * call to a GrpcHaldeLink and notes the outcome of Open and Request. recordingLinkFactory creates
 * these links and records why the service could not be reached. remoteFailureText maps a failure's
 * major and minor codes to a sentence, using clause to fit the service's own reason into it.
 */
#include "cli/RemoteLink.h"

#include <grpcpp/support/status_code_enum.h>

#include <cctype>
#include <cstdio>
#include <utility>

#include "remote/GrpcHaldeLink.h"
#include "remote/HaldeProtocol.h"

namespace orvento::cli {

// Each getter returns a copy taken under the lock, so the caller never holds a reference the
// worker may be overwriting.
std::optional<link::HaldeLastError> RemoteLinkLog::failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

std::string RemoteLinkLog::unreachable() const {
    std::lock_guard lock(m_mutex);
    return m_unreachable;
}

std::string RemoteLinkLog::identification() const {
    std::lock_guard lock(m_mutex);
    return m_identification;
}

// Setters move the new value in under the same lock the getters take.
void RemoteLinkLog::setFailure(std::optional<link::HaldeLastError> failure) {
    std::lock_guard lock(m_mutex);
    m_failure = std::move(failure);
}

void RemoteLinkLog::setUnreachable(std::string why) {
    std::lock_guard lock(m_mutex);
    m_unreachable = std::move(why);
}

void RemoteLinkLog::setIdentification(std::string text) {
    std::lock_guard lock(m_mutex);
    m_identification = std::move(text);
}

namespace {

// Passes every call on to the gRPC link and notes in the log what the tool wants to know.
class RecordingLink final : public link::IHaldeLink {
public:
    RecordingLink(std::unique_ptr<remote::GrpcHaldeLink> inner, std::shared_ptr<RemoteLinkLog> log)
        : m_inner(std::move(inner)), m_log(std::move(log)) {}

    // Only a successful open updates the identification, so a failed open leaves the
    // identification as it was.
    link::HResult Open(const std::string& target) override {
        const link::HResult hr = m_inner->Open(target);
        note(hr);
        if (link::succeeded(hr)) m_log->setIdentification(m_inner->identification());
        return hr;
    }
    // A failed close is not the command's failure: the reason of the one before it stays.
    link::HResult Close() override { return m_inner->Close(); }
    // Every request's result is noted, so failure() always reflects the latest Open or Request.
    link::HResult Request(std::uint32_t flags, const link::ByteString& request,
                          link::ByteString& reply) override {
        const link::HResult hr = m_inner->Request(flags, request, reply);
        note(hr);
        return hr;
    }
    link::HResult GetLastError(link::HaldeLastError& error) override {
        return m_inner->GetLastError(error);
    }

private:
    // Success clears the stored failure, so failure() holds only the reason of the call just made,
    // never that of an earlier one.
    void note(link::HResult hr) {
        if (link::succeeded(hr)) {
            m_log->setFailure(std::nullopt);
            return;
        }
        link::HaldeLastError error;
        m_inner->GetLastError(error);  // answers from the object itself, without a call
        m_log->setFailure(error);
    }

    std::unique_ptr<remote::GrpcHaldeLink> m_inner;
    std::shared_ptr<RemoteLinkLog> m_log;
};

// The reason as one sentence without its final stop, starting in lower case as the tool's own
// messages do.
std::string clause(std::string text) {
    // Service reasons may span lines, and the tool prints them inside a single line.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    // Trailing stops and spaces go: "Connection refused. \n" becomes "Connection refused" after
    // the newline turns into a space.
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    // The first letter is lowered only when the second is lower case, so "Connection refused"
    // becomes "connection refused" while "DNS failure" keeps its capitals.
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

link::HaldeLinkFactory recordingLinkFactory(const remote::HaldeEndpoint& endpoint,
                                            std::shared_ptr<RemoteLinkLog> log) {
    // The endpoint is captured by value and the log shared, so every link the factory makes writes
    // to the same log the tool reads.
    return [endpoint, log](link::HResult& hr) -> std::unique_ptr<link::IHaldeLink> {
        std::string why;
        auto inner = remote::GrpcHaldeLink::create(endpoint, hr, &why);
        // create has already set hr for the caller. The log keeps the reason so that failureText
        // can show it when no call ever happened.
        if (!inner) {
            log->setUnreachable(why);
            return nullptr;
        }
        return std::make_unique<RecordingLink>(std::move(inner), log);
    };
}

std::string remoteFailureText(const link::HaldeLastError& failure,
                              const remote::HaldeEndpoint& endpoint, const std::string& address) {
    const std::string service = "the Halde service at " + endpoint.address;
    // With an address the unit is named as "the unit at 'addr'", otherwise just "the unit".
    const std::string unit = address.empty() ? "the unit" : "the unit at '" + address + "'";
    switch (failure.major) {
        case link::kServiceUnauthenticated:
            // Without a token the service is asked for one. With one, the minor code holds the
            // gRPC status: PERMISSION_DENIED means the token was accepted but does not allow this
            // call.
            if (endpoint.token.empty())
                return service +
                       " refused the call: it needs a token (give it with --token-file "
                       "FILE)";
            if (failure.minor == static_cast<std::uint32_t>(grpc::StatusCode::PERMISSION_DENIED))
                return service +
                       " refused the token for this call (permission denied): ask for a "
                       "token that allows it";
            return service +
                   " refused the token: check the token given with --token-file or "
                   "--token, or the one in the settings";
        case link::kServiceUnknownTarget:
            // Without an address the service's reason is shown alone. resolveRemoteName prints its
            // own line for an unknown name.
            if (address.empty()) return clause(failure.reason);
            return service + " has no unit at the address '" + address +
                   "' ('orvento-cli units' lists its units and their addresses)";
        case link::kServiceNoAnswer:
            return unit + " did not answer through " + service + " (" + clause(failure.reason) +
                   "): check the unit's cable, power and port at the service's end";
        case link::kServiceLinkError:
            return service + " could not reach " + unit + ": " + clause(failure.reason);
        case link::kServiceBadRequest:
            return service + " refused the request: " + clause(failure.reason);
        case remote::kServiceUnreachable:
            return clause(failure.reason) +
                   ": check that the service runs and that --service (or the settings) names it";
        default: {
            // An unmapped code keeps the reason and adds both codes, for example "reason (service
            // code 0x1234, detail 7)".
            char code[48];
            std::snprintf(code, sizeof code, " (service code 0x%X, detail %u)", failure.major,
                          failure.minor);
            return clause(failure.reason) + code;
        }
    }
}

}  // namespace orvento::cli
