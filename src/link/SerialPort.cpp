#include "link/SerialPort.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvento::link {

namespace {

bool ignorable(int err) {
    // Pseudo-terminals and some adapters have no modem lines.
    return err == ENOTTY || err == EINVAL || err == ENOTSUP || err == EOPNOTSUPP;
}

}  // namespace

std::string SerialOpenFailure::explain() const {
    switch (systemError) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return device +
                   " does not exist: check that the cable or adapter is plugged in and the "
                   "port number is right";
        case EACCES:
        case EPERM: {
            struct stat st {};
            if (::stat(device.c_str(), &st) != 0) return "permission denied on " + device;
            return permissionAdvice(device, {st.st_mode, st.st_uid, st.st_gid});
        }
        case EBUSY:
        case EWOULDBLOCK:
            return device + " is in use by another program: close it and try again";
        case ENOTTY:
            return device + " is not a serial port";
        default:
            return device + ": " + std::strerror(systemError);
    }
}

std::string permissionAdvice(const std::string& device, const DeviceOwnership& owner) {
    constexpr unsigned kGroupReadWrite = S_IRGRP | S_IWGRP;
    // A group is worth joining only when it may read and write the device; the superuser's group
    // is no group to put a user in.
    if ((owner.mode & kGroupReadWrite) == kGroupReadWrite && owner.gid != 0) {
        const group* g = ::getgrgid(owner.gid);
        const std::string name = g != nullptr ? g->gr_name : std::to_string(owner.gid);
        return "permission denied on " + device + ": add your user to the group '" + name +
               "' (for example: sudo usermod -aG " + name + " $USER) and log in again";
    }
    const passwd* p = ::getpwuid(owner.uid);
    const std::string user = p != nullptr ? p->pw_name : std::to_string(owner.uid);
    return "permission denied on " + device + ": only its owner '" + user +
           "' may use it; ask an administrator to give your user access (for example a udev "
           "rule that gives the device to a group you belong to)";
}

SerialPort::~SerialPort() {
    close();
}

bool SerialPort::open(const std::string& device, SerialOpenFailure& failure) {
    close();
    failure = {0, device};
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    auto fail = [&](int err) {
        failure.systemError = err;
        if (fd >= 0) ::close(fd);
        return false;
    };
    if (fd < 0) return fail(errno);
    if (!::isatty(fd)) return fail(ENOTTY);
    // Not shared: an advisory lock tells a second user (of ours or of any well-behaved program)
    // that the port is taken.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno);

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return fail(errno);
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return fail(errno);

    m_fd = fd;
    m_device = device;
    purge();
    return true;
}

void SerialPort::close() {
    if (m_fd < 0) return;
    // What is still on its way out (typically the acknowledgement of the unit's last answer) goes
    // first, for a bounded time; otherwise the unit repeats its answer to nobody. Output that
    // will not drain is discarded with the input, so that closing never blocks.
    const bool drained = drainOutput(kCloseDrainLimit);
    setModemLine(TIOCM_DTR, false);
    setModemLine(TIOCM_RTS, true);
    ::tcflush(m_fd, drained ? TCIFLUSH : TCIOFLUSH);
    ::close(m_fd);
    m_fd = -1;
    m_device.clear();
}

void SerialPort::setModemLine(int line, bool on) {
    if (m_fd < 0) return;
    // A device without modem lines refuses this; that is not an error for the link.
    if (::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line) != 0 && !ignorable(errno)) return;
}

void SerialPort::raiseDtrClearRts() {
    setModemLine(TIOCM_DTR, true);
    setModemLine(TIOCM_RTS, false);
}

bool SerialPort::drainOutput(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int pending = 0;
        // A device that cannot tell has nothing of ours left to wait for.
        if (::ioctl(m_fd, TIOCOUTQ, &pending) != 0 || pending <= 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::usleep(1000);
    }
}

void SerialPort::purge() {
    if (m_fd >= 0) ::tcflush(m_fd, TCIOFLUSH);
}

bool SerialPort::write(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                       std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::lock_guard lock(m_writeMutex);
    if (m_fd < 0) return false;
    return writeAll(first, deadline) && writeAll(second, deadline);
}

bool SerialPort::writeAll(std::span<const std::uint8_t> bytes,
                          std::chrono::steady_clock::time_point deadline) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    }
    return true;
}

long SerialPort::readAvailable(std::span<std::uint8_t> out) {
    if (m_fd < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(m_fd, out.data(), out.size());
        if (n >= 0) return n;  // 0: nothing there, a raw tty with VMIN = VTIME = 0 never blocks
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return 0;
        return -1;
    }
}

}  // namespace orvento::link
