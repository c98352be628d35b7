// lmu-sim: a simulated LMU on a pseudo-terminal, for running, demonstrating and testing Orvento
// without a unit.

#include <CLI/CLI.hpp>

#include <charconv>
#include <iostream>
#include <string>

#include "Faults.h"
#include "Program.h"
#include "link/PortNames.h"

using namespace orvento;

// Parses the command line into ProgramOptions, converts the options that need conversion, builds
// the fault plan and runs the program. Any invalid option exits with status 2.
int main(int argc, char** argv) {
    CLI::App app{
        "lmu-sim - a simulated LMU on a pseudo-terminal.\n\n"
        "Prints 'lmu-sim: ready on <device>' and serves the unit until 'quit' on stdin, SIGINT or\n"
        "SIGTERM. With --port N it also creates the per-user port COM<N>, so that\n"
        "'orvento-cli --port N identify' reaches it.\n\n"
        "Commands on stdin (one answer line each): restart | mode [HEX] | get OBJ ITEM |\n"
        "set OBJ ITEM HEX... | dump | help | quit\n",
        "lmu-sim"};
    app.set_version_flag("--version", std::string("lmu-sim ") + ORVENTO_VERSION);

    sim::ProgramOptions options;
    std::string mode = "05";
    std::string faults;
    unsigned bootMs = 300;

    app.add_option("--port", options.port, "Create COM<N> for this unit")
        ->check(CLI::Range(link::kMinPort, link::kMaxPort))
        ->type_name("N");
    app.add_option("--id-text", options.host.link.idText, "Identification text")
        ->capture_default_str()
        ->check([](const std::string& s) {
            // CLI11 takes an empty string from a validator as acceptance and any other string as
            // the error message.
            return s.size() <= sim::UnitLink::kMaxIdText ? std::string() : std::string("too long");
        });
    app.add_option("--sw-version", options.host.unit.softwareVersion,
                   "Software version text; characters 10-15 are the firmware number")
        ->capture_default_str()
        ->check([](const std::string& s) {
            return s.size() <= 64 ? std::string() : std::string("at most 64 characters");
        });
    // Kept as text and parsed as hex after the command line is read.
    app.add_option("--mode", mode, "Power-up unit mode, hex (a measurement mode by default)")
        ->capture_default_str()
        ->type_name("HEX");
    app.add_option("--boot-ms", bootMs, "Time a reset takes before the unit answers again")
        ->check(CLI::Range(0u, 60000u))
        ->capture_default_str()
        ->type_name("MS");
    app.add_option("--state", options.stateFile,
                   "Keep the writable items in this JSON file (loaded at start, saved on change)")
        ->type_name("FILE");
    app.add_option("--line-rate", options.host.lineRate,
                   "Pace both directions as a serial line of this speed (10 bits a byte)")
        ->check(CLI::Range(50u, 4'000'000u))
        ->type_name("BAUD");
    app.add_option("--ber-error-rate", options.host.unit.berErrorRate,
                   "Error bits per received bit in BER measurements")
        ->check(CLI::Range(0.0, 0.5))
        ->capture_default_str()
        ->type_name("FRACTION");
    app.add_option("--erase-steps", options.host.unit.eraseSteps,
                   "Erase requests a download's erase takes (1: erased at once)")
        ->check(CLI::Range(1, 100))
        ->capture_default_str()
        ->type_name("N");
    app.add_option("--faults", faults, "Faults to inject (see below)")->type_name("LIST");
    app.add_option("--seed", options.host.seed, "Seed of the fault decisions")
        ->capture_default_str()
        ->type_name("N");
    app.add_option("--replay", options.replayFile,
                   "Answer as the unit of this session recording did (orvento-cli --record); "
                   "requests it never saw are answered by the simulated unit")
        ->type_name("FILE");
    app.add_flag("--trace", options.trace, "Log every frame and unit message on stderr");
    std::string gpsLayout = "extended";
    app.add_option("--gps-layout", gpsLayout,
                   "GPS status answer: 'extended' (with elevation, azimuth, channel flags) or "
                   "'compact'")
        ->check(CLI::IsMember({"extended", "compact"}))
        ->capture_default_str();
    app.add_option("--history", options.host.unit.monitor.historyDays,
                   "Days of constellation history the unit already holds (0-6)")
        ->check(CLI::Range(0, 6))
        ->capture_default_str()
        ->type_name("DAYS");
    // The footer lists the fault syntax under the help.
    app.footer(sim::FaultPlan::help());

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit() prints the help, the version or the error; it returns 0 only for help and
        // version.
        return app.exit(e) == 0 ? 0 : 2;
    }

    unsigned powerUp = 0;
    // Base 16 with no prefix, and the whole text must be consumed. "05" gives 5; "0x05" stops at
    // 'x', and "100" gives 256, which is above 0xFF; both are refused.
    const auto [end, ec] = std::from_chars(mode.data(), mode.data() + mode.size(), powerUp, 16);
    if (mode.empty() || ec != std::errc() || end != mode.data() + mode.size() || powerUp > 0xFF) {
        std::cerr << "lmu-sim: --mode: '" << mode << "' is not a hex byte (for example 05)\n";
        return 2;
    }
    options.host.unit.powerUpMode = static_cast<std::uint8_t>(powerUp);
    // The boot time is converted to milliseconds.
    options.host.link.bootTime = std::chrono::milliseconds(bootMs);
    // The option's check allows only the two names, so anything other than "extended" is
    // "compact".
    options.host.unit.monitor.sky.extended = gpsLayout == "extended";

    std::string error;
    // On failure parse() returns no plan and writes the reason into error.
    auto plan = sim::FaultPlan::parse(faults, error);
    if (!plan) {
        std::cerr << "lmu-sim: --faults: " << error << "\n";
        return 2;
    }
    options.host.faults = std::move(*plan);
    // The program's result becomes the exit status.
    return sim::runProgram(options);
}
