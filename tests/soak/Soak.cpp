// The fault soak: record writes and reads with orvento-cli against lmu-sim breaking the link on
// purpose (corrupted bytes, lost acknowledgements, withheld answers, line noise, unit restarts),
// with several seeds. Every value a read shows is checked against what was written, and at the
// end a simulator without faults, started on the unit's saved state, is read back the same way.
// Then firmware downloads, each cut by killing the simulator part-way and run again on the unit's
// saved state: every one must resume and leave the unit holding the image byte for byte. Then
// commissioning runs of the example work order under faults, some with the unit restarting: each
// must write the work order's values or fail with a message and a report marked failed, and every
// report must be well-formed and complete.
//
//   orvento_soak [--seeds 1,2,3] [--rounds 200] [--downloads 3] [--commissions 3]
//
// Prints its counts and exits 1 when a wrong value was accepted, a command hung beyond the
// protocol's limits, a sanitizer (leaks included) reported anything in a command, a download
// did not end identical, or a commissioning run or its report was not as it should be.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Processes.h"
#include "SoakCommissioning.h"
#include "SoakDownloads.h"
#include "SoakRecords.h"

using namespace orvento;
using sim::test::CliProcess;
using sim::test::CliResult;
using sim::test::RuntimeFolder;
using sim::test::SimProcess;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPort = 7;
constexpr const char* kFaults = "corrupt@0.01,drop-ack@0.05,withhold@0.01,noise@0.01";
// Downloads run with the faults the download protocol recovers from by itself.
constexpr const char* kDownloadFaults = "corrupt@0.01,drop-ack@0.05";
// A command does a few dozen exchanges at most; each is bounded by three writes with 300 ms waits
// and the 2 s reply wait. Beyond this a command hangs.
constexpr auto kHangLimit = std::chrono::seconds(90);

struct Counts {
    long commands = 0;
    long writesDone = 0;
    long writesFailed = 0;
    long writesRefused = 0;
    long readsDone = 0;
    long readsFailed = 0;
    long valuesChecked = 0;
    long wrongValues = 0;
    long hangs = 0;
    long sanitizerReports = 0;
    long restarts = 0;
    double longestSeconds = 0;
};

// What a field may hold: one value once known for sure, several after a write whose outcome the
// unit did not confirm (it may have taken effect or not).
using Candidates = std::vector<nlohmann::json>;

class Soak {
public:
    Soak(RuntimeFolder& runtime, Counts& counts) : m_runtime(runtime), m_counts(counts) {}

    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", std::to_string(kPort), "--yes", "--json"});
        const auto start = Clock::now();
        CliProcess process(m_runtime, args);
        CliResult result = process.wait(kHangLimit);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ++m_counts.commands;
        m_counts.longestSeconds = std::max(m_counts.longestSeconds, seconds);
        if (result.exitCode == -1) {
            ++m_counts.hangs;
            std::printf("HANG: orvento-cli %s\n", join(args).c_str());
        }
        for (const char* mark : {"LeakSanitizer", "AddressSanitizer", "runtime error:"}) {
            if (result.err.find(mark) != std::string::npos) {
                ++m_counts.sanitizerReports;
                std::printf("SANITIZER (%s): orvento-cli %s\n%s\n", mark, join(args).c_str(),
                            result.err.substr(0, 2000).c_str());
                break;
            }
        }
        return result;
    }

    void write(const soak::SoakRecord& record, std::mt19937& random) {
        auto fields = soak::soakFields(record);
        if (fields.empty()) return;
        std::shuffle(fields.begin(), fields.end(), random);
        fields.resize(std::min<std::size_t>(
            fields.size(), std::uniform_int_distribution<std::size_t>(1, 3)(random)));
        std::vector<std::string> args = {"--commissioning", "write", record.name};
        std::vector<std::pair<std::string, nlohmann::json>> values;
        for (const auto* field : fields) {
            const soak::SoakValue value = soak::randomValue(*field, random);
            args.push_back(value.argument);
            values.emplace_back(std::string(field->name), nlohmann::json::parse(value.json));
        }
        const CliResult result = cli(args);
        if (result.exitCode == 2) {  // refused before anything was sent (a rule between fields)
            ++m_counts.writesRefused;
            return;
        }
        const bool done = result.exitCode == 0;
        ++(done ? m_counts.writesDone : m_counts.writesFailed);
        for (auto& [name, value] : values) {
            Candidates& candidates = m_expected[{record.name, name}];
            if (done || candidates.empty()) {
                // Unknown before and unconfirmed now: the field is not checked until a read.
                if (done) candidates = {value};
                continue;
            }
            candidates.push_back(value);
        }
    }

    // Reads record and checks it; false when the read failed.
    bool readAndCheck(const std::string& record) {
        const CliResult result = cli({"read", record});
        if (result.exitCode != 0) {
            ++m_counts.readsFailed;
            return false;
        }
        ++m_counts.readsDone;
        const auto doc = nlohmann::json::parse(result.out, nullptr, false);
        if (doc.is_discarded() || !doc.contains("fields")) {
            ++m_counts.wrongValues;
            std::printf("WRONG: read %s printed no fields: %s\n", record.c_str(),
                        result.out.c_str());
            return true;
        }
        for (auto& [key, candidates] : m_expected) {
            if (key.first != record || candidates.empty()) continue;
            const auto& fields = doc["fields"];
            if (!fields.contains(key.second)) continue;
            const nlohmann::json& shown = fields[key.second];
            ++m_counts.valuesChecked;
            const auto match = std::find(candidates.begin(), candidates.end(), shown);
            if (match == candidates.end()) {
                ++m_counts.wrongValues;
                std::printf("WRONG: %s.%s shows %s, expected one of %s\n", record.c_str(),
                            key.second.c_str(), shown.dump().c_str(),
                            nlohmann::json(candidates).dump().c_str());
                candidates = {shown};  // report each wrong value once
                continue;
            }
            candidates = {shown};  // the unit's answer settles an unconfirmed write
        }
        return true;
    }

