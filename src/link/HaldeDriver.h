#pragma once

#include <memory>
#include <string>
#include <thread>

#include "link/CommDriver.h"
#include "link/CommHandler.h"
#include "link/HaldeInterfaces.h"

namespace orvento::link {

// The driver for a unit reached through the Halde service. InitSystem creates the service's link
// object; a worker thread (HaldeThreadFunction) opens the target, checks the link with a mode
// query, drains the handler's send queue one request at a time, and enters and leaves
// commissioning mode. Records travel translated ("S" requests, "T" replies, see HaldeTranslation).
//
// The link object is created on the user-interface thread and used only by the worker after that.
//
// Destruction stops the worker and waits for it. A worker inside a link call finishes that call
// first: the driver has no way to cut a call short, so a Cancel while Open or a request hangs
// waits until the link's own time limit ends the call. Nothing the worker does meanwhile waits for
// the user-interface thread (it only posts), so the wait cannot deadlock. A stop that arrives while
// Open runs is seen as soon as Open returns: the link is closed without the check request and
// nothing more is reported.
class CHaldeDriver final : public CCommDriver {
public:
    CHaldeDriver(core::MessageLoop& loop, HaldeLinkFactory linkFactory);
    ~CHaldeDriver() override;

    // target: the unit's address as the browser gave it; surrounding white space is ignored.
    void InitSystem(CCommHandler& handler, const std::string& target) override;

private:
    void HaldeThreadFunction();
    bool openLink(const std::string& target);
    void drain(bool& stopRequested) override;
    // One request for record; the record handed back, or nothing when the request failed.
    std::unique_ptr<core::LmuMessage> exchange(const core::LmuMessage& record) override;
    // The description of hr, asking the link for the service's reason while it exists.
    std::string describe(HResult hr);
    void releaseLink(bool close);

    HaldeLinkFactory m_linkFactory;
    std::unique_ptr<IHaldeLink> m_link;
    std::string m_target;
    std::thread m_worker;
};

// Creates remote drivers on links from linkFactory (local connections get no driver from this
// factory).
DriverFactory remoteDriverFactory(HaldeLinkFactory linkFactory);

// Local connections from local, remote ones from remote; either may be empty (no driver of that
// kind).
DriverFactory combinedDriverFactory(DriverFactory local, DriverFactory remote);

}  // namespace orvento::link
