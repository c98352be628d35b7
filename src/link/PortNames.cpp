#include "link/PortNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orvento::link {

std::string portName(int number) {
    return "COM" + std::to_string(number);
}

std::string portLinkFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') return std::string(runtime) + "/orvento";
    return "/tmp/orvento-" + std::to_string(::getuid());
}

bool ensurePortLinkFolder() {
    const std::string folder = portLinkFolder();
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    // Under /tmp anyone could have made the folder first: use it only when it is ours and private.
    if (::lstat(folder.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0) {
        errno = EPERM;
        return false;
    }
    return true;
}

namespace {

std::string userLink(int number) {
    return portLinkFolder() + "/" + portName(number);
}

// The link itself, not what it points to: a link left behind by a simulator that has gone must
// fail loudly on open rather than let the port fall through to another device.
bool linkExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

PortSource portSource(int number, const ConfiguredDevice& configured) {
    if (linkExists(userLink(number))) return PortSource::UserLink;
    if (configured && configured(number)) return PortSource::Settings;
    return PortSource::Platform;
}

std::string resolvePort(int number, const ConfiguredDevice& configured) {
    switch (portSource(number, configured)) {
        case PortSource::UserLink:
            return userLink(number);
        case PortSource::Settings:
            return *configured(number);
        case PortSource::Platform:
            break;
    }
    return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace orvento::link
