#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "PtyUnit.h"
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
class UnitPort {
public:
    explicit UnitPort(UnitConfig config);
    UnitPort(const UnitPort&) = delete;
    UnitPort& operator=(const UnitPort&) = delete;
    ~UnitPort();

    // Starts what the unit needs before any session (the simulated unit); false with error set.
    bool start(std::string& error);

    // One more session: opens the link when it is the first; the unit's identification text.
    bool acquire(std::string& identification, link::HaldeLastError& failure);
    // One session less: closes the link after the last.
    void release();
    // Sends one unit message (type first) and takes the unit's answer the same way.
    bool exchange(std::span<const std::uint8_t> message, std::vector<std::uint8_t>& answer,
                  link::HaldeLastError& failure);
    // Ends a running exchange and closes the link at once: the service is stopping.
    void abort();

    const UnitConfig& config() const { return m_config; }
    // The device the link opens.
    std::string device() const;
    int sessions() const;

    // The simulated unit (null for a serial one), for looking at it.
    sim::PtyUnit* simulated() { return m_simulated.get(); }

private:
    UnitConfig m_config;
    std::unique_ptr<sim::PtyUnit> m_simulated;
    link::FbusLink m_link;       // closed before the simulated unit goes (declared after it)
    mutable std::mutex m_mutex;  // opening and closing
    int m_sessions = 0;
    std::string m_identification;
};

}  // namespace orvento::halde
