#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

namespace orvento::link {

// Why a port could not be opened, with what the system said.
struct SerialOpenFailure {
    int systemError = 0;  // errno
    std::string device;

    // One sentence for the user: what went wrong and what to do about it.
    std::string explain() const;
};

// Who may use a device: its mode bits and owning user and group.
struct DeviceOwnership {
    unsigned mode = 0;
    unsigned uid = 0;
    unsigned gid = 0;
};

// What to do about a device that refused us: join the group that may read and write it, or, when
// no such group exists, ask for access from the owner's side.
std::string permissionAdvice(const std::string& device, const DeviceOwnership& owner);

// A serial device (or pseudo-terminal) set up for the unit link: 115200 baud, 8 data bits, no
// parity, one stop bit, raw, no flow control. Held exclusively: a second open of the same device
// fails as busy. Writes from several threads are serialised whole, so frames never interleave.
class SerialPort {
public:
    SerialPort() = default;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort();

    bool open(const std::string& device, SerialOpenFailure& failure);
    static constexpr std::chrono::milliseconds kCloseDrainLimit{100};

    // Lets pending output drain (at most kCloseDrainLimit), clears DTR, raises RTS, discards
    // unread input (and output that did not drain) and closes.
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string& device() const { return m_device; }

    // Raises DTR, then clears RTS. Devices without modem lines (pseudo-terminals) are fine.
    void raiseDtrClearRts();
    // Discards unread input and unwritten output.
    void purge();

    // Writes all parts in order as one uninterrupted piece; false when the device fails or does not
    // take the bytes within the timeout.
    bool write(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second = {},
               std::chrono::milliseconds timeout = std::chrono::seconds(2));
    // Reads what is buffered, without waiting. Returns bytes read, 0 when nothing is there, -1 on
    // error (device gone).
    long readAvailable(std::span<std::uint8_t> out);

private:
    bool writeAll(std::span<const std::uint8_t> bytes,
                  std::chrono::steady_clock::time_point deadline);
    void setModemLine(int line, bool on);
    // Waits until the device has sent everything written; false when limit passed first.
    bool drainOutput(std::chrono::milliseconds limit);

    int m_fd = -1;
    std::string m_device;
    std::mutex m_writeMutex;
};

}  // namespace orvento::link
