#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "link/CommDriver.h"
#include "link/CommHandler.h"
#include "link/FbusLink.h"

namespace orvento::link {

// The driver for a unit on a local serial port: a worker thread (FbusThreadFunction) opens the
// link, drains the handler's send queue one exchange at a time, and enters and leaves
// commissioning mode. Unsolicited messages and restart indications arrive on this window as
// WM_FBUS_INDICATION and are taken with FbusPoll.
class CFbusDriver final : public CCommDriver {
public:
    static constexpr int kReplyTimeout = 2;  // s

    // link: the link to drive; the process-wide one unless a test brings its own.
    explicit CFbusDriver(core::MessageLoop& loop, FbusLink& link, int replyTimeout = kReplyTimeout);
    ~CFbusDriver() override;

    // target: a port number as text ("0", "33" and other texts outside 1..32 mean port 1), or a
    // device path starting with '/'.
    void InitSystem(CCommHandler& handler, const std::string& target) override;

    core::LResult onMessage(core::Message& msg) override;

    // The port a target text names.
    static PortSpec portOf(const std::string& target);

private:
    void FbusThreadFunction();
    void drain(bool& stopRequested) override;
    std::unique_ptr<core::LmuMessage> exchange(const core::LmuMessage& record) override;
    bool transportLost() const override;
    // The port's device went away: the link ends as a failed connection, once.
    void deviceLost();

    FbusLink& m_link;
    int m_replyTimeout = kReplyTimeout;
    PortSpec m_port;
    std::thread m_worker;
    std::atomic<bool> m_opening{false};
    bool m_lostReported = false;  // user-interface thread
};

// Creates local drivers on link (remote connections get no driver from this factory).
DriverFactory localDriverFactory(FbusLink& link, int replyTimeout = CFbusDriver::kReplyTimeout);

}  // namespace orvento::link
