#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/HaldeErrors.h"
#include "link/HaldeInterfaces.h"
#include "remote/HaldeEndpoint.h"

namespace orvento::remote {

class HaldeConnection;

using link::HaldeChooser;

// "Operation aborted": Browse ended without a choice.
inline constexpr link::HResult kBrowseCancelled = link::E_ABORT;

// The service's browser over gRPC. Browse asks the service for its units and hands them to the
// chooser given at construction (the program's own selection dialog); without a chooser Browse
// fails. Used from one thread at a time.
class GrpcHaldeBrowser final : public link::IHaldeBrowser {
public:
    // Connects to the service; nullptr with hr = E_FAIL (and why, when given) when it cannot be
    // reached within endpoint.connectTimeout.
    static std::unique_ptr<GrpcHaldeBrowser> create(const HaldeEndpoint& endpoint,
                                                    HaldeChooser chooser, link::HResult& hr,
                                                    std::string* why = nullptr);

    GrpcHaldeBrowser(std::shared_ptr<HaldeConnection> connection, HaldeChooser chooser);
    ~GrpcHaldeBrowser() override;

    link::HResult ListUnits(std::vector<link::HaldeUnit>& units) override;
    // Fails with kBrowseCancelled when the chooser chose nothing, E_FAIL without a chooser or
    // with a choice out of range.
    link::HResult Browse(std::uint32_t& value, std::string& description,
                         std::string& address) override;
    link::HResult Resolve(const std::string& name, std::string& address) override;

    // Why the last call failed, for a caller that shows it (the browser has no GetLastError).
    const link::HaldeLastError& lastFailure() const { return m_lastFailure; }

private:
    link::HResult fail(link::HaldeLastError failure);

    std::shared_ptr<HaldeConnection> m_connection;
    HaldeChooser m_chooser;
    link::HaldeLastError m_lastFailure;
};

}  // namespace orvento::remote
