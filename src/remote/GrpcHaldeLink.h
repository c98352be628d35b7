#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "link/HaldeInterfaces.h"
#include "remote/HaldeEndpoint.h"

namespace orvento::remote {

class HaldeConnection;

// The service's link object over gRPC: Open starts a session on the service, Request carries one
// request of that session, Close ends it. Every failure is kept for GetLastError, which answers
// from here: it works when the service is gone, too. Used from one thread at a time.
class GrpcHaldeLink final : public link::IHaldeLink {
public:
    // Connects to the service; nullptr with hr = E_FAIL (and why, when given) when it cannot be
    // reached within endpoint.connectTimeout.
    static std::unique_ptr<GrpcHaldeLink> create(const HaldeEndpoint& endpoint, link::HResult& hr,
                                                 std::string* why = nullptr);

    explicit GrpcHaldeLink(std::shared_ptr<HaldeConnection> connection);
    GrpcHaldeLink(const GrpcHaldeLink&) = delete;
    GrpcHaldeLink& operator=(const GrpcHaldeLink&) = delete;
    // Ends an open session.
    ~GrpcHaldeLink() override;

    // Opening again first closes the session that is open.
    link::HResult Open(const std::string& target) override;
    link::HResult Close() override;
    link::HResult Request(std::uint32_t flags, const link::ByteString& request,
                          link::ByteString& reply) override;
    // The last failure of this object; S_OK with major 0 when there was none.
    link::HResult GetLastError(link::HaldeLastError& error) override;

    bool isOpen() const { return !m_session.empty(); }
    // The service's id of the open session (16 bytes); empty when none is open.
    const std::string& session() const { return m_session; }
    // The identification text of the unit the open session reaches.
    const std::string& identification() const { return m_identification; }

private:
    link::HResult fail(link::HaldeLastError failure);

    std::shared_ptr<HaldeConnection> m_connection;
    std::string m_session;  // empty: none open
    std::string m_identification;
    std::optional<link::HaldeLastError> m_lastError;
};

}  // namespace orvento::remote
