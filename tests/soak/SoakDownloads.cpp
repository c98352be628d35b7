/*
 * Runs count firmware downloads through orvento-cli against lmu-sim. Each download is cut by
 * killing the simulator once the command's stderr shows a chosen percentage. It is then run again
 * against a simulator restarted on the same state file, with --json so that resumedFrom can be
 * checked. The bytes the unit then holds are compared with the image sent, and the stderr of both
 * runs is searched for sanitizer output. The counts are only ever increased, so they add up over
 * calls.
 */
#include "SoakDownloads.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvento::soak {
namespace {

using sim::test::CliProcess;
using sim::test::CliResult;
using sim::test::SimProcess;

// The simulator and the command line are given the same port number, so the command line reaches
// the simulator started here.
constexpr int kPort = 8;

// A file that cannot be opened gives an empty vector, which never equals a generated image of at
// least 20000 bytes.
std::vector<char> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool sanitizerReport(const CliResult& result) {
    for (const char* mark : {"LeakSanitizer", "AddressSanitizer", "runtime error:"})
        if (result.err.find(mark) != std::string::npos) return true;
    return false;
}

}  // namespace

void soakDownloads(const sim::test::RuntimeFolder& runtime, int count, const char* faults,
                   std::mt19937& random, DownloadCounts& counts) {
    // Both simulator starts of a run get this same state path, so the second one sees what the
    // killed one had saved; its image is kept beside it with ".image" appended.
    const auto state = runtime.path() / "download-unit.json";
    const std::vector<std::string> simArgs = {
        "--port", std::to_string(kPort), "--state", state.string(), "--line-rate",
        "115200", "--erase-steps",       "2",       "--faults",     faults};
    const std::vector<std::string> cliArgs = {"--port", std::to_string(kPort), "--yes"};
    // Returns null when the first stdout line lacks "ready on"; the caller then counts one failure
    // and ends the whole soak, skipping the images still to come.
    const auto startSim = [&] {
        auto sim = std::make_unique<SimProcess>(runtime, simArgs);
        if (sim->readLine().find("ready on") == std::string::npos) {
            std::printf("DOWNLOAD: lmu-sim did not start: %s\n", sim->errText().c_str());
            return std::unique_ptr<SimProcess>();
        }
        return sim;
    };

    for (int n = 0; n < count; ++n) {
        // A new image name each time: the unit refuses the image it already runs.
        char name[32];
        std::snprintf(name, sizeof name, "lmu_%06d.bin", 200101 + n);
        const auto image = runtime.path() / name;
        std::vector<char> bytes(std::uniform_int_distribution<std::size_t>(20000, 60000)(random));
        for (char& b : bytes)
            b = static_cast<char>(random());
        std::ofstream(image, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
        // Ranges from 10 to 70 in steps of 10, so the text awaited is, for example, "downloaded 30
        // %".
        const int cutAt = 10 * std::uniform_int_distribution<int>(1, 7)(random);

        auto sim = startSim();
        if (!sim) {
            ++counts.failed;
            return;
        }
        ++counts.downloads;
        std::vector<std::string> args = cliArgs;
        args.insert(args.end(), {"download", image.string()});
        {
            CliProcess first(runtime, args);
            // False when the text did not come within 20 seconds or the command ended first; the
            // simulator is killed either way, and only a message is printed.
            const bool reached = first.waitForErr("downloaded " + std::to_string(cutAt) + " %");
            sim->signal(SIGKILL);
            sim->wait();
            // The exit code of the cut run is not judged; only its stderr is searched for
            // sanitizer output.
            const CliResult cut = first.wait();
            if (sanitizerReport(cut)) {
                ++counts.sanitizerReports;
                std::printf("SANITIZER: cut download %s\n%s\n", name,
                            cut.err.substr(0, 2000).c_str());
            }
            if (!reached) std::printf("DOWNLOAD: %s never reached %d %%\n", name, cutAt);
        }

        sim = startSim();
        if (!sim) {
            ++counts.failed;
            return;
        }
        args = cliArgs;
        args.insert(args.end(), {"--json", "download", image.string()});
        const CliResult again = sim::test::runCli(runtime, args);
        if (sanitizerReport(again)) {
            ++counts.sanitizerReports;
            std::printf("SANITIZER: resumed download %s\n%s\n", name,
                        again.err.substr(0, 2000).c_str());
        }
        // Output that is not JSON gives a discarded value instead of an exception.
        const auto doc = nlohmann::json::parse(again.out, nullptr, false);
        if (again.exitCode == 0 && !doc.is_discarded() && doc.contains("resumedFrom") &&
            doc["resumedFrom"].is_number())
            ++counts.resumed;
        const auto held = fileBytes(state.string() + ".image");
        // Success needs both exit 0 and equal bytes; a run counted as resumed above can still fail
        // here.
        if (again.exitCode == 0 && held == bytes) {
            ++counts.identical;
        } else {
            ++counts.failed;
            std::printf(
                "DOWNLOAD: %s (%zu bytes, cut at %d %%) ended with exit %d, the unit "
                "holds %zu bytes%s\n%s\n",
                name, bytes.size(), cutAt, again.exitCode, held.size(),
                held == bytes ? "" : " that differ from the image",
                again.err.substr(0, 1000).c_str());
        }
        sim->command("quit");
        sim->wait();
    }
}

}  // namespace orvento::soak
