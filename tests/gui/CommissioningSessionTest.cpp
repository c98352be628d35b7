// The commissioning commands of the main window against lmu-sim: the wizard from the menu and in
// automatic operation, the values it wrote read back from the unit, and the commissioning report;
// and the wizard against orvento-cli commission: the same work order gives the same records and
// report.
// With ORVENTO_SCREENSHOTS set to a folder, the wizard's pages and the progress window are saved
// there as pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>

#include <libxml/parser.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "DesktopRig.h"
#include "DialogTestSupport.h"
#include "Processes.h"
#include "app/MainFrame.h"
#include "app/dialogs/UserInfoModel.h"
#include "gui/CommissionProgress.h"
#include "gui/CommissionWizard.h"
#include "gui/GPSStatus.h"
#include "gui/MainWindow.h"
#include "gui/QtPrompt.h"
#include "gui/UserInfoDlg.h"
#include "link/FbusDriver.h"
#include "link/FbusLink.h"
#include "platform/QtMessageLoop.h"
#include "settings/LinkSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsKeys.h"

namespace orvento::gui::test {
namespace {

namespace cmd = app::cmd;
using commissioning::WizardPage;

const std::string kWorkOrder = std::string(ORVENTO_EXAMPLES_DIR) + "/workorder-one-lmu.xml";
const char* const kResetQuestion = "The LMU unit will be reset.";

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

QString pageName(WizardPage page) {
    static const char* const names[] = {"welcome", "gps", "bts",    "neighbours",    "band",
                                        "rf",      "rtd", "system", "clock-warning", "q1"};
    return QString::fromLatin1(names[static_cast<int>(page)]);
}

// Plays the installer: Next through the wizard and Finish, then the User Information.
struct Installer {
    std::string name = "Ann Example";  // empty: Cancel in User Information
    std::string comments;
    std::string actions;
    bool clockOutput = false;  // switched on on the System page
    bool shots = false;
    std::vector<WizardPage> pages;  // as they were shown
    int userInformationShown = 0;
    int progressShown = -1;  // the percentage of the last picture of the progress window
    std::set<QWidget*> handled;

    // One step for the modal window on top; called from a timer while a command runs.
    void step(QWidget* modal) {
        if (auto* wizard = qobject_cast<CommissionWizard*>(modal)) {
            const WizardPage page = wizard->currentWizardPage();
            if (pages.empty() || pages.back() != page) {
                pages.push_back(page);
                if (shots) saveShot(*wizard, "wizard-" + pageName(page));
            }
            if (page == WizardPage::System && clockOutput)
                if (auto* on = wizard->findChild<QAbstractButton*>(controlName(1044));
                    on != nullptr && !on->isChecked()) {
                    on->click();
                    if (shots) saveShot(*wizard, "wizard-system");
                }
            QAbstractButton* finish = wizard->button(CommissionWizard::kFinish);
            (finish->isVisible() ? finish : wizard->button(CommissionWizard::kNext))->click();
            return;
        }
        if (auto* progress = qobject_cast<CommissionProgress*>(modal)) {
            // The furthest picture on the way to 100 %.
            if (shots && progress->percent() < 100 && progress->percent() > progressShown) {
                progressShown = progress->percent();
                saveShot(*progress, "wizard-progress");
            }
            return;
        }
        if (auto* user = qobject_cast<CUserInfoDlg*>(modal)) {
            if (!handled.insert(user).second) return;
            ++userInformationShown;
            auto* buttons = user->findChild<QDialogButtonBox*>();
            if (name.empty()) {
                buttons->button(QDialogButtonBox::Cancel)->click();
                return;
            }
            QTest::keyClicks(user->control(app::UserInfoModel::kName),
                             QString::fromStdString(name));
            if (!comments.empty())
                QTest::keyClicks(user->control(app::UserInfoModel::kComments),
                                 QString::fromStdString(comments));
            if (!actions.empty())
                QTest::keyClicks(user->control(app::UserInfoModel::kActions),
                                 QString::fromStdString(actions));
            if (shots) saveShot(*user, "wizard-user-information");
            buttons->button(QDialogButtonBox::Ok)->click();
        }
    }
};

struct Session : DesktopRig {
    explicit Session(app::CMainFrame::StartOptions options = {}, bool eotd = false) {
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        if (eotd) {
            store.writeDword(settings::kSettingsKey, settings::kEotdModeValue, 1);
            settings.load();
        }
        std::vector<std::string> simArgs{"--port", "1"};
        // Pictures want the progress window part-way: a slow line makes the run last a while.
        if (std::getenv("ORVENTO_SCREENSHOTS") != nullptr)
            simArgs.insert(simArgs.end(), {"--line-rate", "9600"});
        sim = std::make_unique<sim::test::SimProcess>(runtime, simArgs);
        // The unit is not reset: the test reads back what the run wrote.
        answer = [](std::string_view text, core::PromptButtons buttons) {
            return buttons == core::PromptButtons::YesNo
                       ? (text.starts_with(kResetQuestion) ? core::PromptAnswer::No
                                                           : core::PromptAnswer::Yes)
                       : core::PromptAnswer::Ok;
        };
        MainWindow::Context windowContext = context();
        windowContext.chooseReport = [this] { return reportPath; };
        windowContext.openReport = [this](const std::string& path) {
            opened.push_back(path);
            return true;
        };
        open(std::move(windowContext), options);
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) installer.step(modal);
        });
        driver.start();
    }
    ~Session() {
        driver.stop();
        window.reset();
    }

    bool waitFor(const std::function<bool()>& condition, int ms = 20000) {
        return DesktopRig::waitFor(condition, ms);
    }
    // What orvento-cli reads from the unit (after the window let go of it).
    std::string read(const std::string& record) {
        const sim::test::CliResult r = sim::test::runCli(runtime, {"--port", "1", "read", record});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    sim::test::RuntimeFolder runtime;
    std::unique_ptr<sim::test::SimProcess> sim;
    Installer installer;
    QTimer driver;
    std::string reportPath;
    std::vector<std::string> opened;
};

