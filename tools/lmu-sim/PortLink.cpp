/*
 * Claims a numbered port by putting a symbolic link to the device in the shared port folder,
 * guarded by an exclusive flock on a sibling ".lock" file that also holds the claimer's process
 * id. claim first drops any earlier claim, takes the lock, replaces a link only when it looks left
 * by a simulator, makes the link and writes the pid; release, also run by the destructor, undoes
 * it. A m_lockFd of -1 means nothing is held.
 */
#include "PortLink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "link/PortNames.h"

namespace orvento::sim {

namespace {

// What a symbolic link points to; empty when path is no symbolic link.
std::string linkTarget(const std::string& path) {
    // readlink writes no NUL and returns the length, so the text is built from n; it fails, giving
    // an empty result, on a missing path or a path that is no link.
    std::array<char, 4096> target{};
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    return n > 0 ? std::string(target.data(), static_cast<std::size_t>(n)) : std::string();
}

// The holder's process id as it wrote it at the start of the lock file, with trailing newlines and
// spaces removed; empty when nothing could be read.
std::string pidIn(int fd) {
    std::array<char, 32> text{};
    const ssize_t n = ::pread(fd, text.data(), text.size() - 1, 0);
    std::string pid = n > 0 ? std::string(text.data(), static_cast<std::size_t>(n)) : "";
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    return pid;
}

// Same device and inode: the open descriptor is still the file lockPath names, not one unlinked
// and made anew after we opened it.
bool sameFile(int fd, const std::string& path) {
    struct stat a {};
    struct stat b {};
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

PortLink::~PortLink() {
    release();
}

// On any failure error is set and false returned, with nothing held, since the earlier claim is
// released first.
bool PortLink::claim(int number, const std::string& device, std::string& error) {
    release();
    const std::string name = link::portName(number);
    if (number < link::kMinPort || number > link::kMaxPort) {
        error = "port " + std::to_string(number) + " is not between " +
                std::to_string(link::kMinPort) + " and " + std::to_string(link::kMaxPort);
        return false;
    }
    if (!link::ensurePortLinkFolder()) {
        error =
            "cannot use the port folder " + link::portLinkFolder() + ": " + std::strerror(errno);
        return false;
    }
    const std::string linkPath = link::portLinkFolder() + "/" + name;
    const std::string lockPath = linkPath + ".lock";

    // Take the lock file; a simulator that removed it meanwhile makes us try again on a new one.
    int fd = -1;
    bool created = false;
    // O_EXCL tells whether the file was new; if it exists it is opened as it is, and LOCK_NB makes
    // a lock held elsewhere fail at once instead of waiting.
    for (int attempt = 0; attempt < 5 && fd < 0; ++attempt) {
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot open " + lockPath + ": " + std::strerror(errno);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const std::string pid = pidIn(fd);
            ::close(fd);
            error = name + " is served by another simulator" +
                    (pid.empty() ? std::string() : " (process " + pid + ")") +
                    ": stop it or choose another --port";
            return false;
        }
        // A lock on a file that has since been unlinked guards nothing, so it is closed and the
        // loop tries again, up to five times.
        if (!sameFile(fd, lockPath)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        error = "cannot lock " + lockPath;
        return false;
    }
    // A lock file is removed only if this call made it, so one found already there stays.
    auto giveUp = [&](std::string why) {
        error = std::move(why);
        if (created) ::unlink(lockPath.c_str());
        ::close(fd);
        return false;
    };

    struct stat st {};
    if (::lstat(linkPath.c_str(), &st) == 0) {
        // Ours to replace only when a simulator left it: its lock file was there and unheld, and
        // it points to a pseudo-terminal as ours do.
        const std::string target = S_ISLNK(st.st_mode) ? linkTarget(linkPath) : std::string();
        // A freshly made lock file means no simulator held this port, so whatever sits at the link
        // path is someone else's.
        if (created || !target.starts_with("/dev/pts/")) {
            return giveUp(linkPath + " already exists and was not made by a simulator" +
                          (target.empty() ? std::string() : " (it points to " + target + ")") +
                          ": remove it or choose another --port");
        }
        // ENOENT is accepted: the link may have gone since it was looked at.
        if (::unlink(linkPath.c_str()) != 0 && errno != ENOENT)
            return giveUp("cannot remove the stale " + linkPath + ": " + std::strerror(errno));
    } else if (errno != ENOENT) {
        return giveUp("cannot look at " + linkPath + ": " + std::strerror(errno));
    }
    if (::symlink(device.c_str(), linkPath.c_str()) != 0)
        return giveUp("cannot create " + linkPath + ": " + std::strerror(errno));

    const std::string pid = std::to_string(::getpid()) + "\n";
    // A failed truncate or write only leaves the pid out, which pidIn then reports as empty.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    m_link = linkPath;
    m_lockPath = lockPath;
    m_device = device;
    m_lockFd = fd;
    return true;
}

void PortLink::release() {
    // Nothing is held, so a second call, or the destructor after a failed claim, does nothing.
    if (m_lockFd < 0) return;
    // The link first: a lock file without a link is harmless, a link without one is not ours.
    if (linkTarget(m_link) == m_device) ::unlink(m_link.c_str());
    ::unlink(m_lockPath.c_str());
    ::close(m_lockFd);
    m_lockFd = -1;
    m_link.clear();
    m_lockPath.clear();
    m_device.clear();
}

}  // namespace orvento::sim
