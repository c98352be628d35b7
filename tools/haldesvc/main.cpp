// haldesvc: serves units (simulated ones it hosts, real ones on serial devices) to Orvento clients
// over gRPC.

#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "HaldeServer.h"

namespace {

using namespace orvento::halde;

// The footer's help text promises these exit codes.
constexpr int kExitStopped = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Serialises whole lines from main and from the log callback handed to the server, so lines never
// interleave.
std::mutex g_outputMutex;

void printLine(std::FILE* stream, std::string_view line) {
    std::lock_guard lock(g_outputMutex);
    // %.*s prints a string_view, which need not end in a null; the flush makes each line appear at
    // once even when the output is piped.
    std::fprintf(stream, "haldesvc: %.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stream);
}

// For example "unit lab-1 at lab/1: simulated on " followed by the device the link opens.
std::string unitLine(UnitPort& unit) {
    const UnitConfig& config = unit.config();
    std::string line = "unit " + config.name + " at " + config.address + ": ";
    line += config.backend == UnitBackend::Simulated ? "simulated on " : "serial device ";
    return line + unit.device();
}

}  // namespace

int main(int argc, char** argv) {
    // The stop signals are taken by the main thread's sigwait only: blocked before any thread
    // exists, so every thread inherits the mask, and a stop during set-up waits to be taken.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    CLI::App app{
        "Serves LMUs to Orvento over the network: simulated units it hosts itself, and real units "
        "on serial devices. Listens on loopback unless told otherwise; another address needs TLS "
        "and a token (or --insecure). Stops on SIGINT or SIGTERM.",
        "haldesvc"};
    app.footer(
        "Exit codes: 0 stopped on SIGINT or SIGTERM, 1 could not start (the units file, the token "
        "or TLS files, a unit, or the listen address in use), 2 usage error.");
    app.set_version_flag("--version", std::string("haldesvc ") + ORVENTO_VERSION);
    ServiceConfig config;
    std::string unitsFile;
    std::string tokenFile;
    // capture_default_str shows the preset listen address in the help text.
    app.add_option("--listen", config.listen, "HOST:PORT to listen on ([ADDRESS]:PORT for IPv6)")
        ->capture_default_str();
    app.add_option("--units", unitsFile, "The units file (JSON)")->required()->type_name("FILE");
    auto* token = app.add_option("--token", config.token,
                                 "A token every client must present (shows in the process list: "
                                 "prefer --token-file)");
    // excludes makes giving both --token and --token-file a usage error.
    auto* tokenFileOption =
        app.add_option("--token-file", tokenFile,
                       "Read the token from FILE (one line) instead of the command line")
            ->type_name("FILE")
            ->excludes(token);
    app.add_option("--tls-cert", config.tlsCertificateFile, "Certificate chain file (PEM) for TLS")
        ->type_name("FILE");
    app.add_option("--tls-key", config.tlsKeyFile, "Private key file (PEM) for TLS")
        ->type_name("FILE");
    app.add_flag("--insecure", config.insecure,
                 "Listen on a non-loopback address without TLS and token");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints help, version or the parse error; it returns 0 only for --help and
        // --version, which then exit 0.
        return app.exit(e) == 0 ? kExitStopped : kExitUsage;
    }

    std::string error;
    // An explicitly empty --token is refused, so that it cannot quietly mean serving without a
    // token.
    if (token->count() > 0 && config.token.empty()) {
        printLine(stderr, "--token needs a value; leave it out to serve without a token");
        return kExitUsage;
    }
    // A token file that cannot be read counts as a start failure (1), not a usage error.
    if (tokenFileOption->count() > 0 && !readTokenFile(tokenFile, config.token, error)) {
        printLine(stderr, error);
        return kExitFailed;
    }
    if (!validateConfig(config, error)) {
        printLine(stderr, error);
        return kExitUsage;
    }
    std::vector<UnitConfig> units;
    if (!loadUnitsFile(unitsFile, units, error)) {
        printLine(stderr, error);
        return kExitFailed;
    }
    HaldeServer server;
    if (!server.start(
            config, std::move(units), [](std::string_view line) { printLine(stderr, line); },
            error)) {
        printLine(stderr, error);
        return kExitFailed;
    }
    std::string listening = "listening on " + server.address();
    if (!config.tlsCertificateFile.empty()) listening += " with TLS";
    if (!config.token.empty()) listening += ", token required";
    printLine(stdout, listening);
    for (const auto& unit : server.service()->units())
        printLine(stdout, unitLine(*unit));

    // The stop signals are blocked, so sigwait takes them here; one that arrived during set-up is
    // pending and returns at once.
    int received = 0;
    ::sigwait(&stops, &received);
    printLine(stderr, received == SIGINT ? "interrupted, stopping" : "stopping");
    // Stops the server before exiting 0, as the footer promises for SIGINT and SIGTERM.
    server.stop();
    return kExitStopped;
}
