/*
 * Checks how a commissioning report is written into a loaded work order document and then saved.
 * LoadedWorkOrder parses a generated plan holding one LMU and offers helpers that read a parameter
 * below the LMU, or the items of a named list, by walking the libxml2 tree directly. The tests
 * cover the text formats of coordinates, altitudes, tenths and status codes. They also cover
 * CCommissionReport setting parameters, merging measured neighbours and cell positions into the
 * lists, and refreshing live values, as well as the wizard's full report content on success and
 * failure. Saving is tested last: each failure must name the path, keep any old file and leave no
 * temporary file behind.
 */
#include "commissioning/CommissionReport.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../app/TempFolder.h"
#include "WizardRig.h"
#include "WorkOrderText.h"

namespace orvento::commissioning::test {
namespace {

// The work order of one LMU with two default-list items: BCCH 62 BSIC 3/5 CellID 10021 and
// BCCH 75 BSIC 3/2 CellID 10022.
struct LoadedWorkOrder {
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used inside a constructor.
    LoadedWorkOrder() { EXPECT_TRUE(doc.loadBuffer(plan(fullLmu("LMU-1")), "plan.xml", {})); }

    // The text of parameter name below the LMU, or "(none)".
    std::string lmu(const std::string& name) const {
        std::string value;
        // "(none)" marks an absent parameter, so an empty value and a missing one stay
        // distinguishable.
        return doc.getText(name, value) ? value : "(none)";
    }

    // The items of a list, in order.
    std::vector<XmlNode*> items(const char* listName) const {
        // Scans the LMU's direct children for elements whose name attribute equals listName and
        // collects the element children of each, so two lists with the same name would be joined.
        std::vector<XmlNode*> found;
        for (xmlNode* n = doc.lmuElement()->children; n != nullptr; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            xmlChar* name = xmlGetProp(n, reinterpret_cast<const xmlChar*>("name"));
            const bool match =
                name != nullptr && std::strcmp(reinterpret_cast<char*>(name), listName) == 0;
            // xmlGetProp returns an allocated string that the caller frees, whether or not the
            // name matched.
            xmlFree(name);
            if (!match) continue;
            for (xmlNode* item = n->children; item != nullptr; item = item->next)
                if (item->type == XML_ELEMENT_NODE) found.push_back(item);
        }
        return found;
    }

    // Like lmu, but searches below the given item node.
    std::string item(XmlNode* node, const std::string& name) const {
        std::string value;
        return doc.getText(name, value, node) ? value : "(none)";
    }