// The text of the first p element of that name in an XML text; nullopt when there is none or the
// text is not well-formed.
std::optional<std::string> parameter(const std::string& xml, const std::string& name) {
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    std::optional<std::string> found;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!found && reader.isStartElement() && reader.name() == QLatin1String("p") &&
            reader.attributes().value("name") == QString::fromStdString(name))
            found = reader.readElementText().toStdString();
    }
    if (reader.hasError()) return std::nullopt;
    return found;
}

TEST(CommissioningSession, MenuWizardWritesTheRecordsAndTheReport) {
    Session s;
    s.installer.shots = true;
    ASSERT_NE(s.sim->readLine().find("ready on"), std::string::npos) << s.sim->errText();
    MainWindow& w = *s.window;
    app::CMainFrame& frame = w.frame();
    ASSERT_TRUE(frame.openWorkOrder(kWorkOrder, -1));
    s.trigger(cmd::kLocalConnection);
    ASSERT_TRUE(s.waitFor([&] { return !frame.unitSoftwareVersion().empty(); }));
    s.trigger(cmd::kCommissionMode);
    ASSERT_TRUE(
        s.waitFor([&] { return frame.linkPhase() == link::LinkEvent::CommissioningActive; }));
    w.updateCommands();
    EXPECT_FALSE(w.action(cmd::kReport)->isEnabled());  // nothing to report yet

    s.trigger(cmd::kWizard);
    // EOTD mode is off: the short form.
    EXPECT_EQ(s.installer.pages, (std::vector<WizardPage>{WizardPage::Welcome, WizardPage::Gps,
                                                          WizardPage::RfDelays, WizardPage::Q1}));
    EXPECT_EQ(s.installer.userInformationShown, 1);
    EXPECT_TRUE(s.askedAbout(kResetQuestion)) << "the menu's wizard offers the reset";
    EXPECT_TRUE(frame.reportReady());

    // The report: live values refreshed, saved and shown.
    s.reportPath = (s.runtime.path() / "report.xml").string();
    s.trigger(cmd::kReport);
    EXPECT_EQ(s.opened, std::vector<std::string>{s.reportPath});
    const std::string report = readFile(s.reportPath);
    EXPECT_EQ(parameter(report, "installStatus"), "Commissioning was successful");
    EXPECT_EQ(parameter(report, "installUser"), "Ann Example");
    EXPECT_EQ(parameter(report, "lmuBtsGpsDelay"), "310");
    EXPECT_EQ(parameter(report, "lmuQ1Address"), "12");
    EXPECT_TRUE(parameter(report, "installGPSFix").has_value());

    // A report that cannot be saved says why and is not shown.
    const std::size_t askedBefore = s.asked.size();
    s.reportPath = (s.runtime.path() / "no-such-folder" / "report.xml").string();
    s.trigger(cmd::kReport);
    ASSERT_EQ(s.asked.size(), askedBefore + 1);
    EXPECT_NE(s.asked.back().find("could not be saved"), std::string::npos) << s.asked.back();
    EXPECT_EQ(s.opened.size(), 1u);

    s.trigger(cmd::kDisconnect);
    ASSERT_TRUE(s.waitFor([&] { return frame.linkPhase() == link::LinkEvent::Disconnected; }));
    // The work order's values are in the unit.
    const std::string rf = s.read("rf");
    EXPECT_NE(rf.find("gpsAntennaDelay = 310 ns"), std::string::npos) << rf;
    EXPECT_NE(rf.find("frameClockDelay = 80 ns"), std::string::npos) << rf;
    const std::string q1 = s.read("q1");
    EXPECT_NE(q1.find("q1Address = 12\n"), std::string::npos) << q1;
    EXPECT_NE(q1.find("q1Speed = 3\n"), std::string::npos) << q1;
    const std::string gps = s.read("gps");
    EXPECT_NE(gps.find("receiverMode = 2\n"), std::string::npos) << gps;  // self survey
    const std::string user = s.read("user");
    EXPECT_NE(user.find("userName = Ann Example\n"), std::string::npos) << user;
}

