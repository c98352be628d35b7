/*
 * Runs the two commands that ask the Halde service itself, through a browser opened afresh on each
 * call. resolveRemoteName turns a unit's name into its address and stores it in
 * options.remoteAddress. runUnits prints the units the service lists, as JSON or as tab-separated
 * lines. Both report a failure as one line on io.err.
 */
#include "cli/RemoteCommands.h"

#include <nlohmann/json.hpp>

#include <ostream>

#include "cli/RemoteLink.h"
#include "remote/GrpcHaldeBrowser.h"

namespace orvento::cli {

namespace {

// The service's browser, or nullptr with the reason on err.
std::unique_ptr<remote::GrpcHaldeBrowser> openBrowser(const LinkOptions& options,
                                                      std::ostream& err) {
    link::HResult hr = link::S_OK;
    std::string why;
    // A null browser is the only failure signal looked at here; why carries the reason printed.
    auto browser = remote::GrpcHaldeBrowser::create(options.service, {}, hr, &why);
    if (!browser) err << "orvento-cli: " << why << '\n';
    return browser;
}

}  // namespace

bool resolveRemoteName(LinkOptions& options, const std::string& name, const CommandIo& io) {
    const auto browser = openBrowser(options, io.err);
    if (!browser) return false;
    std::string address;
    if (!link::succeeded(browser->Resolve(name, address))) {
        const link::HaldeLastError& failure = browser->lastFailure();
        // An unknown name gets its own hint pointing at the units command. Every other failure
        // goes through remoteFailureText without an address, since no unit address is known yet.
        if (failure.major == link::kServiceUnknownTarget) {
            io.err << "orvento-cli: the Halde service at " << options.service.address
                   << " knows no unit named '" << name << "' ('orvento-cli units' lists them)\n";
        } else {
            io.err << "orvento-cli: " << remoteFailureText(failure, options.service) << '\n';
        }
        return false;
    }
    // A resolve that succeeds with an empty address is still refused, so options.remoteAddress is
    // never set to an empty address here.
    if (address.empty()) {
        io.err << "orvento-cli: the Halde service at " << options.service.address
               << " gave no address for the unit named '" << name << "'\n";
        return false;
    }
    // Options change only on success, so a failed resolve leaves the address as it was.
    options.remoteAddress = address;
    return true;
}

int runUnits(const LinkOptions& options, const CommandIo& io) {
    const auto browser = openBrowser(options, io.err);
    if (!browser) return kExitFailed;
    std::vector<link::HaldeUnit> units;
    if (!link::succeeded(browser->ListUnits(units))) {
        io.err << "orvento-cli: " << remoteFailureText(browser->lastFailure(), options.service)
               << '\n';
        return kExitFailed;
    }
    if (io.json) {
        // Built as an explicit array so that no units still prints "units":[]. ordered_json keeps
        // the keys in the order written.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& u : units)
            list.push_back(
                {{"name", u.name}, {"address", u.address}, {"description", u.description}});
        io.out << nlohmann::ordered_json{{"ok", true}, {"units", list}} << '\n';
        return kExitOk;
    }
    // One line per unit. An empty list prints nothing and still exits with kExitOk.
    for (const auto& u : units)
        io.out << u.name << '\t' << u.address << '\t' << u.description << '\n';
    return kExitOk;
}

}  // namespace orvento::cli
