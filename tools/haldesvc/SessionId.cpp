#include "SessionId.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvento::halde {

bool newSessionId(std::string& id, std::string& error) {
    // getrandom() reads the kernel's random source (the one behind /dev/urandom) and waits only
    // until it has been seeded after boot. std::random_device promises nothing of the kind: the
    // standard lets it be a fixed-seed engine, and the library may take a CPU instruction instead.
    std::string bytes(kSessionIdSize, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::string("the system's random source failed: ") +
                    (n < 0 ? std::strerror(errno) : "no bytes");
            return false;
        }
        filled += static_cast<std::size_t>(n);
    }
    id = std::move(bytes);
    return true;
}

std::string sessionTag(std::string_view id) {
    if (id.empty()) return "(none)";
    std::string tag;
    for (std::size_t i = 0; i < id.size() && i < 4; ++i) {
        char text[4];
        std::snprintf(text, sizeof text, "%02x",
                      static_cast<unsigned>(static_cast<unsigned char>(id[i])));
        tag += text;
    }
    return tag + "...";
}

}  // namespace orvento::halde