// EOTD mode on: every page, with the clock output switched on (the warning page comes up).
TEST(CommissioningSession, FullFormWithTheClockOutputOn) {
    Session s({}, true);
    s.installer.shots = true;
    s.installer.clockOutput = true;
    ASSERT_NE(s.sim->readLine().find("ready on"), std::string::npos) << s.sim->errText();
    app::CMainFrame& frame = s.window->frame();
    ASSERT_TRUE(frame.openWorkOrder(kWorkOrder, -1));
    s.trigger(cmd::kLocalConnection);
    ASSERT_TRUE(s.waitFor([&] { return !frame.unitSoftwareVersion().empty(); }));
    s.trigger(cmd::kCommissionMode);
    ASSERT_TRUE(
        s.waitFor([&] { return frame.linkPhase() == link::LinkEvent::CommissioningActive; }));
    s.trigger(cmd::kWizard);
    using P = WizardPage;
    EXPECT_EQ(s.installer.pages,
              (std::vector<WizardPage>{P::Welcome, P::Gps, P::Bts, P::BtsNeighbours, P::GsmBand,
                                       P::RfDelays, P::Rtd, P::System, P::ClockWarning, P::Q1}));
    EXPECT_TRUE(frame.reportReady());
    s.trigger(cmd::kDisconnect);
    ASSERT_TRUE(s.waitFor([&] { return frame.linkPhase() == link::LinkEvent::Disconnected; }));
    const std::string system = s.read("system");
    EXPECT_NE(system.find("autoClockOutput = 1\n"), std::string::npos) << system;
    EXPECT_NE(system.find("btsType = 4\n"), std::string::npos) << system;
    const std::string rtd = s.read("rtd");
    EXPECT_NE(rtd.find("delay1 = 120 ns"), std::string::npos) << rtd;
}

TEST(CommissioningSession, AutomaticModeRunsWithoutResetAndThenStartsTheMonitors) {
    Session s({true, kWorkOrder, -1});
    s.installer.name.clear();  // Cancel in User Information: the report is written all the same
    ASSERT_NE(s.sim->readLine().find("ready on"), std::string::npos) << s.sim->errText();
    MainWindow& w = *s.window;
    app::CMainFrame& frame = w.frame();
    frame.setAutoCommissionPending();
    s.trigger(cmd::kLocalConnection);
    // Commission mode, the wizard and the run follow by themselves.
    ASSERT_TRUE(s.waitFor([&] { return s.installer.userInformationShown == 1; }));
    auto& gps = dynamic_cast<CGPSStatus&>(w.monitorWindow(app::MonitorKind::Gps));
    ASSERT_TRUE(s.waitFor([&] { return gps.started(); }));
    EXPECT_EQ(frame.linkPhase(), link::LinkEvent::CommissioningActive);
    EXPECT_FALSE(s.askedAbout(kResetQuestion));
    EXPECT_TRUE(frame.reportReady());
    EXPECT_EQ(s.installer.pages.back(), WizardPage::Q1);
}

// --- The wizard and orvento-cli commission, each against a fresh unit

// The six records a run writes, and the user record the User Information goes to.
const char* const kWrittenRecords[] = {"gps", "gsm", "rf", "rtd", "system", "q1", "user"};

// The records as orvento-cli reads them from the unit of runtime: record name to fields.
nlohmann::json readRecords(const sim::test::RuntimeFolder& runtime) {
    nlohmann::json records = nlohmann::json::object();
    for (const char* record : kWrittenRecords) {
        const sim::test::CliResult r =
            sim::test::runCli(runtime, {"--port", "1", "read", record, "--json"});
        EXPECT_EQ(r.exitCode, 0) << record << "\n" << r.err;
        records[record] = r.exitCode == 0 ? nlohmann::json::parse(r.out)["fields"] : nullptr;
    }
    return records;
}

