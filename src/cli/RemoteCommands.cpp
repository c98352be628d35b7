#include "cli/RemoteCommands.h"

#include <nlohmann/json.hpp>

#include <ostream>

#include "core/StringTable.h"
#include "remote/HaldeFactories.h"

namespace orvento::cli {

namespace {

// The service's browser, or nullptr with the reason on err.
std::unique_ptr<link::IHaldeBrowser> openBrowser(const LinkOptions& options, std::ostream& err) {
    link::HResult hr = link::S_OK;
    auto browser = remote::makeHaldeBrowserFactory(options.service, {})(hr);
    if (!browser) {
        std::string text = core::StringTable().text(core::strings::kBrowserUnavailable);
        for (char& c : text)
            if (c == '\n') c = ' ';
        err << "orvento-cli: no Halde service at " << options.service.address << ": " << text
            << '\n';
    }
    return browser;
}

}  // namespace

bool resolveRemoteName(LinkOptions& options, const std::string& name, const CommandIo& io) {
    const auto browser = openBrowser(options, io.err);
    if (!browser) return false;
    std::string address;
    if (!link::succeeded(browser->Resolve(name, address)) || address.empty()) {
        io.err << "orvento-cli: the Halde service at " << options.service.address
               << " knows no unit named '" << name << "' (orvento-cli units lists them)\n";
        return false;
    }
    options.remoteAddress = address;
    return true;
}

int runUnits(const LinkOptions& options, const CommandIo& io) {
    const auto browser = openBrowser(options, io.err);
    if (!browser) return kExitFailed;
    std::vector<link::HaldeUnit> units;
    if (!link::succeeded(browser->ListUnits(units))) {
        io.err << "orvento-cli: the Halde service did not list its units\n";
        return kExitFailed;
    }
    if (io.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& u : units)
            list.push_back(
                {{"name", u.name}, {"address", u.address}, {"description", u.description}});
        io.out << nlohmann::ordered_json{{"ok", true}, {"units", list}} << '\n';
        return kExitOk;
    }
    for (const auto& u : units)
        io.out << u.name << '\t' << u.address << '\t' << u.description << '\n';
    return kExitOk;
}

}  // namespace orvento::cli