private:
    static std::string join(const std::vector<std::string>& args) {
        std::string text;
        for (const auto& a : args)
            text += (text.empty() ? "" : " ") + a;
        return text;
    }

    RuntimeFolder& m_runtime;
    Counts& m_counts;
    std::map<std::pair<std::string, std::string>, Candidates> m_expected;
};

void printCommissions(const char* label, const soak::CommissionCounts& c) {
    std::printf(
        "%s: commissioning runs %ld, written %ld, failed cleanly %ld, written but left in "
        "commissioning mode %ld, wrong %ld, reports well-formed and complete %ld of %ld, hangs "
        "%ld, sanitizer reports %ld\n",
        label, c.runs, c.written, c.failedCleanly, c.writtenStayed, c.wrong, c.reportsWellFormed,
        c.reports, c.hangs, c.sanitizerReports);
}

void addCommissions(soak::CommissionCounts& total, const soak::CommissionCounts& c) {
    total.runs += c.runs;
    total.written += c.written;
    total.failedCleanly += c.failedCleanly;
    total.writtenStayed += c.writtenStayed;
    total.wrong += c.wrong;
    total.reports += c.reports;
    total.reportsWellFormed += c.reportsWellFormed;
    total.hangs += c.hangs;
    total.sanitizerReports += c.sanitizerReports;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<unsigned> seeds = {1, 2, 3};
    int rounds = 200;
    int downloads = 3;
    int commissions = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rounds") {
            rounds = std::atoi(argv[i + 1]);
        } else if (option == "--downloads") {
            downloads = std::atoi(argv[i + 1]);
        } else if (option == "--commissions") {
            commissions = std::atoi(argv[i + 1]);
        } else if (option == "--seeds") {
            seeds.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string seed; std::getline(list, seed, ',');)
                seeds.push_back(static_cast<unsigned>(std::stoul(seed)));
        } else {
            std::fprintf(stderr,
                         "usage: orvento_soak [--seeds 1,2,3] [--rounds N] [--downloads N] "
                         "[--commissions N]\n");
            return 2;
        }
    }

    Counts total;
    soak::DownloadCounts downloadTotal;
    soak::CommissionCounts commissionTotal;
    const auto started = Clock::now();
    for (const unsigned seed : seeds) {
        RuntimeFolder runtime;
        const std::string state = (runtime.path() / "unit.json").string();
        Counts counts;
        Soak soak(runtime, counts);
        std::mt19937 random(seed);
        {
            SimProcess sim(runtime, {"--port", std::to_string(kPort), "--state", state, "--faults",
                                     kFaults, "--seed", std::to_string(seed)});
            if (sim.readLine().find("ready on") == std::string::npos) {
                std::fprintf(stderr, "lmu-sim did not start: %s\n", sim.errText().c_str());
                return 1;
            }
            const auto& records = soak::writableRecords();
            for (int round = 0; round < rounds; ++round) {
                const auto& record = records[random() % records.size()];
                // Now and then the unit restarts while the command runs.
                std::thread restarter;
                if (random() % 20 == 0) {
                    const auto delay = std::chrono::milliseconds(random() % 400);
                    restarter = std::thread([&sim, delay, &counts] {
                        std::this_thread::sleep_for(delay);
                        sim.command("restart");
                        ++counts.restarts;
                    });
                }
                soak.write(record, random);
                if (restarter.joinable()) restarter.join();
                soak.readAndCheck(record.name);
            }
            sim.command("quit");
            sim.wait();
        }
        // The saved state, served without faults, must hold what the reads showed.
        {
            SimProcess sim(runtime, {"--port", std::to_string(kPort), "--state", state});
            if (sim.readLine().find("ready on") == std::string::npos) {
                std::fprintf(stderr, "lmu-sim did not start on the saved state: %s\n",
                             sim.errText().c_str());
                return 1;
            }
            for (const auto& record : soak::writableRecords())
                soak.readAndCheck(record.name);
            sim.command("quit");
            sim.wait();
        }
        soak::DownloadCounts downloadCounts;
        soak::soakDownloads(runtime, downloads, kDownloadFaults, random, downloadCounts);
        soak::CommissionCounts commissionCounts;
        soak::soakCommissioning(runtime, commissions, kFaults, ORVENTO_WORK_ORDER, random,
                                commissionCounts);
        std::printf(
            "seed %u: %ld commands, writes %ld done / %ld failed / %ld refused, reads %ld done / "
            "%ld failed, %ld values checked, %ld wrong, %ld hangs, %ld sanitizer reports, %ld "
            "restarts, longest command %.1f s\n",
            seed, counts.commands, counts.writesDone, counts.writesFailed, counts.writesRefused,
            counts.readsDone, counts.readsFailed, counts.valuesChecked, counts.wrongValues,
            counts.hangs, counts.sanitizerReports, counts.restarts, counts.longestSeconds);
        std::printf("seed %u: downloads %ld, resumed %ld, identical %ld, failed %ld\n", seed,
                    downloadCounts.downloads, downloadCounts.resumed, downloadCounts.identical,
                    downloadCounts.failed);
        printCommissions(("seed " + std::to_string(seed)).c_str(), commissionCounts);
        std::fflush(stdout);
        addCommissions(commissionTotal, commissionCounts);
        downloadTotal.downloads += downloadCounts.downloads;
        downloadTotal.resumed += downloadCounts.resumed;
        downloadTotal.identical += downloadCounts.identical;
        downloadTotal.failed += downloadCounts.failed;
        total.sanitizerReports += downloadCounts.sanitizerReports;
        total.commands += counts.commands;
        total.valuesChecked += counts.valuesChecked;
        total.wrongValues += counts.wrongValues;
        total.hangs += counts.hangs;
        total.sanitizerReports += counts.sanitizerReports;
        total.longestSeconds = std::max(total.longestSeconds, counts.longestSeconds);
    }
    const double minutes = std::chrono::duration<double>(Clock::now() - started).count() / 60.0;
    std::printf(
        "soak: %zu seeds, %ld commands in %.1f min; values checked %ld, wrong values accepted %ld, "
        "hangs %ld, sanitizer reports (leaks included) %ld, longest command %.1f s\n",
        seeds.size(), total.commands, minutes, total.valuesChecked, total.wrongValues, total.hangs,
        total.sanitizerReports, total.longestSeconds);
    std::printf("soak: downloads %ld, resumed %ld, identical %ld, failed %ld\n",
                downloadTotal.downloads, downloadTotal.resumed, downloadTotal.identical,
                downloadTotal.failed);
    printCommissions("soak", commissionTotal);
    const bool commissionsSound = commissionTotal.wrong == 0 && commissionTotal.hangs == 0 &&
                                  commissionTotal.sanitizerReports == 0 &&
                                  commissionTotal.reportsWellFormed == commissionTotal.reports;
    return total.wrongValues == 0 && total.hangs == 0 && total.sanitizerReports == 0 &&
                   downloadTotal.failed == 0 && commissionsSound
               ? 0
               : 1;
}
