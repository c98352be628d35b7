#include "SoakCommissioning.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ReportFile.h"

namespace orvento::soak {
namespace {

using Json = nlohmann::json;
using sim::test::CliProcess;
using sim::test::CliResult;
using sim::test::SimProcess;

constexpr int kPort = 9;
const char* const kRecords[] = {"gps", "gsm", "rf", "rtd", "system", "q1"};
// The run's own limit is 180 s for the writes, then the status reads; beyond this it hangs.
constexpr auto kHangLimit = std::chrono::seconds(300);
const std::string kLmu = "NET-1/BSC-1/LMU-1";

// The report's parameters the run writes from the pages, which the example work order holds
// with the values its pages take unchanged.
const char* const kPlannedParameters[] = {"lmuQ1Address",
                                          "lmuQ1Speed",
                                          "lmuBtsGpsDelay",
                                          "lmuBtsGsmDelay",
                                          "lmuBtsFrDelay",
                                          "lmuBtsExtFrDelay",
                                          "lmuBtsType",
                                          "lmuDcsPcsSelect",
                                          "lmuGPSStartSelfSurvey",
                                          "lmuBTSAntennaAltitude",
                                          "lmuGSMAntennaAltitude",
                                          "lmuGSMAntennaLatitudeLocation",
                                          "lmuGSMAntennaLongitudeLocation"};
// What every report holds besides them: the status and the User Information.
const char* const kRunParameters[] = {"installStatus",
                                      "installDateTime",
                                      "installUser",
                                      "installComments",
                                      "installActions",
                                      "installSelfTest",
                                      "installGPSFix",
                                      "installClockOutput",
                                      "installRFLevels",
                                      "installQ1Transmission",
                                      "lmuMeasuredLatitudeLocation"};

bool sanitizerReport(const std::string& err) {
    for (const char* mark : {"LeakSanitizer", "AddressSanitizer", "runtime error:"})
        if (err.find(mark) != std::string::npos) return true;
    return false;
}

using XmlFile = orvento::test::ReportFile;

struct Installer {
    std::string name;
    std::string comments;
    std::string actions;
};

// What is wrong with the report of a run that ended with status ("successful" or "failed"):
// empty when it is well-formed and complete.
std::string reportProblem(const std::filesystem::path& report, const XmlFile& order,
                          const std::string& status, const Installer& installer) {
    const XmlFile saved(report);
    if (!saved.wellFormed()) return "the report is not well-formed XML";
    for (const char* name : kRunParameters)
        if (!saved.parameter(name)) return std::string("the report has no ") + name;
    if (saved.parameter("installStatus") != "Commissioning " + status)
        return "the report says '" + *saved.parameter("installStatus") + "'";
    for (const char* name : kPlannedParameters)
        if (saved.parameter(name) != order.parameter(name))
            return std::string("the report's ") + name + " is '" +
                   saved.parameter(name).value_or("(none)") + "', the work order's '" +
                   order.parameter(name).value_or("(none)") + "'";
    // The installer's texts are the run's own, given on the command line.
    if (status == "was successful" && (saved.parameter("installUser") != installer.name ||
                                       saved.parameter("installComments") != installer.comments ||
                                       saved.parameter("installActions") != installer.actions))
        return "the report's User Information is not the installer's";
    return {};
}

// The six records of the unit whose state is in stateFile, read from a simulator without faults.
std::optional<Json> readBack(const sim::test::RuntimeFolder& runtime,
                             const std::filesystem::path& stateFile, std::string& error) {
    SimProcess sim(runtime, {"--port", std::to_string(kPort), "--state", stateFile.string()});
    if (sim.readLine().find("ready on") == std::string::npos) {
        error = "lmu-sim did not start on the saved state: " + sim.errText();
        return std::nullopt;
    }
    Json records = Json::object();
    for (const char* record : kRecords) {
        const CliResult r =
            sim::test::runCli(runtime, {"--port", std::to_string(kPort), "--json", "read", record});
        const Json doc = Json::parse(r.out, nullptr, false);
        if (r.exitCode != 0 || doc.is_discarded() || !doc.contains("fields")) {
            error = std::string("read ") + record + " failed: " + r.err;
            return std::nullopt;
        }
        records[record] = doc["fields"];
    }
    sim.command("quit");
    sim.wait();
    return records;
}

// The first field of values the unit does not hold as written; empty when all are.
std::string differingField(const Json& values, const Json& held) {
    for (const auto& [record, fields] : values.items())
        for (const auto& [field, value] : fields.items())
            if (!held.contains(record) || !held[record].contains(field) ||
                held[record][field] != value)
                return record + "." + field + " is " +
                       (held.contains(record) && held[record].contains(field)
                            ? held[record][field].dump()
                            : std::string("missing")) +
                       ", the work order's " + value.dump();
    return {};
}

// What is wrong with a run that ended with exit code 0: empty when it printed its result, wrote
// the values the work order gives, and the unit holds them.
std::string successProblem(const CliResult& run, bool reportSaved, const Json& values,
                           const sim::test::RuntimeFolder& runtime,
                           const std::filesystem::path& state) {
    if (!reportSaved) return "no report";
    const Json doc = Json::parse(run.out, nullptr, false);
    if (doc.is_discarded() || doc.value("result", "") != "written")
        return "the run printed no result: " + run.out;
    if (doc["values"] != values) return "the run wrote other values than the work order gives";
    std::string error;
    const auto held = readBack(runtime, state, error);
    if (!held) return error;
    return differingField(values, *held);
}

}  // namespace

void soakCommissioning(const sim::test::RuntimeFolder& runtime, int count, const char* faults,
                       const std::string& workOrder, std::mt19937& random,
                       CommissionCounts& counts) {
    const XmlFile order(workOrder);
    // The values the work order gives, worked out without a unit.
    const CliResult planned =
        sim::test::runCli(runtime, {"--json", "commission", workOrder, "--dry-run"});
    const Json plan = Json::parse(planned.out, nullptr, false);
    if (!order.wellFormed() || planned.exitCode != 0 || plan.is_discarded() ||
        !plan.contains("values")) {
        std::printf("COMMISSION: the work order %s cannot be used: %s\n", workOrder.c_str(),
                    planned.err.c_str());
        ++counts.wrong;
        return;
    }
    const Json& values = plan["values"];

    for (int n = 0; n < count; ++n) {
        const auto state = runtime.path() / ("commission-unit-" + std::to_string(n) + ".json");
        const auto report = runtime.path() / ("commission-report-" + std::to_string(n) + ".xml");
        const Installer installer{"Soak " + std::to_string(n), "run " + std::to_string(n),
                                  "faults <" + std::string(faults) + "> & restarts"};
        ++counts.runs;
        CliResult run;
        {
            SimProcess sim(runtime, {"--port", std::to_string(kPort), "--state", state.string(),
                                     "--faults", faults, "--seed", std::to_string(random())});
            if (sim.readLine().find("ready on") == std::string::npos) {
                std::printf("COMMISSION: lmu-sim did not start: %s\n", sim.errText().c_str());
                ++counts.wrong;
                return;
            }
            CliProcess process(
                runtime, {"--port", std::to_string(kPort), "--yes", "--json", "commission",
                          workOrder, "--report", report.string(), "--installer", installer.name,
                          "--comments", installer.comments, "--actions", installer.actions});
            // One run in four has the unit restart part-way, which ends its commissioning mode.
            std::thread restarter;
            if (random() % 4 == 0) {
                const auto delay = std::chrono::milliseconds(random() % 4000);
                restarter = std::thread([&sim, delay] {
                    std::this_thread::sleep_for(delay);
                    sim.command("restart");
                });
            }
            run = process.wait(kHangLimit);
            if (restarter.joinable()) restarter.join();
            sim.command("quit");
            sim.wait();
        }
        if (sanitizerReport(run.err)) {
            ++counts.sanitizerReports;
            std::printf("SANITIZER: commission run %d\n%s\n", n, run.err.substr(0, 2000).c_str());
        }
        if (run.exitCode == -1) {
            ++counts.hangs;
            std::printf("HANG: commission run %d\n", n);
            continue;
        }

        const bool reportSaved = std::filesystem::exists(report);
        // The writes done, then the unit did not leave commissioning mode: the command fails,
        // but the report rightly says the commissioning succeeded.
        const bool stayed =
            run.exitCode == 1 &&
            run.err.find("did not leave commissioning mode") != std::string::npos &&
            XmlFile(report).parameter("installStatus") == "Commissioning was successful";
        std::string problem;
        if (reportSaved) {
            ++counts.reports;
            problem =
                reportProblem(report, order,
                              run.exitCode == 0 || stayed ? "was successful" : "failed", installer);
            if (problem.empty()) ++counts.reportsWellFormed;
        }

        if (run.exitCode == 0) {
            if (problem.empty()) problem = successProblem(run, reportSaved, values, runtime, state);
            if (problem.empty()) {
                ++counts.written;
                continue;
            }
        } else if (stayed) {
            std::string error;
            const auto held = readBack(runtime, state, error);
            if (problem.empty()) problem = held ? differingField(values, *held) : error;
            if (problem.empty()) {
                ++counts.writtenStayed;
                continue;
            }
        } else if (problem.empty()) {
            // A failure names itself on stderr and is recorded in the report.
            if (run.err.find("orvento-cli: ") == std::string::npos)
                problem = "exit " + std::to_string(run.exitCode) + " without a message";
            else if (!reportSaved)
                problem = "no report of the failed run";
            if (problem.empty()) {
                ++counts.failedCleanly;
                continue;
            }
        }
        ++counts.wrong;
        std::printf("COMMISSION: run %d (exit %d): %s\n%s\n", n, run.exitCode, problem.c_str(),
                    run.err.substr(0, 1500).c_str());
    }
}

}  // namespace orvento::soak
