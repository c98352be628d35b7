#include "ServiceConfig.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>

namespace orvento::halde {

std::string ListenAddress::text() const {
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& error) {
    ListenAddress address;
    std::string_view portText;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            error = "an IPv6 address is written [ADDRESS]:PORT";
            return std::nullopt;
        }
        address.host = std::string(text.substr(1, close - 1));
        address.ipv6 = true;
        portText = text.substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos || text.find(':') != colon) {
            error = "the listen address is HOST:PORT ([ADDRESS]:PORT for IPv6)";
            return std::nullopt;
        }
        address.host = std::string(text.substr(0, colon));
        portText = text.substr(colon + 1);
    }
    if (address.host.empty()) {
        error = "the listen address needs a host (0.0.0.0 for every interface)";
        return std::nullopt;
    }
    unsigned port = 0;
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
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

bool validateConfig(const ServiceConfig& config, std::string& error) {
    const auto address = parseListenAddress(config.listen, error);
    if (!address) return false;
    if (config.tlsCertificateFile.empty() != config.tlsKeyFile.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    for (const char c : config.token) {
        // The token travels in a metadata value: visible ASCII only.
        if (c < 0x21 || c > 0x7E) {
            error = "the token may hold visible ASCII characters only (no spaces)";
            return false;
        }
    }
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
