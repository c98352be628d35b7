#pragma once

#include "link/HaldeInterfaces.h"
#include "remote/GrpcHaldeBrowser.h"
#include "remote/HaldeEndpoint.h"

namespace orvento::remote {

// Factories that create the gRPC link and browser for the endpoint; each creation connects anew
// and fails (nullptr, hr = E_FAIL) when the service cannot be reached in time.
link::HaldeLinkFactory makeHaldeLinkFactory(const HaldeEndpoint& endpoint);
link::HaldeBrowserFactory makeHaldeBrowserFactory(const HaldeEndpoint& endpoint,
                                                  HaldeChooser chooser);

}  // namespace orvento::remote
