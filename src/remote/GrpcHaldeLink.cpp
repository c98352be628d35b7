/*
 * Implements the link as one session on the service at a time. Open stores the session id the
 * service returns, Request sends that id with each request, and Close or the destructor ends the
 * session. Each call is wrapped by beginCall and endCall, which expose its context under
 * m_callMutex so that Cancel on another thread can abort it. Only Cancel sets m_cancelled and
 * nothing here clears it, so after Cancel every Open and Request fails at once, while Close still
 * runs with a short deadline.
 */
#include "remote/GrpcHaldeLink.h"

#include <algorithm>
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
    // The result of Close is dropped here; any failure still lands in m_lastError.
    Close();
}

link::HResult GrpcHaldeLink::fail(link::HaldeLastError failure) {
    const link::HResult hr = failureResult(failure);
    m_lastError = std::move(failure);
    return hr;
}

link::HResult GrpcHaldeLink::Open(const std::string& target) {
    // The result of closing the old session is not checked; Open goes on either way.
    if (!m_session.empty()) Close();
    rpc::OpenRequest request;
    request.set_target(target);
    rpc::OpenReply reply;
    const auto context = beginCall(HaldeCall::Open);
    // A null context means the link was cancelled, so the call is not started.
    if (!context) return failCancelled(HaldeCall::Open);
    const grpc::Status status = m_connection->stub().Open(context.get(), request, &reply);
    // The context is unregistered as soon as the call returns, so a later Cancel does not touch a
    // finished call.
    endCall();
    if (!status.ok()) return failCall(status, HaldeCall::Open);
    if (reply.has_failure()) return fail(fromWire(reply.failure()));
    // An empty id would read as no session open, so it is treated as a failure.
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
    // std::exchange empties m_session before the call, so the link counts as closed even when the
    // call below fails.
    request.set_session(std::exchange(m_session, {}));
    m_identification.clear();
    rpc::CloseReply reply;
    const auto context = beginCall(HaldeCall::Close);
    // There is no null check because beginCall never returns null for Close.
    const grpc::Status status = m_connection->stub().Close(context.get(), request, &reply);
    endCall();
    // The session is gone from this side whatever the service says: a service that cannot be
    // reached drops it itself.
    if (!status.ok()) return failCall(status, HaldeCall::Close);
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
    const auto context = beginCall(HaldeCall::Request);
    if (!context) return failCancelled(HaldeCall::Request);
    const grpc::Status status = m_connection->stub().Request(context.get(), call, &answer);
    endCall();
    if (!status.ok()) return failCall(status, HaldeCall::Request);
    if (answer.has_failure()) return fail(fromWire(answer.failure()));
    const std::string& bytes = answer.reply();
    // The reply bytes are copied unchanged from the protobuf string into the byte string.
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    reply.assign(data, data + bytes.size());
    return link::S_OK;
}

link::HResult GrpcHaldeLink::GetLastError(link::HaldeLastError& error) {
    // When there has been no failure, the answer has major, minor and location 0 and the text "No
    // failure.".
    error = m_lastError.value_or(link::HaldeLastError{0, 0, 0, "No failure."});
    return link::S_OK;
}

void GrpcHaldeLink::Cancel() {
    std::lock_guard lock(m_callMutex);
    m_cancelled = true;
    // Ends the blocked call at once on this side with CANCELLED; the service sees it cancelled.
    if (m_call != nullptr) m_call->TryCancel();
}

std::unique_ptr<grpc::ClientContext> GrpcHaldeLink::beginCall(HaldeCall call) {
    const HaldeEndpoint& endpoint = m_connection->endpoint();
    std::chrono::milliseconds timeout =
        call == HaldeCall::Close ? endpoint.callTimeout : endpoint.unitCallTimeout;
    std::lock_guard lock(m_callMutex);
    if (m_cancelled) {
        if (call != HaldeCall::Close) return nullptr;
        // After Cancel, Close's deadline becomes min(5000, 100) = 100 ms with the defaults.
        timeout = std::min(timeout, kCancelledCloseTimeout);
    }
    auto context = m_connection->context(timeout);
    m_call = context.get();
    return context;
}

void GrpcHaldeLink::endCall() {
    std::lock_guard lock(m_callMutex);
    m_call = nullptr;
}

link::HResult GrpcHaldeLink::failCall(const grpc::Status& status, HaldeCall call) {
    bool cancelled = false;
    {
        std::lock_guard lock(m_callMutex);
        cancelled = m_cancelled;
    }
    // Only CANCELLED after Cancel is reported as a cancellation; CANCELLED without it goes to
    // statusFailure's general case.
    if (cancelled && status.error_code() == grpc::StatusCode::CANCELLED) return failCancelled(call);
    return fail(m_connection->statusFailure(status, call));
}

link::HResult GrpcHaldeLink::failCancelled(HaldeCall call) {
    return fail(makeFailure(kServiceCallFailed, failureLocation(call),
                            "The call was cancelled: the link to the unit is being closed."));
}

}  // namespace orvento::remote
