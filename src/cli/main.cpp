// orvento-cli: the headless tool over Orvento's link and records.

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "cli/LinkCommands.h"
#include "core/Hex.h"
#include "link/PortNames.h"

using namespace orvento;

int main(int argc, char** argv) {
    CLI::App app{
        "orvento-cli - commission and maintain an LMU from the command line.\n\n"
        "The unit is reached over a serial cable: --port N uses port COM<N> (a simulator's or the\n"
        "settings' device for that number, else /dev/ttyS<N-1>); --device PATH names the "
        "device.\n\n"
        "Examples:\n"
        "  orvento-cli --port 1 identify\n"
        "  orvento-cli --device /dev/ttyUSB0 send 84 09 17 01 00 30 05\n"
        "  orvento-cli --port 1 --commissioning --yes send 84 04 17 01 00 20 03\n"
        "  orvento-cli --port 1 mode enter --yes\n\n"
        "Exit codes: 0 done, 1 the unit or the link failed, 2 usage error, 3 declined (a unit\n"
        "that is measuring needs --yes to enter commissioning mode).\n",
        "orvento-cli"};
    app.set_version_flag("--version", std::string("orvento-cli ") + ORVENTO_VERSION);
    app.require_subcommand(1);
    app.fallthrough();  // global options may follow the command: "mode enter --yes --stay"

    cli::LinkOptions link;
    auto* device =
        app.add_option("--device", link.device, "Serial device of the unit")->type_name("PATH");
    app.add_option("--port", link.port, "Port number: COM<N>")
        ->check(CLI::Range(link::kMinPort, link::kMaxPort))
        ->type_name("N")
        ->excludes(device);
    app.add_option("--timeout", link.replyTimeout, "Seconds to wait for an answer (0-10)")
        ->check(CLI::Range(0, 10))
        ->capture_default_str();
    app.add_flag("--trace", link.trace,
                 "Print the driver's trace and every frame written and read on stderr");
    app.add_flag("--commissioning", link.commissioning,
                 "Put the unit into commissioning mode before the command and take it out after");
    app.add_flag("--stay", link.stay, "Leave the unit in commissioning mode at exit");
    app.add_flag("--yes", link.yes,
                 "Enter commissioning mode even when that stops the unit's measurements");

    auto* identify = app.add_subcommand("identify", "Print the unit's identification text");

    std::vector<std::string> words;
    auto* send = app.add_subcommand(
        "send",
        "Send one unit message given as hex bytes (byte 0 is the message type) and print the\n"
        "first message received after it: type byte, then payload");
    send->add_option("HEX", words, "Message bytes: '84 09 17' or '840917'")->required();

    std::string modeAction;
    auto* mode = app.add_subcommand(
        "mode",
        "Print the unit's mode and whether it is measuring; 'mode enter' puts the unit into\n"
        "commissioning mode and leaves it there, 'mode leave' takes it out");
    mode->add_option("ACTION", modeAction, "enter or leave")
        ->check(CLI::IsMember({"enter", "leave"}));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? cli::kExitOk : cli::kExitUsage;
    }

    if (identify->parsed()) return cli::runIdentify(link, std::cout, std::cerr);
    if (mode->parsed()) return cli::runMode(link, modeAction, std::cout, std::cerr);
    if (send->parsed()) {
        std::string joined;
        for (const auto& w : words)
            joined += w + ' ';
        const auto bytes = core::parseHex(joined);
        if (!bytes) {
            std::cerr << "orvento-cli: send: '" << joined.substr(0, joined.size() - 1)
                      << "' is not a list of hex bytes (for example: 84 09 17 01 00 30 05)\n";
            return cli::kExitUsage;
        }
        return cli::runSend(link, *bytes, std::cout, std::cerr);
    }
    return cli::kExitUsage;
}
