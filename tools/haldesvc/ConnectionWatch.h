#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvento::halde {

// Which clients are still connected to one gRPC server of this process, as gRPC's channelz
// registry reports its sockets. The server is found by its channelz id: the one that appeared
// between servers() before and after it was built.
class ConnectionWatch {
public:
    // The channelz ids of the servers in this process.
    static std::set<std::int64_t> servers();

    void watch(std::int64_t server) { m_server = server; }
    bool watching() const { return m_server != 0; }

    // The peers of the watched server's open connections, named as ServerContext::peer() names
    // them ("ipv4:127.0.0.1:40312"); nothing when no server is watched or channelz cannot tell.
    std::optional<std::vector<std::string>> peers() const;

private:
    std::atomic<std::int64_t> m_server{0};  // 0: none (channelz ids start at 1)
};

}  // namespace orvento::halde