    CWorkOrderDoc doc;
};

TEST(ReportValues, Formats) {
    // Coordinates are degrees × 10^7 written as integer text: 60.1234567 gives 601234567 and
    // -12.25 gives -122500000.
    EXPECT_EQ(coordinateText(60.1234567), "601234567");
    EXPECT_EQ(coordinateText(-12.25), "-122500000");
    EXPECT_EQ(coordinateText(24.9000006), "249000006");  // the product lands a hair below
    EXPECT_EQ(coordinateText(0.00000015), "1");
    // -0.00000005 × 10^7 is -0.5, written as -1; 0.00000015 gives 1.5, written as 1.
    EXPECT_EQ(coordinateText(-0.00000005), "-1");  // rounded down
    // Altitude is metres × 100: 46.5 gives 4650, and 0.29 still gives 29.
    EXPECT_EQ(measuredAltitudeText(46.5), "4650");
    EXPECT_EQ(measuredAltitudeText(12.34), "1234");
    EXPECT_EQ(measuredAltitudeText(0.29), "29");
    // 2550 marks a value that was not measured and gives empty text; other values are tenths, so
    // 12 gives "1.2", -5 gives "-0.5" and 0 gives "0.0".
    EXPECT_EQ(tenthsText(2550), "");
    EXPECT_EQ(tenthsText(12), "1.2");
    EXPECT_EQ(tenthsText(-5), "-0.5");
    EXPECT_EQ(tenthsText(0), "0.0");
}

TEST(ReportValues, StatusTexts) {
    // Codes 0 to 7 have their own texts; 8 and -1, outside that range, give "Undefined".
    const std::pair<int, const char*> cases[] = {
        {0, "Not OK"},    {1, "OK"},     {2, "Unknown"}, {3, "OFF"},       {4, "ON"},
        {5, "Undefined"}, {6, "Survey"}, {7, "Locked"},  {8, "Undefined"}, {-1, "Undefined"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(statusText(code), text) << code;
}

TEST(ReportParameters, SetterReplacesOrAppends) {
    LoadedWorkOrder w;
    // The report works on w.doc itself, so the helpers read its changes directly.
    CCommissionReport report(w.doc);
    // An existing parameter is replaced in place; one the LMU lacks is appended.
    EXPECT_TRUE(report.setParameter("lmuQ1Address", "77"));
    EXPECT_EQ(w.lmu("lmuQ1Address"), "77");
    // Markup characters in the value are stored as text and read back unchanged.
    EXPECT_TRUE(report.setParameter("installComments", "cable <3 m> & gland"));
    EXPECT_EQ(w.lmu("installComments"), "cable <3 m> & gland");
    EXPECT_EQ(xmlLastElementChild(w.doc.lmuElement())->type, XML_ELEMENT_NODE);
    EXPECT_TRUE(report.setParameter("installComments", ""));
    EXPECT_EQ(w.lmu("installComments"), "");
    // A name containing a double quote is refused.
    EXPECT_FALSE(report.setParameter("bad\"name", "1"));
}

TEST(ReportMeasurements, MatchedNeighbourFillsItsItemAndTheRestGoesToTheOffList) {
    LoadedWorkOrder w;
    CCommissionReport report(w.doc);
    // Each entry holds BCCH, BSIC, RSSI, drift, BER min and BER max, the last three in tenths.
    // BSIC 29 = 3 × 8 + 5 matches the first item's BSIC 3/5, so that item takes the values. BCCH
    // 99 matches no item and goes to the off list, with its BSIC 10 split into NCC 1 and BCC 2.
    report.writeMeasurements({{62, 29, -70, 12, 5, 9}, {99, 10, -80, 2550, 2550, 2550}});
    const auto items = w.items("lmuDefaultNeighbourList");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(w.item(items[0], "RSSI"), "-70");
    EXPECT_EQ(w.item(items[0], "Drift"), "1.2");
    EXPECT_EQ(w.item(items[0], "BERMin"), "0.5");
    EXPECT_EQ(w.item(items[0], "BERMax"), "0.9");
    // The item with no measurement gets RSSI -120 and an empty drift.
    EXPECT_EQ(w.item(items[1], "RSSI"), "-120");
    EXPECT_EQ(w.item(items[1], "Drift"), "");
    const auto off = w.items("lmuOffNeighbourList");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(w.item(off[0], "bcchFrequency"), "99");
    EXPECT_EQ(w.item(off[0], "bsicNCC"), "1");
    EXPECT_EQ(w.item(off[0], "bsicBCC"), "2");
    EXPECT_EQ(w.item(off[0], "RSSI"), "-80");
    EXPECT_EQ(w.item(off[0], "Drift"), "");  // 255.0 in the status: not measured
    EXPECT_EQ(w.item(off[0], "BERMax"), "");
}

TEST(ReportMeasurements, ASecondRunReplacesTheOffList) {
    LoadedWorkOrder w;
    CCommissionReport report(w.doc);
    // The second call drops the off list's two earlier items instead of adding to them.
    report.writeMeasurements({{99, 10, -80, 1, 1, 1}, {98, 10, -81, 1, 1, 1}});
    report.writeMeasurements({{97, 11, -82, 1, 1, 1}});
    const auto off = w.items("lmuOffNeighbourList");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(w.item(off[0], "bcchFrequency"), "97");
}

TEST(ReportPositions, ItemsTakeTheirEntryOrZeros) {
    LoadedWorkOrder w;
    CCommissionReport report(w.doc);
    // Each entry holds longitude, latitude, altitude, CellID and RTD delay; the item whose CellID
    // is 10021 takes them.
    report.writePositions({{249401234, 601701234, 42, 10021, 15}});
    const auto items = w.items("lmuDefaultNeighbourList");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(w.item(items[0], "lmuGSMAntennaLongitude"), "249401234");
    EXPECT_EQ(w.item(items[0], "lmuGSMAntennaLatitude"), "601701234");
    EXPECT_EQ(w.item(items[0], "lmuGSMAntennaAltitude"), "42");
    EXPECT_EQ(w.item(items[0], "RTDCompensationDelay"), "15");
    // CellID 10022 is in no entry.
    EXPECT_EQ(w.item(items[1], "lmuGSMAntennaLongitude"), "0");
    EXPECT_EQ(w.item(items[1], "lmuGSMAntennaLatitude"), "0");
    EXPECT_EQ(w.item(items[1], "lmuGSMAntennaAltitude"), "0");
    EXPECT_EQ(w.item(items[1], "RTDCompensationDelay"), "0");
}

TEST(ReportPositions, LeftOverEntriesWithAPositionOrADelayBecomeItems) {
    LoadedWorkOrder w;
    CCommissionReport report(w.doc);
    report.writePositions({
        {0, 0, 0, 4711, 20},  // a delay: new item
        {1, 2, 3, 4712, 0},   // a position: new item
        {1, 0, 3, 4713, 0},   // half a position, no delay: left out
        {5, 6, 7, 0, 9},      // no CI: left out
    });
    // Entries whose CellID matches no item are appended as new items when they carry a delay or
    // both coordinates.
    const auto items = w.items("lmuDefaultNeighbourList");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(w.item(items[2], "CellID"), "4711");
    EXPECT_EQ(w.item(items[2], "RTDCompensationDelay"), "20");
    EXPECT_EQ(w.item(items[2], "lmuGSMAntennaLatitude"), "0");
    // A new item gets RSSI -120 and drift "0.0".
    EXPECT_EQ(w.item(items[2], "RSSI"), "-120");
    EXPECT_EQ(w.item(items[2], "Drift"), "0.0");
    EXPECT_EQ(w.item(items[3], "CellID"), "4712");
    EXPECT_EQ(w.item(items[3], "lmuGSMAntennaAltitude"), "3");
}

TEST(ReportPositions, AnItemWithoutCellIdEndsTheStep) {
    CWorkOrderDoc doc;
    Params broken = itemParams(62, 3, 5, 10021);
    std::erase_if(broken, [](const auto& p) { return p.first == "CellID"; });
    const std::string lmu = lmuObject(
        "LMU-1", paramsXml(lmuParams()) + neighbourList({broken, itemParams(75, 3, 2, 10022)}));
    ASSERT_TRUE(doc.loadBuffer(plan(lmu), "plan.xml", {}));
    CCommissionReport report(doc);
    // The first item lacks a CellID, so the position step stops there: the entry for 10022 never
    // reaches the second item, and 4711 adds no item.
    report.writePositions({{1, 2, 3, 10022, 99}, {0, 0, 0, 4711, 20}});
    // Neither the second item is refreshed nor a new item made.
    std::vector<XmlNode*> items;
    // Here the neighbour list is the LMU's last element child, so its items are walked directly.
    for (xmlNode* n = xmlFirstElementChild(xmlLastElementChild(doc.lmuElement())); n != nullptr;
         n = xmlNextElementSibling(n))
        items.push_back(n);
    ASSERT_EQ(items.size(), 2u);
    std::string delay;
    ASSERT_TRUE(doc.getText("RTDCompensationDelay", delay, items[1]));
    // The work order's own delay, not the 99 from the entry for 10022.
    EXPECT_EQ(delay, "20");
    EXPECT_TRUE(report.setParameter("installStatus", "x"));  // the other steps still work
}

TEST(ReportRefresh, WritesTheLiveValuesAgain) {
    LoadedWorkOrder w;
    CCommissionReport report(w.doc);
    LiveMeasurements live;
    // Latitude, longitude, altitude: -33.5 degrees gives -335000000 and 12.34 m gives 1234.
    live.gps = {-33.5, 151.25, 12.34};
    // Five status codes, in the order self test, GPS fix, clock output, RF levels and Q1
    // transmission, written through the statusText texts.
    live.installation = {0, 1, 4, 6, 7};
    // BSIC 26 = 3 × 8 + 2 matches the second item, and a drift of 3 tenths gives "0.3". No
    // neighbour is left over, so no off list is made.
    live.neighbours = {{75, 26, -66, 3, 2550, 2550}};
    report.refreshMeasurements(live);
    EXPECT_EQ(w.lmu("lmuMeasuredLatitudeLocation"), "-335000000");
    EXPECT_EQ(w.lmu("lmuMeasuredLongitudeLocation"), "1512500000");
    EXPECT_EQ(w.lmu("lmuMeasuredAltitudeLocation"), "1234");
    EXPECT_EQ(w.lmu("installSelfTest"), "Not OK");
    EXPECT_EQ(w.lmu("installGPSFix"), "OK");
    EXPECT_EQ(w.lmu("installClockOutput"), "ON");
    EXPECT_EQ(w.lmu("installRFLevels"), "Survey");
    EXPECT_EQ(w.lmu("installQ1Transmission"), "Locked");
    const auto items = w.items("lmuDefaultNeighbourList");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(w.item(items[1], "RSSI"), "-66");
    EXPECT_EQ(w.item(items[1], "Drift"), "0.3");
    EXPECT_TRUE(w.items("lmuOffNeighbourList").empty());
}

// --- The wizard's report content
// ------------------------------------------------------------------

TEST(WizardReport, AFailedRunStillWritesEveryValue) {
    LoadedWorkOrder w;
    WizardRig rig(WizardForm::Full);
    // The wizard writes into this document.
    rig.doc = &w.doc;
    rig.live.gps = {60.1234567, 24.5, 46.5};
    rig.live.installation = {1, 7, 3, 0, 9};
    rig.wizard->gps().latitude = 60.1234567;
    rig.wizard->gps().altitude = 1234;
    rig.wizard->q1().speedIndex = 4;
    // With the link down the commissioning run fails, yet the report still gets every value.
    rig.link.connected = false;
    ASSERT_TRUE(rig.wizard->Commission());
    // Lets the wizard's queued steps finish before the report is checked.
    rig.loop.runUntilIdle();
    EXPECT_TRUE(rig.wizard->reportContent());
    EXPECT_EQ(w.lmu("installStatus"), "Commissioning failed");
    EXPECT_EQ(w.lmu("installDateTime"), "2026-05-04T13:07:09");
    EXPECT_EQ(w.lmu("installSelfTest"), "OK");
    // Installation codes 1, 7, 3, 0 and 9 give OK, Locked, OFF, Not OK and Undefined, since 9 lies
    // outside the known codes.
    EXPECT_EQ(w.lmu("installGPSFix"), "Locked");
    EXPECT_EQ(w.lmu("installClockOutput"), "OFF");
    EXPECT_EQ(w.lmu("installRFLevels"), "Not OK");
    EXPECT_EQ(w.lmu("installQ1Transmission"), "Undefined");
    // The measured position comes from live and the GPS antenna position from the wizard's gps
    // page; both latitudes use the same 10^7 scaling, while the antenna altitude 1234 is written
    // as given.
    EXPECT_EQ(w.lmu("lmuMeasuredLatitudeLocation"), "601234567");
    EXPECT_EQ(w.lmu("lmuMeasuredAltitudeLocation"), "4650");
    EXPECT_EQ(w.lmu("lmuGPSAntennaLatitudeLocation"), "601234567");
    EXPECT_EQ(w.lmu("lmuGPSAntennaAltitude"), "1234");
    EXPECT_EQ(w.lmu("lmuQ1Speed"), "7");
    EXPECT_EQ(w.lmu("lmuFrameOffset"), "255");  // clock output off
    EXPECT_EQ(w.lmu("lmuClockConf"), "0");
    EXPECT_EQ(w.lmu("lmuQ1AlarmOutput"), "2");
    EXPECT_EQ(w.lmu("lmuGPSMode"), "Undefined");
    // These parameters must exist after the run, whether or not the wizard had values for them.
    for (const char* name : {"installUser",
                             "installActions",
                             "installComments",
                             "lmuGPSStartSelfSurvey",
                             "lmuGPSUseAsSurveyedPosition",
                             "lmuBTSAntennaAltitude",
                             "lmuBTSAntennaLatitudeLocation",
                             "lmuBTSAntennaLongitudeLocation",
                             "lmuBtsExtFrDelay",
                             "lmuBtsFrDelay",
                             "lmuBtsGpsDelay",
                             "lmuBtsGsmDelay",
                             "lmuBtsType",
                             "lmuDcsPcsSelect",
                             "lmuTimeSlotOffset",
                             "lmuGPSAntennaLongitudeLocation",
                             "lmuGSMAntennaAltitude",
                             "lmuGSMAntennaLatitudeLocation",
                             "lmuGSMAntennaLongitudeLocation",
                             "lmuQ1Address"})
        EXPECT_NE(w.lmu(name), "(none)") << name;
}

TEST(WizardReport, GpsModeText) {
    struct Case {
        bool start;
        bool use;
        const char* text;
    };
    // Start self-survey alone gives Survey, use-as-surveyed alone gives Locked, and neither gives
    // Undefined.
    for (const Case& c : {Case{false, true, "Locked"}, Case{true, false, "Survey"},
                          Case{false, false, "Undefined"}}) {
        LoadedWorkOrder w;
        WizardRig rig(WizardForm::Full);
        rig.doc = &w.doc;
        rig.wizard->gps().startSelfSurvey = c.start;
        rig.wizard->gps().useAsSurveyed = c.use;
        ASSERT_TRUE(rig.wizard->WriteReportContent(true));
        EXPECT_EQ(w.lmu("lmuGPSMode"), c.text);
        EXPECT_EQ(w.lmu("installStatus"), "Commissioning was successful");
    }
}

TEST(WizardReport, AnRtdRowWithItsOwnCiBecomesANewItem) {
    LoadedWorkOrder w;
    WizardRig rig(WizardForm::Full);
    rig.doc = &w.doc;
    // The first neighbour takes CellID 10022, the plan's second item, so that item gets the
    // position, while the RTD row's own CellID, 4711, becomes a third item.
    rig.wizard->neighbours()[0].ci = 10022;
    rig.wizard->neighbours()[0].latitude = 60.1703345;
    rig.wizard->neighbours()[0].longitude = 24.9413345;
    rig.wizard->rtd().rows[0] = {4711, 20};
    ASSERT_TRUE(rig.wizard->WriteReportContent(true));
    const auto items = w.items("lmuDefaultNeighbourList");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(w.item(items[1], "lmuGSMAntennaLatitude"), "601703345");
    EXPECT_EQ(w.item(items[1], "RTDCompensationDelay"), "0");  // its RTD row has another CI
    EXPECT_EQ(w.item(items[2], "CellID"), "4711");
    EXPECT_EQ(w.item(items[2], "lmuGSMAntennaLatitude"), "0");
    EXPECT_EQ(w.item(items[2], "RTDCompensationDelay"), "20");
}

TEST(WizardReport, NoWorkOrderWritesNothing) {
    WizardRig rig(WizardForm::Full);
    // Without a work order document nothing is written, and the content flag stays false.
    EXPECT_FALSE(rig.wizard->WriteReportContent(true));
    EXPECT_FALSE(rig.wizard->reportContent());
}

// --- Saving
// ---------------------------------------------------------------------------------------

std::string contentOf(const std::filesystem::path& path) {
    // Reads the whole file as raw bytes.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(ReportSave, WritesTheDocumentThatReadsBack) {
    LoadedWorkOrder w;
    orvento::test::TempFolder folder;
    CCommissionReport report(w.doc);
    report.setParameter("installStatus", "Commissioning was successful");
    const auto path = folder.path() / "report.xml";
    const auto saved = report.save(path, core::StringTable{});
    ASSERT_TRUE(saved.ok) << saved.message;
    CWorkOrderDoc again;
    ASSERT_TRUE(again.Load(path, {}));
    std::string status;
    ASSERT_TRUE(again.getText("installStatus", status));
    EXPECT_EQ(status, "Commissioning was successful");
    // Only report.xml is left in the folder, so the save removed any temporary file it made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary file is left";
}

TEST(ReportSave, AReadOnlyFolderIsReportedAndTheOldFileStays) {
    LoadedWorkOrder w;
    orvento::test::TempFolder folder;
    const auto path = folder.write("report.xml", "old report");
    ::chmod(folder.path().c_str(), 0555);
    // A user who can still write there gives the test no meaning, so it restores the mode and
    // skips.
    if (::access(folder.path().c_str(), W_OK) == 0) {
        ::chmod(folder.path().c_str(), 0755);
        GTEST_SKIP() << "permissions do not hold for this user";
    }
    const auto saved = CCommissionReport(w.doc).save(path, core::StringTable{});
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.message.find(path.string()), std::string::npos) << saved.message;
    EXPECT_EQ(contentOf(path), "old report");
}

// A disk that takes no more bytes part-way through the report (a file-size limit stands in for a
// full disk, which holds for every user, root included): the save fails, the old report stays and
// no temporary file is left.
TEST(ReportSave, AWriteCutShortIsReportedAndTheOldFileStays) {
    LoadedWorkOrder w;
    orvento::test::TempFolder folder;
    const auto path = folder.write("report.xml", "old report");
    // The current limit is kept so it can be put back afterwards.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // 64 bytes lets the save start but cuts it short.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto saved = CCommissionReport(w.doc).save(path, core::StringTable{});
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.message.find(path.string()), std::string::npos) << saved.message;
    EXPECT_EQ(contentOf(path), "old report");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary file is left";
}

TEST(ReportSave, FailuresAnyUserMeets) {
    LoadedWorkOrder w;
    orvento::test::TempFolder folder;
    // A folder holding a file stands where the report should go; the save must fail and leave that
    // content alone.
    std::filesystem::create_directory(folder.path() / "taken");
    folder.write("taken/keep", "kept");
    const std::filesystem::path cases[] = {
        folder.path() / "missing" / "report.xml",  // the folder does not exist
        folder.path() / "taken",                   // a folder of that name is there
    };
    for (const auto& path : cases) {
        SCOPED_TRACE(path.string());
        const auto saved = CCommissionReport(w.doc).save(path, core::StringTable{});
        EXPECT_FALSE(saved.ok);
        EXPECT_NE(saved.message.find(path.string()), std::string::npos) << saved.message;
    }
    EXPECT_EQ(contentOf(folder.path() / "taken" / "keep"), "kept");
    // Only the taken folder remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary file is left";
}

TEST(ReportSave, NothingLoadedIsReported) {
    CWorkOrderDoc empty;
    orvento::test::TempFolder folder;
    const core::StringTable strings;
    // The folder exists, but the document has nothing loaded.
    const auto saved = CCommissionReport(empty).save(folder.path() / "r.xml", strings);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.message, strings.text(core::strings::kReportNoWorkOrder));
}

}  // namespace
}  // namespace orvento::commissioning::test
