/*
 * Opens a pseudo-terminal pair, records the slave's device path, keeps a slave descriptor of its
 * own open, then makes the shared settings raw and the master non-blocking. close() undoes all of
 * this. It runs first in open(), on any failed step and in the destructor, so a half-opened
 * terminal never remains.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvento::sim {

PseudoTerminal::~PseudoTerminal() {
    close();
}

bool PseudoTerminal::open(std::string& error) {
    close();
    // Each failure names its step with errno's text and closes what the earlier steps opened, so
    // after a false result master() is -1 and device() is empty.
    auto fail = [&](const char* step) {
        error =
            std::string("cannot open a pseudo-terminal (") + step + "): " + std::strerror(errno);
        close();
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) return fail("posix_openpt");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return fail("unlockpt");
    std::array<char, 128> name{};
    if (::ptsname_r(m_master, name.data(), name.size()) != 0) return fail("ptsname");
    m_device = name.data();
    m_slaveKeep = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeep < 0) return fail("slave");
    // Master and slave share one set of settings: raw, so that no byte is echoed or changed.
    termios tio{};
    if (::tcgetattr(m_master, &tio) != 0) return fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(m_master, TCSANOW, &tio) != 0) return fail("tcsetattr");
    const int flags = ::fcntl(m_master, F_GETFL);
    if (flags < 0 || ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");
    return true;
}

void PseudoTerminal::close() {
    if (m_slaveKeep >= 0) ::close(m_slaveKeep);
    if (m_master >= 0) ::close(m_master);
    m_slaveKeep = m_master = -1;
    m_device.clear();
}

}  // namespace orvento::sim
