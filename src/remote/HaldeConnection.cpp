/*
 * Builds the gRPC channel to the Halde service and what each call takes from it. connect checks
 * the token, picks plain or TLS credentials, sets the channel arguments and waits for the
 * connection. The objects made on the connection then ask context for each call's deadline and
 * token, and statusFailure for what a failed status means.
 */
#include "remote/HaldeConnection.h"

#include <fstream>
#include <limits>
#include <sstream>

#include "core/TokenFile.h"

namespace orvento::remote {

namespace {

// Reads the whole file in binary; a file that opens but yields no bytes is refused just like one
// that does not open.
bool readFile(const std::string& path, std::string& contents, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read the certificate file " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    contents = text.str();
    if (in.bad() || contents.empty()) {
        why = "the certificate file " + path + " is empty or unreadable";
        return false;
    }
    return true;
}

// Formats a duration for messages: 2000 ms gives "2 s" and 1500 ms gives "1.5 s".
std::string seconds(std::chrono::milliseconds ms) {
    std::ostringstream out;
    out << static_cast<double>(ms.count()) / 1000.0 << " s";
    return out.str();
}

}  // namespace

HaldeConnection::HaldeConnection(HaldeEndpoint endpoint, std::shared_ptr<grpc::Channel> channel)
    : m_endpoint(std::move(endpoint)),
      m_channel(std::move(channel)),
      m_stub(rpc::Halde::NewStub(m_channel)) {}

std::shared_ptr<HaldeConnection> HaldeConnection::connect(const HaldeEndpoint& endpoint,
                                                          std::string& why) {
    // A token that cannot travel in a call's metadata (a line end copied with it) would abort the
    // call machinery: it is refused here, with the reason.
    if (!endpoint.token.empty()) {
        if (const std::string problem = core::tokenProblem(endpoint.token); !problem.empty()) {
            why = "the token for the Halde service cannot be used: " + problem;
            return nullptr;
        }
    }
    std::shared_ptr<grpc::ChannelCredentials> credentials;
    // Without a certificate file the channel is unencrypted; with one, the file's PEM text becomes
    // the root certificates the service's certificate must chain to.
    if (endpoint.rootCertificateFile.empty()) {
        credentials = grpc::InsecureChannelCredentials();
    } else {
        grpc::SslCredentialsOptions options;
        if (!readFile(endpoint.rootCertificateFile, options.pem_root_certs, why)) return nullptr;
        credentials = grpc::SslCredentials(options);
    }
    grpc::ChannelArguments arguments;
    // A call that fails is reported at once, never repeated behind the caller's back: a request
    // may change the unit.
    arguments.SetInt(GRPC_ARG_ENABLE_RETRIES, 0);
    // The service ties a session to the connection that opened it, so the connection is kept
    // while the program waits between requests: an idle channel would otherwise reconnect and
    // find its session not open.
    arguments.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, std::numeric_limits<int>::max());
    auto channel = grpc::CreateCustomChannel(endpoint.address, credentials, arguments);
    // The deadline counts from this moment: with the default 2000 ms, no connection within two
    // seconds fails the creation.
    if (!channel->WaitForConnected(std::chrono::system_clock::now() + endpoint.connectTimeout)) {
        why = "the Halde service at " + endpoint.address +
              " cannot be reached (no connection within " + seconds(endpoint.connectTimeout) + ")";
        return nullptr;
    }
    // The constructor is private, so new is used rather than make_shared.
    return std::shared_ptr<HaldeConnection>(new HaldeConnection(endpoint, std::move(channel)));
}

std::unique_ptr<grpc::ClientContext> HaldeConnection::context(
    std::chrono::milliseconds timeout) const {
    auto context = std::make_unique<grpc::ClientContext>();
    // The deadline starts when the context is made, so the context must be made just before its
    // call.
    context->set_deadline(std::chrono::system_clock::now() + timeout);
    if (!m_endpoint.token.empty())
        context->AddMetadata(std::string(kTokenMetadataKey), tokenMetadataValue(m_endpoint.token));
    return context;
}

link::HaldeLastError HaldeConnection::statusFailure(const grpc::Status& status,
                                                    HaldeCall call) const {
    const std::string service = "The Halde service at " + m_endpoint.address;
    // The numeric gRPC code travels as the failure's minor code, whatever major code the switch
    // picks.
    const auto code = static_cast<std::uint32_t>(status.error_code());
    const std::uint32_t location = failureLocation(call);
    switch (status.error_code()) {
        case grpc::StatusCode::UNAUTHENTICATED:
        case grpc::StatusCode::PERMISSION_DENIED:
            return makeFailure(link::kServiceUnauthenticated, location,
                               service + " refused the call: " + status.error_message(), code);
        case grpc::StatusCode::UNAVAILABLE:
            return makeFailure(kServiceUnreachable, location,
                               service + " cannot be reached: " + status.error_message(), code);
        // A missed deadline counts as unreachable: it gets the same major code as UNAVAILABLE,
        // with its own message.
        case grpc::StatusCode::DEADLINE_EXCEEDED:
            return makeFailure(kServiceUnreachable, location, service + " did not answer in time.",
                               code);
        case grpc::StatusCode::INVALID_ARGUMENT:
        case grpc::StatusCode::RESOURCE_EXHAUSTED:
            return makeFailure(link::kServiceBadRequest, location,
                               service + " refused the request: " + status.error_message(), code);
        // Every other status, CANCELLED included, becomes kServiceCallFailed.
        default:
            return makeFailure(kServiceCallFailed, location,
                               service + " failed the call: " + status.error_message(), code);
    }
}

}  // namespace orvento::remote
