/*
 * Runs the command-line tool's workorder show command on example and generated plans, then checks
 * its exit code and output. A successful show prints the chosen LMU's data to stdout and exits 0.
 * Failures exit 1 and explain on stderr, or in the JSON error field when --json is given. Each
 * case lists fragments that must appear in order in stdout and stderr.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "../app/TempFolder.h"
#include "Processes.h"
#include "WorkOrderText.h"

namespace orvento::commissioning {
namespace {

using namespace test;
using sim::test::CliResult;
using sim::test::runCli;
using sim::test::RuntimeFolder;

// Gives the path of a file in the example folder that the build passes in as ORVENTO_EXAMPLES_DIR.
std::string example(const char* name) {
    return std::string(ORVENTO_EXAMPLES_DIR) + "/" + name;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(WorkOrderShow, Outcomes) {
    RuntimeFolder runtime;
    orvento::test::TempFolder folder;
    // These plans go to a temporary folder: one with no LMU, one whose LMU has no lmuQ1Speed
    // value, and one cut off inside an open element.
    const auto noLmu = folder.write("no-lmu.xml", plan(otherObject("BTS", "B")));
    const auto noQ1Speed =
        folder.write("no-speed.xml", plan(fullLmu("L", withParams({{"lmuQ1Speed", {}}}))));
    const auto broken = folder.write("broken.xml", "<plan><managedObject class=\"LMU\">");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> out;  // parts of stdout, in order
        std::vector<std::string> err;  // parts of stderr, in order
    };
    // With several LMUs and no --lmu, the command lists the distNames and still exits 0. An
    // unknown --lmu exits 1, and for the three-LMU file the error also names the known LMUs. Most
    // load failures end with the general read error after the specific reason.
    const Case cases[] = {
        {"the only LMU",
         {"workorder", "show", example("workorder-one-lmu.xml")},
         0,
         {"lmu = NET-1/BSC-1/LMU-1", "name = Harbour 1", "btsLatitude = 60.1701234 degree",
          "gpsAltitude = 4650 cm", "neighbour 3 = bcch 81, bsic 47, cellId 10031"},
         {}},
        {"several LMUs and none chosen: the list",
         {"workorder", "show", example("workorder-three-lmus.xml")},
         0,
         {"3 LMUs", "NET-1/BSC-1/LMU-1\nNET-1/BSC-2/LMU-2\nNET-1/BSC-3/LMU-3\n"},
         {}},
        {"the LMU chosen by distName",
         {"workorder", "show", example("workorder-three-lmus.xml"), "--lmu", "NET-1/BSC-3/LMU-3"},
         0,
         {"lmu = NET-1/BSC-3/LMU-3", "name = Hill Top 3", "neighbour 1 = bcch 17, bsic 48"},
         {}},
        {"an unknown distName",
         {"workorder", "show", example("workorder-three-lmus.xml"), "--lmu", "NET-9/LMU-9"},
         1,
         {},
         {"no LMU with distName 'NET-9/LMU-9'", "NET-1/BSC-3/LMU-3"}},
        {"a distName the only LMU lacks",
         {"workorder", "show", example("workorder-one-lmu.xml"), "--lmu", "NET-9/LMU-9"},
         1,
         {},
         {"no LMU with distName 'NET-9/LMU-9'"}},
        {"no LMU",
         {"workorder", "show", noLmu.string()},
         1,
         {},
         {"The work order file has no LMU units.", "Error reading the Work Order file."}},
        {"a missing parameter",
         {"workorder", "show", noQ1Speed.string()},
         1,
         {},
         {"\"lmuQ1Speed\" is missing", "Error reading the Work Order file."}},
        {"not well-formed",
         {"workorder", "show", broken.string()},
         1,
         {},
         {"Parsing the work order file failed.", "line 1", "Error reading the Work Order file."}},
        {"missing file",
         {"workorder", "show", (folder.path() / "absent.xml").string()},
         1,
         {},
         {"Parsing the work order file failed.", "absent.xml: No such file"}},
    };
    for (const Case& c : cases) {
        const CliResult r = runCli(runtime, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        // Each search starts where the previous part was found, so the parts must appear in the
        // listed order.
        std::size_t at = 0;
        for (const std::string& part : c.out) {
            at = r.out.find(part, at);
            EXPECT_NE(at, std::string::npos) << c.name << ": '" << part << "' in\n" << r.out;
        }
        at = 0;
        for (const std::string& part : c.err) {
            at = r.err.find(part, at);
            EXPECT_NE(at, std::string::npos) << c.name << ": '" << part << "' in\n" << r.err;
        }
    }
}

TEST(WorkOrderShow, Json) {
    RuntimeFolder runtime;
    const CliResult r = runCli(runtime, {"workorder", "show", example("workorder-three-lmus.xml"),
                                         "--lmu", "NET-1/BSC-2/LMU-2", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // stdout must be a single JSON document holding ok, the chosen lmu, the lmus list, its data
    // and its neighbours.
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_TRUE(doc["ok"]);
    EXPECT_EQ(doc["lmu"], "NET-1/BSC-2/LMU-2");
    EXPECT_EQ(doc["lmus"].size(), 3u);
    EXPECT_EQ(doc["data"]["name"], "Airport 2");
    EXPECT_DOUBLE_EQ(doc["data"]["btsLatitude"].get<double>(), 59.8001);
    EXPECT_EQ(doc["neighbours"][1]["rtdCompensationDelay"], 60);

    orvento::test::TempFolder folder;
    const auto noLmu = folder.write("no-lmu.xml", plan(otherObject("BTS", "B")));
    // With --json, a failed load still writes JSON to stdout with ok false. Both error messages
    // are joined in one error string, and the exit code is 1.
    const CliResult failed = runCli(runtime, {"workorder", "show", noLmu.string(), "--json"});
    EXPECT_EQ(failed.exitCode, 1);
    const auto error = nlohmann::json::parse(failed.out);
    EXPECT_FALSE(error["ok"]);
    EXPECT_TRUE(contains(error["error"], "has no LMU units"));
    EXPECT_TRUE(contains(error["error"], "Error reading the Work Order file."));
}

}  // namespace
}  // namespace orvento::commissioning
