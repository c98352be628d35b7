#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/TokenFile.h"
#include "remote/HaldeProtocol.h"

namespace orvento::halde {

// How the service listens and whom it serves.
struct ServiceConfig {
    std::string listen{remote::kDefaultServiceAddress};  // HOST:PORT or [IPv6]:PORT; port 0: any
    std::string token{};                                 // clients must present it when set
    std::string tlsCertificateFile{};                    // PEM; TLS when set, together with the key
    std::string tlsKeyFile{};
    bool insecure = false;  // allows a non-loopback address without TLS and token
    // Sessions one client (connection and token) may keep open, and all clients together.
    std::size_t sessionsPerClient = 8;
    std::size_t maxSessions = 64;
};

struct ListenAddress {
    std::string host;  // without brackets
    std::uint16_t port = 0;
    bool ipv6 = false;  // the host was bracketed

    // HOST:PORT as gRPC takes it, brackets restored.
    std::string text() const;
};

std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& error);

// localhost, 127.0.0.0/8 and ::1. Anything else (wildcards and names included) reaches the
// network.
bool isLoopbackHost(std::string_view host);

// The service reads its token file with the program's shared reader.
using core::readTokenFile;

// Why the service cannot listen on address, found by binding it for a moment: in use (by any
// program, on any of the host's addresses), not an address of this host, not allowed. Said with
// what to do; empty when nothing is in the way.
std::string listenFailure(const ListenAddress& address);

// Checks the configuration before anything listens: the address, TLS files in pairs, a usable
// token, and off loopback TLS and a token unless insecure. false with error telling what to do.
bool validateConfig(const ServiceConfig& config, std::string& error);

}  // namespace orvento::halde
