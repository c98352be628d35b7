/*
 * Drives WorkOrderHolder and the frame through opening work order files built from the XML
 * helpers, and checks what is kept after each open. A HolderRig wires the holder to a prompt that
 * records every message, a string table, a scripted LMU chooser and a progress factory whose
 * objects record each call and can ask to stop. The tests cover a good open, parse and content
 * failures, choosing among several LMUs, cancelling while reading, and exceptions thrown inside an
 * open. For each case they check the messages shown, whether a work order stays loaded and which
 * path the holder reports. The frame tests check the loaded state, the report flag and the GSM
 * hand-over data the frame passes on.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "../commissioning/WorkOrderText.h"
#include "FrameRig.h"
#include "TempFolder.h"
#include "app/WorkOrderHolder.h"

namespace orvento::app {
namespace {

using namespace commissioning::test;
using Texts = std::vector<std::string>;

// Expected message texts; the failure cases match them as message prefixes.
const std::string kReadError = "Error reading the Work Order file.";
const std::string kNoLmu =
    "The work order file has no LMU units. Commission data\ncan't be loaded.";

// Stands in for the user's choice of LMU: it records the names offered and returns the index in
// answer. before runs ahead of that, so a test can throw from inside an open.
struct ScriptedChooser final : LmuChooser {
    std::size_t answer = 0;
    Texts offered;
    std::function<void()> before;  // runs first: may throw
    std::size_t chooseLmu(const Texts& names) override {
        if (before) before();
        offered = names;
        return answer;
    }
};

// Progress object that appends each done value to a shared vector and returns go; false asks the
// read to stop.
struct RecordedProgress final : ReadingProgress {
    std::vector<std::uint64_t>& seen;
    bool go;
    // seen is a reference, so values recorded by objects the holder creates and discards remain in
    // the rig afterwards.
    RecordedProgress(std::vector<std::uint64_t>& s, bool g) : seen(s), go(g) {}
    bool advance(std::uint64_t done, std::uint64_t) override {
        seen.push_back(done);
        return go;
    }
};

// The holder with a prompt that keeps every message and a scripted chooser.
struct HolderRig {
    test::FramePrompt prompt;
    core::StringTable strings;
    ScriptedChooser chooser;
    std::vector<std::uint64_t> progressSeen;
    bool progressGoes = true;
    orvento::test::TempFolder folder;
    // Declared last, so the members it refers to are already constructed. The factory reads
    // progressGoes each time it runs, so a change to the flag takes effect for progress objects
    // made after it.
    WorkOrderHolder holder{
        {prompt, strings, &chooser,
         [this] { return std::make_unique<RecordedProgress>(progressSeen, progressGoes); }}};

    // Writes the file into the rig's temporary folder and returns its path as a string.
    std::string file(const std::string& name, const std::string& content) {
        return folder.write(name, content).string();
    }
};

std::string twoItemLmu(const std::string& distName, const Params& params = lmuParams()) {
    return fullLmu(distName, params);
}

TEST(OpenWorkOrder, TakesTheValuesAndHandsBandAndNeighboursOver) {
    HolderRig rig;
    const auto path = rig.file("a.xml", plan(otherObject("BTS", "B") + twoItemLmu("A")));
    // A single LMU loads without a message and without asking the chooser.
    ASSERT_TRUE(rig.holder.open(path, -1));
    EXPECT_TRUE(rig.prompt.asked.empty());
    EXPECT_TRUE(rig.holder.loaded());
    EXPECT_EQ(rig.holder.path(), path);
    EXPECT_EQ(rig.holder.data()->q1Address, 12);
    EXPECT_EQ(rig.holder.gsmHandOver().band, 1);
    // One BCCH and BSIC pair per default-list item, with the BSIC as NCC × 8 + BCC: BSIC 3/5 gives
    // 29 and 3/2 gives 26.
    EXPECT_EQ(rig.holder.gsmHandOver().neighbourChannels,
              (std::vector<std::uint16_t>{62, 29, 75, 26}));
    EXPECT_TRUE(rig.chooser.offered.empty());  // one LMU: no question
}

TEST(OpenWorkOrder, FailuresAndWhatStays) {
    struct Case {
        const char* name;
        std::string content;
        Texts messages;  // the start of each message box, in order
        bool previousKept;
    };
    // A parse failure, or a plan without a usable LMU, leaves the earlier work order loaded; a
    // content error in the chosen LMU unloads it. Each failure ends with kReadError after its own
    // message.
    const Case cases[] = {
        {"not well-formed: the previous work order stays",
         "<plan><managedObject class=\"LMU\">",
         {"Parsing the work order file failed.\n\nline 1", kReadError},
         true},
        {"no LMU: the previous work order stays",
         plan(otherObject("BTS", "B")),
         {kNoLmu, kReadError},
         true},
        {"an LMU without distName",
         plan("<managedObject class=\"LMU\"/>"),
         {kNoLmu + "\n\nline ", kReadError},
         true},
        {"a missing parameter: no work order is left",
         plan(twoItemLmu("A", withParams({{"lmuType", std::nullopt}}))),
         {"The LMU's parameter \"lmuType\" is missing", kReadError},
         false},
        {"an item without CellID: no work order is left",
         plan(lmuObject("A", paramsXml(lmuParams()) + neighbourList({{{"bcchFrequency", "1"},
                                                                      {"bsicNCC", "2"},
                                                                      {"bsicBCC", "3"}}}))),
         {"The LMU's default neighbour list", kReadError},
         false},
    };
    for (const Case& c : cases) {
        HolderRig rig;
        const auto good = rig.file("good.xml", plan(twoItemLmu("A")));
        ASSERT_TRUE(rig.holder.open(good, -1));
        EXPECT_FALSE(rig.holder.open(rig.file("bad.xml", c.content), -1)) << c.name;
        ASSERT_EQ(rig.prompt.asked.size(), c.messages.size()) << c.name;
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(rig.prompt.asked[i].rfind(c.messages[i], 0), 0u)
                << c.name << ": " << rig.prompt.asked[i];
        EXPECT_EQ(rig.holder.loaded(), c.previousKept) << c.name;
        if (c.previousKept) {
            EXPECT_EQ(rig.holder.data()->q1Address, 12) << c.name;
        }
        // Even when the failure unloads the work order, path() still names the last file opened
        // successfully.
        EXPECT_EQ(rig.holder.path(), good) << c.name;  // the last file opened successfully
    }
}

TEST(OpenWorkOrder, TheUserChoosesAmongSeveralLmus) {
    HolderRig rig;
    const auto path =
        rig.file("three.xml", plan(twoItemLmu("K\xC3\xB6ln/LMU-1") + otherObject("BTS", "B") +
                                   twoItemLmu("B/LMU-2") +
                                   twoItemLmu("C/LMU-3", withParams({{"lmuQ1Address", "33"}}))));
    // Index 2 picks the third LMU, the one with lmuQ1Address 33.
    rig.chooser.answer = 2;
    ASSERT_TRUE(rig.holder.open(path, -1));
    EXPECT_EQ(rig.chooser.offered, (Texts{"K\xC3\xB6ln/LMU-1", "B/LMU-2", "C/LMU-3"}));
    EXPECT_EQ(rig.holder.data()->q1Address, 33);

    // An answer of 0 loads the first LMU, and the document still lists all three distNames.
    rig.chooser.answer = 0;  // what Cancel gives
    ASSERT_TRUE(rig.holder.open(path, -1));
    EXPECT_EQ(rig.holder.data()->q1Address, 12);
    EXPECT_EQ(rig.holder.doc()->distNames().size(), 3u);
}

TEST(OpenWorkOrder, CancelledWhileReadingKeepsThePreviousSilently) {
    HolderRig rig;
    ASSERT_TRUE(rig.holder.open(rig.file("a.xml", plan(twoItemLmu("A"))), -1));
    // The first open reported progress at least once.
    EXPECT_FALSE(rig.progressSeen.empty());
    rig.progressGoes = false;
    std::string big =
        plan(twoItemLmu("B", withParams({{"lmuQ1Address", "99"}})) + std::string(600 * 1024, ' '));
    EXPECT_FALSE(rig.holder.open(rig.file("b.xml", big), -1));
    EXPECT_TRUE(rig.prompt.asked.empty());
    EXPECT_EQ(rig.holder.data()->q1Address, 12);
}

TEST(OpenWorkOrder, ExceptionsEndAtTheBoundary) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::string message;
    };
    // The chooser is only consulted when there are several LMUs, so the second file has two and
    // before throws from inside the open. bad_alloc gets its own out-of-memory message; any other
    // exception gets kReadError alone.
    const Case cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); },
         "Out of memory error while reading the Work Order file."},
        {"anything else", [] { throw std::runtime_error("broken"); }, kReadError},
    };
    for (const Case& c : cases) {
        HolderRig rig;
        ASSERT_TRUE(rig.holder.open(rig.file("a.xml", plan(twoItemLmu("A"))), -1));
        rig.chooser.before = c.thrower;
        EXPECT_FALSE(
            rig.holder.open(rig.file("b.xml", plan(twoItemLmu("B") + twoItemLmu("C"))), -1));
        EXPECT_EQ(rig.prompt.asked, Texts{c.message}) << c.name;
        EXPECT_TRUE(rig.holder.loaded()) << c.name;  // thrown while parsing: the previous stays
    }
}

TEST(OpenWorkOrder, EmptyNeighbourListHandsNoListOver) {
    HolderRig rig;
    // An empty default neighbour list still hands the band over, but neighbourChannels then has no
    // value rather than an empty vector.
    ASSERT_TRUE(rig.holder.open(
        rig.file("a.xml", plan(lmuObject("A", paramsXml(lmuParams()) + neighbourList({})))), -1));
    EXPECT_EQ(rig.holder.gsmHandOver().band, 1);
    EXPECT_FALSE(rig.holder.gsmHandOver().neighbourChannels.has_value());
}

// The frame's side: the wizard's rule follows the work order, a new one ends the offer of the
// report, and the command line's work order is opened at creation.
TEST(FrameWorkOrder, LoadedStateFollowsTheOpens) {
    test::FrameRig rig;
    orvento::test::TempFolder folder;
    const auto good = folder.write("good.xml", plan(twoItemLmu("A"))).string();
    const auto broken = folder.write("broken.xml", "<plan>").string();
    const auto lacking =
        folder.write("lacking.xml", plan(twoItemLmu("A", withParams({{"lmuName", std::nullopt}}))))
            .string();

    // Set beforehand so the test can see a successful open clear it.
    rig.frame->setReportReady(true);
    EXPECT_TRUE(rig.frame->openWorkOrder(good, -1));
    EXPECT_TRUE(rig.frame->workOrderLoaded());
    EXPECT_FALSE(rig.frame->reportReady());
    // The GSM window gets the plan's bands (lmuDcsPcsSelect 1: 850/1900 MHz) and neighbours once
    // per work order opened, not for one that fails.
    using HandOver = std::pair<std::optional<bool>, std::vector<std::uint16_t>>;
    // Exactly one hand-over so far: true for band selection 1, plus the four channels.
    EXPECT_EQ(rig.view.gsmHandOvers,
              (std::vector<HandOver>{{true, std::vector<std::uint16_t>{62, 29, 75, 26}}}));
    // A file that does not parse neither hands anything over nor unloads the work order.
    EXPECT_FALSE(rig.frame->openWorkOrder(broken, -1));
    EXPECT_EQ(rig.view.gsmHandOvers.size(), 1u);
    EXPECT_TRUE(rig.frame->workOrderLoaded());
    // A file missing lmuName unloads the work order, both on the frame and in its holder.
    EXPECT_FALSE(rig.frame->openWorkOrder(lacking, -1));
    EXPECT_FALSE(rig.frame->workOrderLoaded());
    EXPECT_FALSE(rig.frame->workOrder().loaded());
}

TEST(FrameWorkOrder, CommandLineWorkOrderOpensAtCreation) {
    orvento::test::TempFolder folder;
    const auto good = folder.write("site 7.xml", plan(twoItemLmu("A"))).string();
    test::FrameRig rig;
    // The work order path given at creation, here with a blank in its file name, is opened
    // straight away.
    rig.frame->create({false, good, -1});
    EXPECT_TRUE(rig.frame->workOrderLoaded());
    EXPECT_EQ(rig.frame->workOrder().path(), good);
    EXPECT_EQ(rig.frame->workOrder().data()->name, "Harbour 1");
}

}  // namespace
}  // namespace orvento::app
