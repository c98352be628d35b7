/*
 * Checks the service's listen address and configuration before anything listens.
 * parseListenAddress splits HOST:PORT or [ADDRESS]:PORT into a ListenAddress, and text() rebuilds
 * the bracketed form. validateConfig calls it first, then checks the TLS file pair, the token and
 * the session limits, and uses isLoopbackHost to decide whether a network address needs
 * protection. listenFailure probes separately by binding each resolved address for a moment and
 * turns the errno into advice.
 */
#include "ServiceConfig.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/TokenFile.h"

namespace orvento::halde {

std::string ListenAddress::text() const {
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& error) {
    ListenAddress address;
    std::string_view portText;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        // A bracket must be followed at once by a colon. "[::1]" alone or "[::1]x80" is refused
        // here, while "[::1]:" passes on to the empty port check below.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            error = "an IPv6 address is written [ADDRESS]:PORT";
            return std::nullopt;
        }
        address.host = std::string(text.substr(1, close - 1));
        address.ipv6 = true;
        portText = text.substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        // Exactly one colon is allowed, so an unbracketed IPv6 address such as ::1:80 is refused
        // rather than split at its last colon.
        if (colon == std::string_view::npos || text.find(':') != colon) {
            error = "the listen address is HOST:PORT ([ADDRESS]:PORT for IPv6)";
            return std::nullopt;
        }
        address.host = std::string(text.substr(0, colon));
        portText = text.substr(colon + 1);
    }
    // Catches both ":8080" and "[]:8080".
    if (address.host.empty()) {
        error = "the listen address needs a host (0.0.0.0 for every interface)";
        return std::nullopt;
    }
    unsigned port = 0;
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // from_chars takes no sign or spaces. Requiring the end of portText rejects trailing text such
    // as "80x", and the range check rejects e.g. 70000.
    if (portText.empty() || ec != std::errc{} || end != portText.data() + portText.size() ||
        port > 65535) {
        error = "the port must be a number from 0 to 65535";
        return std::nullopt;
    }
    address.port = static_cast<std::uint16_t>(port);
    return address;
}

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost") return true;
    const std::string text(host);
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1)
        return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    return false;
}

std::string listenFailure(const ListenAddress& address) {
    const std::string where = "cannot listen on " + address.text() + ": ";
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    // A host that does not resolve is reported without probing anything.
    if (::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        return where + address.host + " is not a name this host knows: choose another --listen " +
               "address";
    // Bound as gRPC binds (SO_REUSEADDR, so that connections of a service stopped a moment ago
    // do not count), and let go at once.
    int reason = 0;
    // reason holds the latest errno, except that once EADDRINUSE is recorded it is kept, so an
    // address in use on any resolved address decides the message.
    bool bound = false;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            if (reason != EADDRINUSE) reason = errno;
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0)
            bound = true;
        else if (reason != EADDRINUSE)
            reason = errno;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    // gRPC listens when one of the host's addresses binds; one of them in use is refused all the
    // same, or clients of that name would reach the other program on it.
    if (bound && reason != EADDRINUSE) return {};
    // Reached when nothing bound or some address was in use; binding a port below 1024 without
    // privileges, for example, gives EACCES.
    switch (reason) {
        case EADDRINUSE:
            return where +
                   "address in use: another program (another haldesvc?) listens there; stop it, "
                   "or choose another --listen address";
        case EADDRNOTAVAIL:
            return where + address.host +
                   " is not an address of this host: choose another --listen address";
        case EACCES:
            return where + "permission denied (ports below 1024 need privileges): choose " +
                   "another --listen port";
        default:
            return where + std::strerror(reason) + ": choose another --listen address";
    }
}

bool validateConfig(const ServiceConfig& config, std::string& error) {
    const auto address = parseListenAddress(config.listen, error);
    if (!address) return false;
    // Both TLS files set, or neither; one alone fails.
    if (config.tlsCertificateFile.empty() != config.tlsKeyFile.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    // An empty token means clients present none, so only a non-empty one is vetted.
    if (!config.token.empty()) {
        if (const std::string problem = core::tokenProblem(config.token); !problem.empty()) {
            error = "--token: " + problem;
            return false;
        }
    }
    // sessionsPerClient 0 fails, and so do 8 per client with maxSessions 4; the defaults 8 and 64
    // pass.
    if (config.sessionsPerClient == 0 || config.maxSessions < config.sessionsPerClient) {
        error =
            "the service must allow a client at least one session, and all clients together at "
            "least as many as one";
        return false;
    }
    const bool tls = !config.tlsCertificateFile.empty();
    if (!isLoopbackHost(address->host) && !config.insecure && (!tls || config.token.empty())) {
        error = address->host +
                " is not a loopback address: to listen there, give --tls-cert, --tls-key and "
                "--token (or --insecure)";
        return false;
    }
    return true;
}

}  // namespace orvento::halde
