/*
 * Wraps creation of the gRPC link and browser in factories that copy the endpoint, and the
 * chooser, into the returned function, so each call connects anew with those settings.
 */
#include "remote/HaldeFactories.h"

#include <utility>

#include "remote/GrpcHaldeLink.h"

namespace orvento::remote {

link::HaldeLinkFactory makeHaldeLinkFactory(const HaldeEndpoint& endpoint) {
    return [endpoint](link::HResult& hr) -> std::unique_ptr<link::IHaldeLink> {
        // No why pointer is passed, so the reason a connection failed is not returned.
        return GrpcHaldeLink::create(endpoint, hr);
    };
}

link::HaldeBrowserFactory makeHaldeBrowserFactory(const HaldeEndpoint& endpoint,
                                                  HaldeChooser chooser) {
    return [endpoint, chooser = std::move(chooser)](
               link::HResult& hr) -> std::unique_ptr<link::IHaldeBrowser> {
        return GrpcHaldeBrowser::create(endpoint, chooser, hr);
    };
}

}  // namespace orvento::remote
