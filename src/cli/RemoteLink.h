#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "link/HaldeInterfaces.h"
#include "remote/HaldeEndpoint.h"

namespace orvento::cli {

// What orvento-cli learns from the Halde link objects its remote driver uses, beside the driver's
// own texts: the service's failure code behind the last failed call (so that the tool can say what
// went wrong in its own words) and the identification text of the unit that was opened.
// Written by the driver's worker, read by the tool's thread.
class RemoteLinkLog {
public:
    // The failure of the last call when it failed; nothing after a call that succeeded.
    std::optional<link::HaldeLastError> failure() const;
    // Why the service could not be reached at all, when it could not.
    std::string unreachable() const;
    // The unit's identification text as the service reported it when opening the unit.
    std::string identification() const;

    void setFailure(std::optional<link::HaldeLastError> failure);
    void setUnreachable(std::string why);
    void setIdentification(std::string text);

private:
    mutable std::mutex m_mutex;
    std::optional<link::HaldeLastError> m_failure;
    std::string m_unreachable;
    std::string m_identification;
};

// Creates the gRPC link for the endpoint, wrapped so that what it reports lands in log.
link::HaldeLinkFactory recordingLinkFactory(const remote::HaldeEndpoint& endpoint,
                                            std::shared_ptr<RemoteLinkLog> log);

// One line on a failure of the Halde service or of a unit behind it, for the user: what went wrong
// and what to do. address: the unit's address when the call named one.
std::string remoteFailureText(const link::HaldeLastError& failure,
                              const remote::HaldeEndpoint& endpoint,
                              const std::string& address = {});

}  // namespace orvento::cli
