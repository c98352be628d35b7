#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "PtyUnit.h"
#include "RequestMapping.h"
#include "ServiceCodes.h"
#include "UnitsFile.h"
#include "link/FbusLink.h"
#include "link/HaldeInterfaces.h"

namespace orvento::halde {

// One unit the service serves, with its own link: a serial device, or a simulated unit that the
// service hosts on a pseudo-terminal of its own and reaches through the same link library, so
// both backends take the same road.
//
// The link is opened by the first session that opens the unit and closed when the last one
// closes; the sessions share it, one exchange at a time.
//
// The unit has one commissioning mode and one update transaction for everybody, so a session that
// puts it into commissioning mode or opens an update holds the unit: until it leaves the mode and
// ends the update, or its session ends, requests of other sessions that would change the unit
// (writes, mode changes, updates, downloads) are refused with kServiceUnitInUse. Their reads go
// on. Requests that change the unit go one at a time, each with its check of who holds the unit,
// so two sessions cannot both take it.
class UnitPort {
public:
    explicit UnitPort(UnitConfig config);
    UnitPort(const UnitPort&) = delete;
    UnitPort& operator=(const UnitPort&) = delete;
    ~UnitPort();

    // Starts what the unit needs before any session (the simulated unit); false with error set.
    bool start(std::string& error);

    // One more session (its id): opens the link when it is the first; the unit's identification
    // text.
    bool acquire(const std::string& session, std::string& identification,
                 link::HaldeLastError& failure);
    // One session less: lets go of the unit when the session held it, closes the link after the
    // last.
    void release(const std::string& session);
    // Sends one unit message (type first) of session and takes the unit's answer the same way.
    bool exchange(const std::string& session, std::span<const std::uint8_t> message,
                  std::vector<std::uint8_t>& answer, link::HaldeLastError& failure);
    // Ends a running exchange and closes the link at once: the service is stopping.
    void abort();

    const UnitConfig& config() const { return m_config; }
    // The device the link opens.
    std::string device() const;
    int sessions() const;
    // The session that holds the unit; empty when none does.
    std::string holder() const;

    // The simulated unit (null for a serial one), for looking at it.
    sim::PtyUnit* simulated() { return m_simulated.get(); }

private:
    // What the answer (or its absence) to a request of session says about its hold on the unit.
    void settle(const std::string& session, UnitEffect effect, bool answered,
                std::span<const std::uint8_t> answer);

    UnitConfig m_config;
    std::unique_ptr<sim::PtyUnit> m_simulated;
    link::FbusLink m_link;       // closed before the simulated unit goes (declared after it)
    mutable std::mutex m_mutex;  // opening, closing, and who holds the unit
    std::set<std::string> m_sessions;
    std::string m_identification;
    std::string m_holder;          // the session holding the unit; empty: none
    bool m_commissioning = false;  // the holder put the unit into commissioning mode
    bool m_updating = false;       // the holder opened an update
    std::mutex m_changeTurn;       // held by a request that changes the unit, from check to answer
};

}  // namespace orvento::halde
