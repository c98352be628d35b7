#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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
// The link object is created on the user-interface thread and used only by the worker after that;
// the destructor may also cancel its call in flight (IHaldeLink::Cancel is thread-safe).
//
// Destruction stops the worker and waits for it. A stopping worker leaves commissioning mode and
// closes the link; with a service that answers this takes milliseconds, so it is given
// kStopGrace. A worker still busy after that is inside a call that hangs: the link's call is
// cancelled, the remaining steps fail at once, and the wait ends soon after, whatever the
// service does. Nothing the worker does waits for the user-interface thread (it only posts), so
// the wait cannot deadlock. A stop that arrives while Open runs is seen when Open returns, or is
// cancelled: the link is closed without the check request and nothing more is reported; the
// same for a link check that fails or is cancelled after a stop.
class CHaldeDriver final : public CCommDriver {
public:
    // How long a stopping worker may take before its link call is cancelled.
    static constexpr std::chrono::milliseconds kStopGrace{200};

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
    // Waits up to limit for the worker to end; true when it did.
    bool waitForWorker(std::chrono::milliseconds limit);
    void cancelLink();

    HaldeLinkFactory m_linkFactory;
    std::mutex m_linkMutex;  // replacing m_link on the worker against cancelLink
    std::unique_ptr<IHaldeLink> m_link;
    std::string m_target;
    std::thread m_worker;
    std::mutex m_endMutex;
    std::condition_variable m_ended;
    bool m_workerEnded = false;
};

// Creates remote drivers on links from linkFactory (local connections get no driver from this
// factory).
DriverFactory remoteDriverFactory(HaldeLinkFactory linkFactory);

// Local connections from local, remote ones from remote; either may be empty (no driver of that
// kind).
DriverFactory combinedDriverFactory(DriverFactory local, DriverFactory remote);

}  // namespace orvento::link
