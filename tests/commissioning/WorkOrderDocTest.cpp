/*
 * Tests loading a work order plan into CWorkOrderDoc, which keeps one LMU managed object and drops
 * the other managed objects. Plans are built as text and loaded from a buffer in small chunks, or
 * read from disk. A picker callback is offered the LMU distNames in document order and returns the
 * index to keep, or nothing to stop the load. elementsNamed walks the resulting libxml2 tree to
 * show which objects remain; failed or cancelled loads are expected to leave no document.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstring>
#include <string>
#include <vector>

#include "../app/TempFolder.h"
#include "WorkOrderText.h"
#include "commissioning/WorkOrderDoc.h"

namespace orvento::commissioning {
namespace {

using namespace test;
using Names = std::vector<std::string>;

// Every element of the document with this local name, by its distName (or its name).
Names elementsNamed(const CWorkOrderDoc& doc, const char* localName) {
    Names out;
    // A depth-first walk with an explicit stack. Children are pushed last to first, so they pop
    // and are listed in document order.
    std::vector<const xmlNode*> stack{xmlDocGetRootElement(doc.document())};
    while (!stack.empty()) {
        const xmlNode* node = stack.back();
        stack.pop_back();
        if (node == nullptr) continue;
        for (const xmlNode* n = node->last; n != nullptr; n = n->prev)
            if (n->type == XML_ELEMENT_NODE) stack.push_back(n);
        // node->name is the local name without its namespace prefix, so x:managedObject matches
        // too.
        if (std::strcmp(reinterpret_cast<const char*>(node->name), localName) != 0) continue;
        // xmlGetNoNsProp returns a copy the caller must release. An element without distName is
        // listed as an empty string.
        xmlChar* dn = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>("distName"));
        out.emplace_back(dn != nullptr ? reinterpret_cast<const char*>(dn) : "");
        xmlFree(dn);
    }
    return out;
}

struct Loaded {
    LoadResult result;
    Names offered;  // what the picker was shown; empty when it was not asked
};

Loaded load(CWorkOrderDoc& doc, const std::string& xml, std::optional<std::size_t> pick = 0) {
    Loaded out;
    CWorkOrderDoc::LoadOptions options;
    // Records the names offered and answers with the requested pick; std::nullopt stops the load.
    options.pick = [&](const Names& names) {
        out.offered = names;
        return pick;
    };
    options.chunkSize = 97;  // many small chunks: events split across them
    out.result = doc.loadBuffer(xml, "plan.xml", options);
    return out;
}

TEST(WorkOrderLoad, OneLmuAmongOtherObjectsKeepsOnlyThatLmu) {
    CWorkOrderDoc doc;
    const auto loaded =
        load(doc, plan("  <header><log>kept</log></header>\n" + otherObject("BSC", "NET-1/BSC-1") +
                       otherObject("BTS", "NET-1/BSC-1/BTS-1") + fullLmu("NET-1/LMU-1") +
                       otherObject("ADJ", "NET-1/ADJ-1")));
    ASSERT_TRUE(loaded.result) << loaded.result.detail;
    EXPECT_TRUE(loaded.offered.empty());  // one LMU: nobody is asked
    EXPECT_EQ(doc.distNames(), Names{"NET-1/LMU-1"});
    EXPECT_EQ(elementsNamed(doc, "managedObject"), Names{"NET-1/LMU-1"});
    EXPECT_EQ(elementsNamed(doc, "log").size(), 1u);  // what lies outside managed objects stays
    std::string name;
    ASSERT_TRUE(doc.getText("lmuName", name));
    EXPECT_EQ(name, "Harbour 1");
}

TEST(WorkOrderLoad, ExampleFilesFromDisk) {
    for (const char* file : {"workorder-one-lmu.xml", "workorder-three-lmus.xml"}) {
        CWorkOrderDoc doc;
        // No picker is given, so in the three-LMU file the first LMU is the one kept.
        const LoadResult result = doc.Load(std::string(ORVENTO_EXAMPLES_DIR) + "/" + file, {});
        ASSERT_TRUE(result) << file << ": " << result.detail;
        EXPECT_EQ(elementsNamed(doc, "managedObject"), Names{"NET-1/BSC-1/LMU-1"}) << file;
    }
}

TEST(WorkOrderLoad, ThreeLmusFirstChosenOthersRemoved) {
    const std::string xml = plan(fullLmu("A/LMU-1") + otherObject("BTS", "A/BTS") +
                                 fullLmu("B/LMU-2") + fullLmu("C/LMU-3"));
    CWorkOrderDoc doc;
    const auto loaded = load(doc, xml, 0);  // what the dialog's Cancel gives
    ASSERT_TRUE(loaded.result) << loaded.result.detail;
    EXPECT_EQ(loaded.offered, (Names{"A/LMU-1", "B/LMU-2", "C/LMU-3"}));  // document order
    EXPECT_EQ(elementsNamed(doc, "managedObject"), Names{"A/LMU-1"});
    EXPECT_EQ(doc.chosenIndex(), 0u);

    // Loading again into the same document replaces the earlier result, and pick 2 keeps the third
    // LMU.
    const auto third = load(doc, xml, 2);
    ASSERT_TRUE(third.result);
    EXPECT_EQ(elementsNamed(doc, "managedObject"), Names{"C/LMU-3"});
}

TEST(WorkOrderLoad, Failures) {
    struct Case {
        const char* name;
        std::string xml;
        LoadFailure expected;
    };
    // The class value and the element name must match exactly in case. Every LMU needs a distName:
    // one without it fails the load even when another LMU has one.
    const Case cases[] = {
        {"no LMU at all", plan(otherObject("BTS", "A/BTS")), LoadFailure::NoLmu},
        {"class compared case-sensitively", plan("<managedObject class=\"lmu\" distName=\"x\"/>"),
         LoadFailure::NoLmu},
        {"element name compared case-sensitively",
         plan("<ManagedObject class=\"LMU\" distName=\"x\"/>"), LoadFailure::NoLmu},
        {"the only LMU without distName",
         plan("<managedObject class=\"LMU\">" + paramsXml(lmuParams()) + "</managedObject>"),
         LoadFailure::NoLmu},
        {"one of several LMUs without distName",
         plan(fullLmu("A/LMU-1") + "<managedObject class=\"LMU\"/>"), LoadFailure::NoLmu},
        {"not well-formed", plan("<managedObject class=\"LMU\" distName=\"x\">"),
         LoadFailure::ParseFailed},
        {"empty", "", LoadFailure::ParseFailed},
        {"not XML", "distName=LMU-1\n", LoadFailure::ParseFailed},
    };
    for (const Case& c : cases) {
        CWorkOrderDoc doc;
        const LoadResult result = load(doc, c.xml).result;
        EXPECT_EQ(result.failure, c.expected) << c.name;
        EXPECT_FALSE(doc.loaded()) << c.name;
        EXPECT_EQ(doc.document(), nullptr) << c.name;
    }
}

TEST(WorkOrderLoad, MissingFileNamesItAndTheReason) {
    orvento::test::TempFolder folder;
    CWorkOrderDoc doc;
    const LoadResult result = doc.Load(folder.path() / "absent.xml", {});
    EXPECT_EQ(result.failure, LoadFailure::ParseFailed);
    EXPECT_NE(result.detail.find("absent.xml"), std::string::npos);
    EXPECT_NE(result.detail.find("No such file"), std::string::npos);
}

TEST(WorkOrderLoad, PickerStoppingTheLoadLeavesOnlyTheNames) {
    CWorkOrderDoc doc;
    // Returning std::nullopt from the picker cancels the load, yet the distNames gathered before
    // it stay readable.
    const auto loaded = load(doc, plan(fullLmu("A/LMU-1") + fullLmu("B/LMU-2")), std::nullopt);
    EXPECT_EQ(loaded.result.failure, LoadFailure::Cancelled);
    EXPECT_FALSE(doc.loaded());
    EXPECT_EQ(doc.document(), nullptr);
    EXPECT_EQ(doc.distNames(), (Names{"A/LMU-1", "B/LMU-2"}));
}

TEST(WorkOrderLoad, ANewLoadDiscardsThePreviousDocument) {
    CWorkOrderDoc doc;
    ASSERT_TRUE(load(doc, plan(fullLmu("A/LMU-1"))).result);
    // The failed second load also discards the first LMU, so getText no longer finds lmuName.
    EXPECT_FALSE(load(doc, plan(otherObject("BTS", "B"))).result);
    EXPECT_FALSE(doc.loaded());
    std::string name;
    EXPECT_FALSE(doc.getText("lmuName", name));
}

TEST(WorkOrderFilter, NestedManagedObjects) {
    struct Case {
        const char* name;
        std::string body;
        std::size_t pick;
        Names kept;             // managed objects in the document after the load
        const char* lastParam;  // a parameter after the nested object, still found in the LMU
    };
    // LMUs are counted in document order including nested ones, so OUTER is 0, INNER 1 and OTHER
    // 2. lastParam must still be found after a dropped nested object. In the second case
    // lmuBtsExtFrDelay is left out of the list and placed after the nested BTS.
    const Case cases[] = {
        {"an LMU inside another managed object is kept",
         "<managedObject class=\"SITE\" distName=\"S\"><p name=\"x\">1</p>" + fullLmu("S/LMU") +
             "</managedObject>",
         0,
         {"S/LMU"},
         "lmuBtsExtFrDelay"},
        {"an object inside the LMU is dropped, the LMU's content after it kept",
         "<managedObject class=\"SITE\" distName=\"S\">" +
             lmuObject("S/LMU", paramsXml(withParams({{"lmuBtsExtFrDelay", std::nullopt}})) +
                                    otherObject("BTS", "S/LMU/BTS") + p("lmuBtsExtFrDelay", "25")) +
             "</managedObject>",
         0,
         {"S/LMU"},
         "lmuBtsExtFrDelay"},
        {"an LMU inside the chosen one is removed",
         lmuObject("OUTER", paramsXml(lmuParams()) + fullLmu("INNER")),
         0,
         {"OUTER"},
         "lmuName"},
        {"the LMU holding the chosen one stays",
         lmuObject("OUTER", paramsXml(lmuParams()) + fullLmu("INNER")),
         1,
         {"OUTER", "INNER"},
         "lmuName"},
        {"an LMU inside a removed one goes with it",
         lmuObject("OUTER", fullLmu("INNER")) + fullLmu("OTHER"),
         2,
         {"OTHER"},
         "lmuName"},
    };
    for (const Case& c : cases) {
        CWorkOrderDoc doc;
        const auto loaded = load(doc, plan(c.body), c.pick);
        ASSERT_TRUE(loaded.result) << c.name << ": " << loaded.result.detail;
        EXPECT_EQ(elementsNamed(doc, "managedObject"), c.kept) << c.name;
        std::string value;
        EXPECT_TRUE(doc.getText(c.lastParam, value)) << c.name;
    }
}

TEST(WorkOrderFilter, NamespacesMatchByLocalName) {
    // The plan uses a default namespace and the LMU a prefixed one, and matching by local name
    // still finds the LMU.
    const std::string xml = "<?xml version=\"1.0\"?>\n<plan xmlns=\"urn:plan\" xmlns:x=\"urn:x\">" +
                            otherObject("BTS", "B") +
                            "<x:managedObject class=\"LMU\" distName=\"L\">" +
                            paramsXml(lmuParams()) + "</x:managedObject></plan>";
    CWorkOrderDoc doc;
    const auto loaded = load(doc, xml);
    ASSERT_TRUE(loaded.result) << loaded.result.detail;
    EXPECT_EQ(doc.distNames(), Names{"L"});
    std::int32_t delay = 0;
    EXPECT_TRUE(doc.getInteger("lmuBtsGpsDelay", delay));
    EXPECT_EQ(delay, 310);
}

TEST(WorkOrderLoad, ProgressReportsBytesAndCanCancel) {
    const std::string xml = plan(otherObject("BTS", "B") + fullLmu("L") + otherObject("ADJ", "J"));
    std::vector<std::uint64_t> seen;
    CWorkOrderDoc doc;
    CWorkOrderDoc::LoadOptions options;
    options.chunkSize = 512;
    // Each report gives the bytes handled so far and the total buffer size.
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, xml.size());
        seen.push_back(done);
        return true;
    };
    ASSERT_TRUE(doc.loadBuffer(xml, "plan.xml", options));
    // With 512-byte chunks the callback runs at least twice, never goes down, and ends at the full
    // size.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), xml.size());

    // A callback returning false cancels the load and also drops the document loaded just before.
    options.progress = [](std::uint64_t, std::uint64_t) { return false; };
    EXPECT_EQ(doc.loadBuffer(xml, "plan.xml", options).failure, LoadFailure::Cancelled);
    EXPECT_FALSE(doc.loaded());
}

}  // namespace
}  // namespace orvento::commissioning
