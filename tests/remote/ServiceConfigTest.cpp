// What the service agrees to listen on, checked before anything binds.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "HaldeServer.h"
#include "Processes.h"
#include "ServiceConfig.h"

namespace orvento::halde {
namespace {

// Case holds the expected host, the port and the canonical text() form; the rejected rows leave
// them empty.
TEST(HaldeListenConfigTest, ListenAddresses) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
        const char* canonical;
    };
    // IPv6 needs brackets, which the stored host drops and text() puts back. A bare port, an empty
    // host or port, a port over 65535, non-digits, a sign or an unbracketed IPv6 address all fail.
    const Case cases[] = {
        {"127.0.0.1:47813", true, "127.0.0.1", 47813, "127.0.0.1:47813"},
        {"localhost:0", true, "localhost", 0, "localhost:0"},
        {"[::1]:5000", true, "::1", 5000, "[::1]:5000"},
        {"0.0.0.0:65535", true, "0.0.0.0", 65535, "0.0.0.0:65535"},
        {"47813", false, "", 0, ""},
        {":47813", false, "", 0, ""},
        {"host:", false, "", 0, ""},
        {"host:65536", false, "", 0, ""},
        {"host:12ab", false, "", 0, ""},
        {"host:-1", false, "", 0, ""},
        {"::1:5000", false, "", 0, ""},
        {"[::1]5000", false, "", 0, ""},
        {"[::1", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto address = parseListenAddress(c.text, error);
        // When parsing fails, the error must also be non-empty.
        ASSERT_EQ(address.has_value(), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->text(), c.canonical);
    }
}

TEST(HaldeListenConfigTest, LoopbackHosts) {
    for (const char* host : {"localhost", "127.0.0.1", "127.1.2.3", "::1", "0:0:0:0:0:0:0:1"})
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    for (const char* host : {"0.0.0.0", "::", "10.0.0.1", "128.0.0.1", "192.168.1.5", "example.org",
                             "localhost.example.org", "::ffff:127.0.0.1", ""})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
}

// Each error is a piece the message must contain, mostly the option the user needs to add.
// Loopback needs neither TLS nor a token, while other addresses need both unless insecure is set.
TEST(HaldeListenConfigTest, OffLoopbackNeedsTlsAndTokenOrInsecure) {
    struct Case {
        const char* name;
        ServiceConfig config;
        const char* error;  // empty: accepted
    };
    // Certificate and key must come together, the token must be visible ASCII, and
    // sessionsPerClient must be at least 1 and at most maxSessions, where equal values are
    // allowed.
    const Case cases[] = {
        {"default", {}, ""},
        {"loopback with token, no TLS", {.listen = "127.0.0.1:0", .token = "t"}, ""},
        {"IPv6 loopback", {.listen = "[::1]:0"}, ""},
        {"wildcard without TLS", {.listen = "0.0.0.0:0"}, "--tls-cert"},
        {"IPv6 wildcard without TLS", {.listen = "[::]:0"}, "--tls-cert"},
        {"LAN address with token only", {.listen = "192.168.1.5:0", .token = "t"}, "--tls-cert"},
        {"LAN address with TLS but no token",
         {.listen = "192.168.1.5:0", .tlsCertificateFile = "c", .tlsKeyFile = "k"},
         "--token"},
        {"LAN address with TLS and token",
         {.listen = "192.168.1.5:0", .token = "t", .tlsCertificateFile = "c", .tlsKeyFile = "k"},
         ""},
        {"LAN address, insecure", {.listen = "192.168.1.5:0", .insecure = true}, ""},
        {"a host name is not loopback", {.listen = "myhost:0"}, "--tls-cert"},
        {"certificate without key", {.tlsCertificateFile = "c"}, "go together"},
        {"key without certificate", {.tlsKeyFile = "k"}, "go together"},
        {"token with a space", {.token = "a b"}, "visible ASCII"},
        {"token with a line end", {.token = "a\nb"}, "visible ASCII"},
        {"bad address", {.listen = "nowhere"}, "HOST:PORT"},
        {"one session for one client", {.sessionsPerClient = 1, .maxSessions = 1}, ""},
        {"no session for a client", {.sessionsPerClient = 0}, "at least one session"},
        {"fewer sessions in all than for one client",
         {.sessionsPerClient = 8, .maxSessions = 4},
         "at least one session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const bool ok = validateConfig(c.config, error);
        // An empty expected error marks a config that must be accepted.
        if (*c.error == '\0') {
            EXPECT_TRUE(ok) << error;
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// A socket listening on an ephemeral loopback port, as another program would.
class Listener {
public:
    // Binding port 0 lets the kernel pick a free port, which getsockname then reads back. Any
    // failure leaves m_port at 0, and the tests assert against that.
    Listener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~Listener() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::uint16_t port() const { return m_port; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// listenFailure returns an empty string when the address could be bound. Otherwise it returns
// "cannot listen on HOST:PORT: ", then the reason, then a hint to give another --listen.
TEST(HaldeListenFailureTest, SaysWhyTheAddressCannotBeBound) {
    Listener other;
    ASSERT_NE(other.port(), 0);
    struct Case {
        const char* name;
        ListenAddress address;
        const char* reason;  // empty: nothing in the way
    };
    const Case cases[] = {
        {"in use", {"127.0.0.1", other.port()}, "address in use"},
        {"in use on one of the name's addresses", {"localhost", other.port()}, "address in use"},
        {"not of this host", {"192.0.2.1", 47813}, "192.0.2.1 is not an address of this host"},
        {"free", {"127.0.0.1", 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = listenFailure(c.address);
        if (*c.reason == '\0') {
            EXPECT_EQ(text, "");
            continue;
        }
        // rfind from position 0 tests only that the text starts with this prefix.
        EXPECT_EQ(text.rfind("cannot listen on " + c.address.text() + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_NE(text.find("another --listen"), std::string::npos) << text;
    }
}

// gRPC would share the port with the first server; the second must be refused instead.
TEST(HaldeListenFailureTest, ASecondServerOnTheSameAddressDoesNotStart) {
    HaldeServer first;
    std::string error;
    // first listens on port 0; address() reports the real bound port, which second then asks for.
    ASSERT_TRUE(first.start({.listen = "127.0.0.1:0"}, {}, {}, error)) << error;
    HaldeServer second;
    EXPECT_FALSE(second.start({.listen = first.address()}, {}, {}, error));
    EXPECT_NE(error.find(first.address() + ": address in use"), std::string::npos) << error;
    // A failed start leaves no service behind.
    EXPECT_EQ(second.service(), nullptr);

    // A plain socket from another program must block the start just as a gRPC server does.
    Listener other;
    ASSERT_NE(other.port(), 0);
    HaldeServer third;
    EXPECT_FALSE(
        third.start({.listen = "127.0.0.1:" + std::to_string(other.port())}, {}, {}, error));
    EXPECT_NE(error.find("address in use"), std::string::npos) << error;
}

}  // namespace
}  // namespace orvento::halde
