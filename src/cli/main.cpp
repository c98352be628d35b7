// orvento-cli: the headless tool over Orvento's link and records.

#include <signal.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliSettings.h"
#include "cli/CommissionCommand.h"
#include "cli/DownloadCommands.h"
#include "cli/GsmCommands.h"
#include "cli/Interrupt.h"
#include "cli/LinkCommands.h"
#include "cli/OptionChecks.h"
#include "cli/RecordCommands.h"
#include "cli/RecordFields.h"
#include "cli/RemoteCommands.h"
#include "cli/StatusCommands.h"
#include "cli/WorkOrderCommands.h"
#include "core/Hex.h"
#include "link/PortNames.h"

using namespace orvento;

namespace {

// The messages written to err as one text, without the tool's name in front of each line.
std::string messageText(const std::string& err) {
    // The text is split into lines; the "orvento-cli: " prefix is removed only where a line starts
    // with it (rfind at 0 is a prefix test), and blank lines are dropped. The remaining lines are
    // joined with single newlines. Example: "orvento-cli: no reply\n\nport busy\n" becomes "no
    // reply\nport busy".
    const std::string prefix = "orvento-cli: ";
    std::string text;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
        if (line.empty()) continue;
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

// Whether the command line asks for JSON, before it is parsed: a usage error is a JSON document
// too then.
bool jsonRequested(int argc, char** argv) {
    // The raw argv is scanned from index 1, so "--json" counts anywhere before "--", even after
    // the subcommand. After "--" it is a positional value, not the flag. Example: "send 84 --json"
    // gives true; "send -- --json" gives false. Only that exact spelling is matched.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--json") == 0) return true;
    }
    return false;
}

// ordered_json keeps the insertion order, so the document always reads ok, exitCode, error, as in
// {"ok":false,"exitCode":2,"error":"..."}.
void printJsonFailure(int code, const std::string& error) {
    std::cout << nlohmann::ordered_json{{"ok", false}, {"exitCode", code}, {"error", error}}
              << '\n';
}

// A usage error found after parsing: on stderr, and as the JSON document when asked for.
int usageError(const std::string& message, bool json) {
    // The message always reaches stderr; with JSON it is also the failure document on stdout. The
    // usage exit code is returned so a caller can return it straight from main.
    std::cerr << "orvento-cli: " << message << '\n';
    if (json) printJsonFailure(cli::kExitUsage, message);
    return cli::kExitUsage;
}

}  // namespace

