#include "remote/GrpcHaldeLink.h"

#include <utility>

#include "remote/HaldeConnection.h"

namespace orvento::remote {

std::unique_ptr<GrpcHaldeLink> GrpcHaldeLink::create(const HaldeEndpoint& endpoint,
                                                     link::HResult& hr, std::string* why) {
    return createOnConnection<GrpcHaldeLink>(endpoint, hr, why);
}

GrpcHaldeLink::GrpcHaldeLink(std::shared_ptr<HaldeConnection> connection)
    : m_connection(std::move(connection)) {}

GrpcHaldeLink::~GrpcHaldeLink() {
    Close();
}

link::HResult GrpcHaldeLink::fail(link::HaldeLastError failure) {
    const link::HResult hr = failureResult(failure);
    m_lastError = std::move(failure);
    return hr;
}

link::HResult GrpcHaldeLink::Open(const std::string& target) {
    if (!m_session.empty()) Close();
    rpc::OpenRequest request;
    request.set_target(target);
    rpc::OpenReply reply;
    const auto context = m_connection->context(m_connection->endpoint().unitCallTimeout);
    const grpc::Status status = m_connection->stub().Open(context.get(), request, &reply);
    if (!status.ok()) return fail(m_connection->statusFailure(status, HaldeCall::Open));
    if (reply.has_failure()) return fail(fromWire(reply.failure()));
    if (reply.session().empty())
        return fail(makeFailure(kServiceCallFailed, failureLocation(HaldeCall::Open),
                                "The Halde service opened no session."));
    m_session = reply.session();
    m_identification = reply.identification();
    return link::S_OK;
}

link::HResult GrpcHaldeLink::Close() {
    if (m_session.empty()) return link::S_OK;
    rpc::CloseRequest request;
    request.set_session(std::exchange(m_session, {}));
    m_identification.clear();
    rpc::CloseReply reply;
    const auto context = m_connection->context(m_connection->endpoint().callTimeout);
    const grpc::Status status = m_connection->stub().Close(context.get(), request, &reply);
    // The session is gone from this side whatever the service says: a service that cannot be
    // reached drops it itself.
    if (!status.ok()) return fail(m_connection->statusFailure(status, HaldeCall::Close));
    if (reply.has_failure()) return fail(fromWire(reply.failure()));
    return link::S_OK;
}

link::HResult GrpcHaldeLink::Request(std::uint32_t flags, const link::ByteString& request,
                                     link::ByteString& reply) {
    if (m_session.empty())
        return fail(makeFailure(link::kServiceNotOpen, failureLocation(HaldeCall::Request),
                                "No unit is open: Open must succeed before a request."));
    rpc::UnitRequest call;
    call.set_session(m_session);
    call.set_flags(flags);
    call.set_request(request.data(), request.size());
    rpc::UnitReply answer;
    const auto context = m_connection->context(m_connection->endpoint().unitCallTimeout);
    const grpc::Status status = m_connection->stub().Request(context.get(), call, &answer);
    if (!status.ok()) return fail(m_connection->statusFailure(status, HaldeCall::Request));
    if (answer.has_failure()) return fail(fromWire(answer.failure()));
    const std::string& bytes = answer.reply();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    reply.assign(data, data + bytes.size());
    return link::S_OK;
}

link::HResult GrpcHaldeLink::GetLastError(link::HaldeLastError& error) {
    error = m_lastError.value_or(link::HaldeLastError{0, 0, 0, "No failure."});
    return link::S_OK;
}

}  // namespace orvento::remote
