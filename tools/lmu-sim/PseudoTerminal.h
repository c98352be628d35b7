#pragma once

#include <string>

namespace orvento::sim {

// A pseudo-terminal for one simulated unit: the unit reads and writes the master side, the
// computer opens the slave device like a serial port. Both sides are raw (no echo, no line
// editing). The simulator keeps a descriptor of the slave open itself, so that the master never
// sees a hang-up while the computer closes and reopens the port.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal();

    // Opens a new pseudo-terminal; false with error set when the system has none to give.
    bool open(std::string& error);
    void close();

    int master() const { return m_master; }                 // non-blocking
    const std::string& device() const { return m_device; }  // the slave, e.g. /dev/pts/3

private:
    int m_master = -1;
    int m_slaveKeep = -1;
    std::string m_device;
};

}  // namespace orvento::sim
