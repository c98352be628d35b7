#pragma once

#include <string>

namespace orvento::sim {

// The per-user link COM<n> to a simulator's pseudo-terminal, so that the computer's port n reaches
// the simulator with no other set-up. A lock file COM<n>.lock beside the link is held for as long
// as the simulator runs: it tells a live simulator's link (refused) from one that a killed
// simulator left behind (replaced). A COM<n> that no simulator made is never touched.
class PortLink {
public:
    PortLink() = default;
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;
    ~PortLink();

    // Makes COM<number> point to device; false with a sentence for the user in error.
    bool claim(int number, const std::string& device, std::string& error);
    // Removes the link (when it still points to our device) and the lock file.
    void release();

    const std::string& path() const { return m_link; }

private:
    std::string m_link;
    std::string m_lockPath;
    std::string m_device;
    int m_lockFd = -1;
};

}  // namespace orvento::sim