// The report's text without the one element that holds the time of the run.
std::string withoutRunTime(const std::string& xml) {
    static const std::regex dateTime(R"(<p name="installDateTime">[^<]*</p>)");
    return std::regex_replace(xml, dateTime, "");
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const auto end = rest.find(':');
        const std::filesystem::path folder(rest.substr(0, end));
        if (::access((folder / program).c_str(), X_OK) == 0) return true;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

// Whether the file is well-formed XML: xmllint when it is installed, libxml2 otherwise.
::testing::AssertionResult wellFormed(const std::filesystem::path& file) {
    if (onPath("xmllint")) {
        const std::string command = "xmllint --noout '" + file.string() + "'";
        if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "xmllint refuses " << file;
    }
    xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
    if (doc == nullptr) return ::testing::AssertionFailure() << "libxml2 refuses " << file;
    xmlFreeDoc(doc);
    return ::testing::AssertionSuccess();
}

TEST(CommissioningSession, WizardAndCommandLineWriteTheSameValuesAndReport) {
    const std::string name = "A. Fitter";
    const std::string comments = "mast 2";
    const std::string actions = "cabled & sealed <north>";  // characters the XML must escape

    // The wizard from the menu, then Run > Commissioning Report.
    Session s;
    s.installer.name = name;
    s.installer.comments = comments;
    s.installer.actions = actions;
    ASSERT_NE(s.sim->readLine().find("ready on"), std::string::npos) << s.sim->errText();
    app::CMainFrame& frame = s.window->frame();
    ASSERT_TRUE(frame.openWorkOrder(kWorkOrder, -1));
    s.trigger(cmd::kLocalConnection);
    ASSERT_TRUE(s.waitFor([&] { return !frame.unitSoftwareVersion().empty(); }));
    s.trigger(cmd::kCommissionMode);
    ASSERT_TRUE(
        s.waitFor([&] { return frame.linkPhase() == link::LinkEvent::CommissioningActive; }));
    s.trigger(cmd::kWizard);
    ASSERT_TRUE(frame.reportReady());
    s.reportPath = (s.runtime.path() / "wizard-report.xml").string();
    s.trigger(cmd::kReport);
    ASSERT_EQ(s.opened, std::vector<std::string>{s.reportPath});
    s.trigger(cmd::kDisconnect);
    ASSERT_TRUE(s.waitFor([&] { return frame.linkPhase() == link::LinkEvent::Disconnected; }));
    const nlohmann::json wizardRecords = readRecords(s.runtime);

    // orvento-cli commission against a unit of its own.
    sim::test::RuntimeFolder cliRuntime;
    sim::test::SimProcess cliSim(cliRuntime, {"--port", "1"});
    ASSERT_NE(cliSim.readLine().find("ready on"), std::string::npos) << cliSim.errText();
    const auto cliReport = cliRuntime.path() / "cli-report.xml";
    const sim::test::CliResult run =
        sim::test::runCli(cliRuntime, {"--port", "1", "--yes", "commission", kWorkOrder, "--report",
                                       cliReport.string(), "--installer", name, "--comments",
                                       comments, "--actions", actions});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json cliRecords = readRecords(cliRuntime);

    for (const char* record : kWrittenRecords)
        EXPECT_EQ(wizardRecords[record].dump(2), cliRecords[record].dump(2)) << record;

    ASSERT_TRUE(wellFormed(s.reportPath));
    ASSERT_TRUE(wellFormed(cliReport));
    const std::string wizardReport = readFile(s.reportPath);
    const std::string commandReport = readFile(cliReport);
    // The time of the run is there, and is all that is left out of the comparison.
    ASSERT_TRUE(parameter(wizardReport, "installDateTime").has_value());
    ASSERT_TRUE(parameter(commandReport, "installDateTime").has_value());
    EXPECT_FALSE(parameter(withoutRunTime(commandReport), "installDateTime").has_value());
    EXPECT_EQ(withoutRunTime(wizardReport), withoutRunTime(commandReport));
    EXPECT_EQ(parameter(commandReport, "installActions"), actions);
    // The status windows were never opened: the wizard's report has the unit's status all the same.
    EXPECT_EQ(parameter(wizardReport, "installSelfTest"), "OK");
    EXPECT_NE(parameter(wizardReport, "lmuMeasuredLatitudeLocation"), "0");
}

}  // namespace
}  // namespace orvento::gui::test
