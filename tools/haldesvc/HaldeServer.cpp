#include "HaldeServer.h"

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace orvento::halde {

namespace {

// Requests are unit messages of at most a few kilobytes; nothing a client sends is larger.
constexpr int kMaxReceivedMessage = 64 * 1024;

bool readPem(const std::string& path, std::string& contents, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    contents = text.str();
    if (!in || in.bad() || contents.empty()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

}  // namespace

HaldeServer::HaldeServer() = default;

HaldeServer::~HaldeServer() {
    stop();
}

bool HaldeServer::start(const ServiceConfig& config, std::vector<UnitConfig> units,
                        HaldeService::Log log, std::string& error) {
    if (!validateConfig(config, error)) return false;
    const auto listen = parseListenAddress(config.listen, error);

    std::shared_ptr<grpc::ServerCredentials> credentials;
    if (config.tlsCertificateFile.empty()) {
        credentials = grpc::InsecureServerCredentials();
    } else {
        grpc::SslServerCredentialsOptions::PemKeyCertPair pair;
        if (!readPem(config.tlsKeyFile, pair.private_key, error) ||
            !readPem(config.tlsCertificateFile, pair.cert_chain, error))
            return false;
        grpc::SslServerCredentialsOptions options;
        options.pem_key_cert_pairs.push_back(std::move(pair));
        credentials = grpc::SslServerCredentials(options);
    }

    // An address in use is told plainly before gRPC tries it (and logs its own account).
    if (listen->port != 0) {
        error = listenFailure(*listen);
        if (!error.empty()) return false;
    }

    std::vector<std::unique_ptr<UnitPort>> ports;
    for (UnitConfig& unit : units) {
        ports.push_back(std::make_unique<UnitPort>(std::move(unit)));
        if (!ports.back()->start(error)) return false;
    }
    // Sessions of clients whose connection is gone are closed by the service: it learns which
    // connections are open from gRPC's channelz registry.
    auto watch = std::make_shared<ConnectionWatch>();
    HaldeService::Options options{config.token, config.sessionsPerClient, config.maxSessions,
                                  [watch] { return watch->peers(); }};
    const HaldeService::Log logLine = log;
    auto service =
        std::make_unique<HaldeService>(std::move(ports), std::move(options), std::move(log));

    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort(listen->text(), credentials, &port);
    builder.SetMaxReceiveMessageSize(kMaxReceivedMessage);
    builder.AddChannelArgument(GRPC_ARG_ENABLE_CHANNELZ, 1);
    // gRPC shares a port with whoever else asks for it by default: a second service on the same
    // address would start, and clients would alternate between the two. The bind must fail.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.RegisterService(service.get());
    const std::set<std::int64_t> before = ConnectionWatch::servers();
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || port == 0) {
        if (server) {
            server->Shutdown();
            server->Wait();
        }
        error = listenFailure(*listen);
        if (error.empty())
            error = "cannot listen on " + listen->text() +
                    ": the address was taken for a moment; try again, or choose another --listen "
                    "address";
        return false;
    }
    std::vector<std::int64_t> added;
    for (const std::int64_t id : ConnectionWatch::servers())
        if (!before.contains(id)) added.push_back(id);
    if (added.size() == 1)
        watch->watch(added.front());
    else if (logLine)
        logLine("cannot tell when clients disconnect: their sessions stay open until closed");
    ListenAddress bound = *listen;
    bound.port = static_cast<std::uint16_t>(port);
    m_address = bound.text();
    m_port = port;
    m_service = std::move(service);
    m_server = std::move(server);
    return true;
}

void HaldeServer::stop() {
    if (m_service) m_service->stop();
    if (m_server) {
        m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
        m_server->Wait();
        m_server.reset();
    }
    m_service.reset();
}

}  // namespace orvento::halde
