/*
 * Implements the browser on a shared HaldeConnection. ListUnits and Resolve each make one gRPC
 * call with the endpoint's callTimeout. Browse gets the units through ListUnits and lets the
 * chooser pick one. Each failure is stored in m_lastFailure, and a successful call leaves it as it
 * was, so lastFailure always describes the most recent failing call.
 */
#include "remote/GrpcHaldeBrowser.h"

#include <utility>

#include "remote/HaldeConnection.h"

namespace orvento::remote {

std::unique_ptr<GrpcHaldeBrowser> GrpcHaldeBrowser::create(const HaldeEndpoint& endpoint,
                                                           HaldeChooser chooser, link::HResult& hr,
                                                           std::string* why) {
    // The chooser goes to the constructor after the connection that createOnConnection makes.
    return createOnConnection<GrpcHaldeBrowser>(endpoint, hr, why, std::move(chooser));
}

GrpcHaldeBrowser::GrpcHaldeBrowser(std::shared_ptr<HaldeConnection> connection,
                                   HaldeChooser chooser)
    : m_connection(std::move(connection)), m_chooser(std::move(chooser)) {}

GrpcHaldeBrowser::~GrpcHaldeBrowser() = default;

// The HRESULT is taken from the failure before the failure is moved into m_lastFailure.
link::HResult GrpcHaldeBrowser::fail(link::HaldeLastError failure) {
    const link::HResult hr = failureResult(failure);
    m_lastFailure = std::move(failure);
    return hr;
}

link::HResult GrpcHaldeBrowser::ListUnits(std::vector<link::HaldeUnit>& units) {
    // Cleared first, so a failing call leaves the vector empty.
    units.clear();
    rpc::ListUnitsReply reply;
    const auto context = m_connection->context(m_connection->endpoint().callTimeout);
    const grpc::Status status =
        m_connection->stub().ListUnits(context.get(), rpc::ListUnitsRequest{}, &reply);
    // A transport failure: statusFailure turns the gRPC status into a failure located at
    // ListUnits.
    if (!status.ok()) return fail(m_connection->statusFailure(status, HaldeCall::ListUnits));
    units.reserve(static_cast<std::size_t>(reply.units_size()));
    for (const rpc::Unit& unit : reply.units())
        units.push_back({unit.name(), unit.address(), unit.description()});
    return link::S_OK;
}

link::HResult GrpcHaldeBrowser::Browse(std::uint32_t& value, std::string& description,
                                       std::string& address) {
    // The outputs are reset on every path; value is never set to anything but 0 here.
    value = 0;
    description.clear();
    address.clear();
    if (!m_chooser) {
        m_lastFailure = makeFailure(0, 0, "This browser has no selection dialog.");
        return link::E_FAIL;
    }
    std::vector<link::HaldeUnit> units;
    // A failed listing returns its own result, and ListUnits has already stored the failure.
    if (const link::HResult hr = ListUnits(units); !link::succeeded(hr)) return hr;
    std::size_t chosen = 0;
    if (!m_chooser(units, chosen)) {
        m_lastFailure = makeFailure(0, 0, "No unit was chosen.");
        return kBrowseCancelled;
    }
    // The chooser's index is checked before use, so a choice out of range cannot read past the
    // units.
    if (chosen >= units.size()) {
        m_lastFailure = makeFailure(0, 0, "The choice names no unit of the list.");
        return link::E_FAIL;
    }
    description = units[chosen].description;
    address = units[chosen].address;
    return link::S_OK;
}

link::HResult GrpcHaldeBrowser::Resolve(const std::string& name, std::string& address) {
    address.clear();
    rpc::ResolveRequest request;
    request.set_name(name);
    rpc::ResolveReply reply;
    const auto context = m_connection->context(m_connection->endpoint().callTimeout);
    const grpc::Status status = m_connection->stub().Resolve(context.get(), request, &reply);
    if (!status.ok()) return fail(m_connection->statusFailure(status, HaldeCall::Resolve));
    // A call that reached the service can still fail there; that failure arrives in the reply and
    // is kept as sent.
    if (reply.has_failure()) return fail(fromWire(reply.failure()));
    address = reply.address();
    return link::S_OK;
}

}  // namespace orvento::remote