// Parses the command line, then checks what CLI11 cannot, such as the device, the service address
// and the token. It runs exactly one command, chosen by a fixed chain of parsed() tests. With
// JSON, it folds the collected output into a single document on stdout.
int main(int argc, char** argv) {
    // First: every thread started later inherits the blocked stop signals.
    cli::InterruptWatch interrupt;
    // This is decided from the raw arguments so that a parse failure can already be reported as
    // JSON. The jsonFlag bound to --json below only lets CLI11 accept the option.
    const bool json = jsonRequested(argc, argv);

    CLI::App app{
        "orvento-cli - commission and maintain an LMU from the command line.\n\n"
        "The unit is reached over a serial cable: --port N uses port COM<N> (a simulator's or the\n"
        "settings' device for that number, else /dev/ttyS<N-1>); --device PATH names the "
        "device.\n\n"
        "Examples:\n"
        "  orvento-cli --port 1 identify\n"
        "  orvento-cli --device /dev/ttyUSB0 send 84 09 17 01 00 30 05\n"
        "  orvento-cli --port 1 --commissioning --yes send 84 04 17 01 00 20 03\n"
        "  orvento-cli --port 1 mode enter --yes\n"
        "  orvento-cli --port 1 read gps --json\n"
        "  orvento-cli --port 1 --yes write rf gpsAntennaDelay=120 gsmAntennaDelay=-15\n"
        "  orvento-cli --port 1 --yes commission workorder.xml --report report.xml\n\n"
        "Exit codes: 0 done, 1 the unit or the link failed, 2 usage error, 3 declined (a unit\n"
        "that is measuring needs --yes to enter commissioning mode), 130 Ctrl-C, 143 SIGTERM.\n"
        "Ctrl-C stops the command and takes the unit out of the commissioning mode this run put\n"
        "it in; a second Ctrl-C quits at once.\n",
        "orvento-cli"};
    // ORVENTO_VERSION has to be defined when this is compiled. A --version request ends parsing
    // with a CLI11 exception whose exit code is 0, which the catch below turns into kExitOk.
    app.set_version_flag("--version", std::string("orvento-cli ") + ORVENTO_VERSION);
    // A positive count requires exactly that many subcommands, so at most one top-level command is
    // parsed and the dispatch chain below finds only one.
    app.require_subcommand(1);
    app.fallthrough();  // global options may follow the command: "mode enter --yes --stay"

    // The port and the devices of port numbers come from the settings; --port overrides.
    const cli::CliSettings settings = cli::loadCliSettings(std::cerr);
    // The fields of link start from the settings; each option below that names the same field
    // replaces it only when given on the command line.
    cli::LinkOptions link;
    link.port = settings.port;
    link.devices = settings.devices;
    link.service.address = settings.haldeService;
    link.service.token = settings.haldeToken;
    link.service.rootCertificateFile = settings.haldeTlsCa;
    std::string remoteName;
    std::string tokenFile;
    bool jsonFlag = false;  // seen before parsing already: json
    // The device option is kept both for the excludes() below and for the count() check after
    // parsing.
    auto* device =
        app.add_option("--device", link.device, "Serial device of the unit")->type_name("PATH");
    // The port must lie between link::kMinPort and link::kMaxPort, and it cannot be combined with
    // --device.
    app.add_option("--port", link.port, "Port number: COM<N> (default: the settings' local port)")
        ->check(CLI::Range(link::kMinPort, link::kMaxPort))
        ->type_name("N")
        ->excludes(device);
    // capture_default_str shows the value replyTimeout already holds in the help text.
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
    app.add_option("--record", link.recordFile,
                   "Write every unit message in and out, with its time, to FILE (a session "
                   "recording that lmu-sim --replay answers from)")
        ->type_name("FILE");
    app.add_flag("--json", jsonFlag, "Print the command's result as one JSON document");
    // --remote excludes --device, and --remote-address below excludes both --device and --remote.
    // None of them excludes --port.
    auto* remoteNameOption =
        app.add_option("--remote", remoteName,
                       "Reach the unit through the Halde service by its name (see 'units')")
            ->type_name("NAME")
            ->excludes(device);
    auto* remoteAddressOption =
        app.add_option("--remote-address", link.remoteAddress,
                       "Reach the unit through the Halde service by its address")
            ->type_name("ADDRESS")
            ->excludes(device)
            ->excludes(remoteNameOption);
    // The option is kept so that only an address given on the command line is checked after
    // parsing.
    auto* serviceOption =
        app.add_option("--service", link.service.address,
                       "Where the Halde service listens (default: from the settings)")
            ->type_name("HOST:PORT");
    // The token option is kept for the excludes() of --token-file and for the token checks after
    // parsing.
    auto* tokenOption = app.add_option(
        "--token", link.service.token,
        "Token the Halde service asks for (shows in the process list: prefer --token-file)");
    app.add_option("--token-file", tokenFile,
                   "Read the token the Halde service asks for from FILE (its only line)")
        ->type_name("FILE")
        ->excludes(tokenOption);
    app.add_option("--tls-ca", link.service.rootCertificateFile,
                   "Talk to the Halde service over TLS, trusting the certificates in FILE")
        ->type_name("FILE");

    auto* identify = app.add_subcommand("identify", "Print the unit's identification text");
    auto* units = app.add_subcommand("units", "List the units the Halde service serves");

    // All HEX positionals land in words. They are joined with spaces later, so "84 09 17" as three
    // words and "840917" as one both reach parseHex.
    std::vector<std::string> words;
    auto* send = app.add_subcommand(
        "send",
        "Send one unit message given as hex bytes (byte 0 is the message type) and print the\n"
        "first message received after it: type byte, then payload");
    send->add_option("HEX", words, "Message bytes: '84 09 17' or '840917'")->required();

    // ACTION is not required, so modeAction may stay empty when only "mode" is given.
    std::string modeAction;
    auto* mode = app.add_subcommand(
        "mode",
        "Print the unit's mode and whether it is measuring; 'mode enter' puts the unit into\n"
        "commissioning mode and leaves it there, 'mode leave' takes it out");
    mode->add_option("ACTION", modeAction, "enter or leave")
        ->check(CLI::IsMember({"enter", "leave"}));

    // The names come from the record tables, so IsMember accepts exactly the records those tables
    // list. read and write share recordName because only one of them can run.
    std::vector<std::string> recordNames;
    for (const auto& r : cli::recordTables())
        recordNames.push_back(r.name);
    std::string recordName;
    auto* read = app.add_subcommand("read", "Read a record and print its fields");
    read->add_option("RECORD", recordName, "Record")->required()->check(CLI::IsMember(recordNames));
    read->footer("Records and their fields:\n" + cli::recordsHelp());

    std::vector<std::string> assignments;
    bool dryRun = false;
    auto* write = app.add_subcommand(
        "write",
        "Write fields of a record: the record is read, the given fields are set and their items\n"
        "written between begin and end update, in commissioning mode");
    write->add_option("RECORD", recordName, "Record")
        ->required()
        ->check(CLI::IsMember(recordNames));
    write->add_option("FIELD=VALUE", assignments, "Fields to write, in the record's units")
        ->required();
    write->add_flag("--dry-run", dryRun,
                    "Print the unit messages instead of sending them (no unit needed; fields that "
                    "share an item with a given one take their defaults)");
    write->footer("Records and their fields:\n" + cli::recordsHelp());

    std::string workOrderFile;
    // The optional distinguishes "--lmu not given" from any value, including an empty one.
    std::optional<std::string> workOrderLmu;
    auto* workOrder = app.add_subcommand("workorder", "Read a work order file (no unit needed)");
    workOrder->require_subcommand(1);
    auto* workOrderShow = workOrder->add_subcommand(
        "show",
        "Print the planned values of the work order's LMU; with several LMUs and no --lmu, list\n"
        "their distinguished names");
    workOrderShow->add_option("FILE", workOrderFile, "Work order file (XML)")->required();
    workOrderShow->add_option("--lmu", workOrderLmu, "The LMU to read, by its distName")
        ->type_name("DISTNAME");
    cli::DownloadOptions download;
    // The settings' packet size goes along, so runDownload has it when --packet-size is absent.
    download.settingsPacketSize = settings.packetSize;
    auto* downloadCommand = app.add_subcommand(
        "download",
        "Download a firmware image to the unit's inactive image area (resuming an interrupted\n"
        "download of the same image); --activate activates it afterwards");
    downloadCommand->add_option("IMAGE", download.image, "LMU software image file")->required();
    downloadCommand->add_option("--packet-size", download.packetSize,
                                "Segment size, even, 128-256 (default: the settings')");
    downloadCommand->add_flag("--activate", download.activate,
                              "Activate the image once it is downloaded (commissioning mode)");
    auto* activate = app.add_subcommand(
        "activate", "Activate the unit's inactive firmware image (commissioning mode)");
    std::string statusView;
    std::string logFile;
    // Zero means --watch was not given; the Range check keeps a given value between 1 and 86400,
    // so the user can never give 0.
    int watchSeconds = 0;
    auto* status = app.add_subcommand(
        "status", "Print what a status window shows: gps, install, constellation or gsm");
    status->add_option("VIEW", statusView, "gps, install, constellation or gsm")
        ->required()
        ->check(CLI::IsMember({"gps", "install", "constellation", "gsm"}));
    status->add_option("--watch", watchSeconds, "Print it again every SECONDS until Ctrl-C")
        ->check(CLI::Range(1, 86400))
        ->type_name("SECONDS");
    auto* constellationLog = app.add_subcommand(
        "constellation-log", "Write the unit's constellation statistics log to FILE");
    constellationLog->add_option("FILE", logFile, "The log file to write")->required();
    cli::BerOptions berOptions;
    auto* ber = app.add_subcommand(
        "ber",
        "Measure the bit error rate on a GSM channel: the channel search runs until the receiver\n"
        "measures the cells, then the measurement runs and is stopped on the unit at the end");
    ber->add_option("CHANNEL", berOptions.channel, "BCCH channel the search finds")
        ->required()
        ->check(CLI::Range(1, 65534));
    ber->add_option("--seconds", berOptions.seconds, "How long to measure (default 10)")
        ->check(CLI::Range(1, 86400))
        ->type_name("N");
    ber->add_flag("--cumulative", berOptions.cumulative, "Add the counts up over the polls");

    cli::CommissionOptions commission;
    auto* commissionCommand = app.add_subcommand(
        "commission",
        "Commission the unit from a work order as the wizard does: the LMU's planned values (and\n"
        "--set changes) pass the wizard's page checks, the GPS, GSM, RF, RTD, system and Q1\n"
        "records are written as one update transaction, the status is read once and the report\n"
        "is saved (exit 2 and nothing written when a page refuses a value)");
    commissionCommand->add_option("WORKORDER", commission.workOrder, "Work order file (XML)")
        ->required();
    commissionCommand->add_option("--lmu", commission.lmu, "The LMU to commission, by its distName")
        ->type_name("DISTNAME");
    commissionCommand
        ->add_option("--report", commission.report,
                     "Where to save the report (default: NAME-report.xml beside "
                     "the work order)")
        ->type_name("OUT");
    commissionCommand->add_flag("--reset", commission.reset,
                                "Reset the unit after a successful run, as Reset LMU does");
    // allow_extra_args(false) makes each --set take a single value, so several changes need
    // repeated --set options.
    commissionCommand
        ->add_option("--set", commission.settings,
                     "Change a page's value: PAGE.FIELD=VALUE (repeatable)")
        ->type_name("PAGE.FIELD=V")
        ->allow_extra_args(false);
    commissionCommand->add_option("--installer", commission.installer, "Installer's name")
        ->type_name("NAME");
    commissionCommand->add_option("--comments", commission.comments, "Installer's comments")
        ->type_name("TEXT");
    commissionCommand->add_option("--actions", commission.actions, "Actions taken")
        ->type_name("TEXT");
    commissionCommand->add_flag("--dry-run", commission.dryRun,
                                "Print the unit messages the run would send (no unit needed)");
    commissionCommand->footer(
        "Example:\n"
        "  orvento-cli --port 1 --yes commission docs/examples/workorder-one-lmu.xml \\\n"
        "      --set rf.gsmAntennaDelay=-15 --installer 'A. Fitter' --report site-report.xml\n\n" +
        cli::commissionHelp());

    // Parse errors, --help and --version all arrive as CLI::ParseError.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Exit code 0 means help or version output, which app.exit prints. Without JSON, any other
        // error is also printed by app.exit, and its nonzero code becomes kExitUsage. With JSON,
        // the error text goes through usageError so it also forms the failure document.
        if (e.get_exit_code() == 0 || !json) {
            const int code = app.exit(e);
            return code == 0 ? cli::kExitOk : cli::kExitUsage;
        }
        return usageError(e.what(), json);
    }

    // What CLI11 cannot check by itself.
    if (device->count() > 0)
        if (const std::string problem = cli::deviceProblem(link.device); !problem.empty())
            return usageError(problem, json);
    // As with --device, only a service address given on the command line is checked here; a value
    // from the settings reaches the link as it stands.
    if (serviceOption->count() > 0)
        if (const std::string problem = cli::serviceAddressProblem(link.service.address);
            !problem.empty())
            return usageError(problem, json);
    // The token problem is prefixed with "--token: " so the message names the option it refers to.
    if (tokenOption->count() > 0)
        if (const std::string problem = cli::tokenProblem(link.service.token); !problem.empty())
            return usageError("--token: " + problem, json);
    // count() also catches --token-file given an empty name, so that empty name reaches
    // readTokenFile. A token read here replaces link.service.token, including any token from the
    // settings.
    if (!tokenFile.empty() || app.get_option("--token-file")->count() > 0) {
        std::string error;
        if (!cli::readTokenFile(tokenFile, link.service.token, error))
            return usageError("--token-file: " + error, json);
    } else if (tokenOption->count() == 0 && !settings.haldeTokenFile.empty() &&
               (units->parsed() || !remoteName.empty() || remoteAddressOption->count() > 0)) {
        // The settings' token file, read only when the service is used.
        std::string error;
        // The settings' token file is read only when no --token was given and the run uses the
        // service: units, --remote or --remote-address. A failure here is reported as kExitFailed,
        // not as a usage error. It is written directly because the message streams below do not
        // exist yet.
        if (!cli::readTokenFile(settings.haldeTokenFile, link.service.token, error)) {
            std::cerr << "orvento-cli: the settings name " << error << '\n';
            if (json) printJsonFailure(cli::kExitFailed, "the settings name " + error);
            return cli::kExitFailed;
        }
    }

    // Messages are gathered so that, with --json, a failure still gives one JSON document.
    std::ostringstream messages;
    // With JSON, stdout output is held here and printed only if the command succeeds; otherwise
    // only the failure document appears.
    std::ostringstream results;
    // Without JSON, commands write straight to stdout and stderr; with JSON, both are buffered.
    std::ostream& out = json ? static_cast<std::ostream&>(results) : std::cout;
    std::ostream& err = json ? static_cast<std::ostream&>(messages) : std::cerr;
    // A watched status prints each poll as it comes, JSON documents one a line.
    const bool streaming = status->parsed() && watchSeconds > 0;
    // With --watch, results bypass the buffer and go to stdout as they come. std::cerr is always
    // passed too, whatever the JSON mode.
    const cli::CommandIo io{streaming ? std::cout : out, err, std::cerr, json, &interrupt};
    // The start value is what remains when no branch sets code, such as the bad-hex case of send,
    // which therefore exits as a usage error.
    int code = cli::kExitUsage;
    // A --remote name is resolved into link before any command runs, except units, which runs
    // without it. If resolution fails, no command runs.
    if (!remoteName.empty() && !units->parsed() && !cli::resolveRemoteName(link, remoteName, io)) {
        code = cli::kExitFailed;
    } else if (commissionCommand->parsed()) {
        code = cli::runCommission(link, commission, io);
    } else if (workOrderShow->parsed()) {
        code = cli::runWorkOrderShow(workOrderFile, workOrderLmu, io);
    } else if (units->parsed()) {
        code = cli::runUnits(link, io);
    } else if (identify->parsed()) {
        code = cli::runIdentify(link, io);
    } else if (mode->parsed()) {
        code = cli::runMode(link, modeAction, io);
    } else if (read->parsed()) {
        code = cli::runRead(link, recordName, io);
    } else if (write->parsed()) {
        code = cli::runWrite(link, recordName, assignments, dryRun, io);
    } else if (downloadCommand->parsed()) {
        code = cli::runDownload(link, download, io);
    } else if (activate->parsed()) {
        code = cli::runActivate(link, io);
    } else if (status->parsed() && statusView == "gsm") {
        code = cli::runGsmStatus(link, watchSeconds, io);
    } else if (status->parsed()) {
        code = cli::runStatus(link, statusView, watchSeconds, io);
    } else if (constellationLog->parsed()) {
        code = cli::runConstellationLog(link, logFile, io);
    } else if (ber->parsed()) {
        code = cli::runBer(link, berOptions, io);
    } else if (send->parsed()) {
        // Each word gets a trailing space. words is required, so joined is never empty and the
        // substr below just drops the final space from the message.
        std::string joined;
        for (const auto& w : words)
            joined += w + ' ';
        if (const auto bytes = core::parseHex(joined)) {
            code = cli::runSend(link, *bytes, io);
        } else {
            io.err << "orvento-cli: send: '" << joined.substr(0, joined.size() - 1)
                   << "' is not a list of hex bytes (for example: 84 09 17 01 00 30 05)\n";
        }
    }
    // An interrupt replaces whatever code the command returned with the interrupt's own exit code.
    if (interrupt.interrupted()) code = interrupt.exitCode();
    // Collected messages always reach stderr first. On success the held results follow on stdout.
    // On failure, a single failure document carries the messages without their prefix, led by
    // "terminated" for SIGTERM or "interrupted" otherwise. Example: Ctrl-C with "orvento-cli: no
    // reply" gives the error "interrupted\nno reply".
    if (json) {
        std::cerr << messages.str();
        if (code == cli::kExitOk) {
            std::cout << results.str();
        } else {
            std::string error = messageText(messages.str());
            if (interrupt.interrupted()) {
                const char* how = interrupt.signal() == SIGTERM ? "terminated" : "interrupted";
                error = error.empty() ? how : std::string(how) + '\n' + error;
            }
            printJsonFailure(code, error);
        }
    }
    return code;
}
