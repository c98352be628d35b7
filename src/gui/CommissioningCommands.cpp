/*
 * Connects the wizard and report commands to the main frame. routeCommissioningCommands creates
 * one shared CommissioningCommands object, which the routed handlers keep alive. build creates the
 * CCommissionWiz once and gives it its services. run shows the wizard dialog and, when it is
 * accepted, calls commission, which starts the run, shows its progress and then asks for user
 * information. measurements takes values from the status windows that are showing, and asks the
 * unit once for whatever they lack.
 */
#include "gui/CommissioningCommands.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>

#include "app/Commands.h"
#include "commissioning/CommissionReport.h"
#include "commissioning/MeasurementReader.h"
#include "core/Text.h"
#include "gui/CommissionProgress.h"
#include "gui/CommissionWizard.h"
#include "gui/DelayCalculatorLoader.h"
#include "gui/GPSStatus.h"
#include "gui/InstallStatus.h"
#include "gui/MainWindow.h"
#include "gui/UserInfoDlg.h"

namespace orvento::gui {

using commissioning::CCommissionWiz;

namespace {

bool imperialByLocale() {
    const std::optional<std::string> measure = localeMeasure();
    // Imperial only when the locale gives a measure other than "0"; no measure at all means
    // metric.
    return measure && *measure != "0";
}

commissioning::DateTime now() {
    const QDateTime t = QDateTime::currentDateTime();
    return {t.date().year(), t.date().month(),  t.date().day(),
            t.time().hour(), t.time().minute(), t.time().second()};
}

}  // namespace

CommissioningCommands::CommissioningCommands(CommissioningCommandContext context)
    : m_context(std::move(context)) {}

CommissioningCommands::~CommissioningCommands() = default;

commissioning::LiveMeasurements CommissioningCommands::measurements() const {
    MainWindow& window = m_context.window;
    commissioning::LiveMeasurements live;
    bool gpsShown = false;
    bool installShown = false;
    if (auto* gps = dynamic_cast<CGPSStatus*>(&window.monitorWindow(app::MonitorKind::Gps))) {
        const monitor::GpsStatusModel& m = gps->model();
        // A model counts only when it has started and is on screen; otherwise its values are not
        // real measurements.
        gpsShown = m.started() && m.visible();
        live.gps = {m.currentLatitude(), m.currentLongitude(), m.currentAltitude()};
    }
    if (auto* install =
            dynamic_cast<CInstallStatus*>(&window.monitorWindow(app::MonitorKind::Install))) {
        const auto& s = install->model().states();
        // at() throws std::out_of_range when the model holds fewer than five states.
        const auto code = [&](std::size_t row) { return static_cast<int>(s.at(row)); };
        installShown = install->model().started() && install->model().visible();
        live.installation = {code(0), code(1), code(2), code(3), code(4)};
    }
    live.neighbours = window.frame().gsmReportRows();
    // With both windows showing, the unit is not asked.
    if (gpsShown && installShown) return live;
    // A status window that is not on screen holds nothing measured: the unit is asked once
    // instead, as orvento-cli commission does, so that the report does not show an empty
    // position and unknown checks as the unit's.
    const std::optional<commissioning::LiveMeasurements> read = readFromUnit();
    // A failed read keeps what the windows gave.
    if (!read) return live;
    if (!gpsShown) live.gps = read->gps;
    if (!installShown) live.installation = read->installation;
    // Neighbours from the frame take precedence; the unit's list fills them only when the frame
    // has none.
    if (live.neighbours.empty()) live.neighbours = read->neighbours;
    return live;
}

std::optional<commissioning::LiveMeasurements> CommissioningCommands::readFromUnit() const {
    app::CMainFrame& frame = m_context.window.frame();
    // The unit is asked only while the link is in the commissioning phase.
    if (frame.linkPhase() != link::LinkEvent::CommissioningActive) return std::nullopt;
    commissioning::MeasurementReader reader(frame.loop(), frame.handler(), m_context.strings);
    std::optional<commissioning::LiveMeasurements> read;
    QEventLoop wait;
    // The second argument is ignored; any report ends the wait.
    reader.start([&](const commissioning::LiveMeasurements& m, bool) {
        read = m;
        wait.quit();
    });
    // The reader ends by itself after its limit; the timer only guards against a reader that
    // never reports.
    QTimer::singleShot(commissioning::MeasurementReader::kLimit + std::chrono::seconds(2), &wait,
                       &QEventLoop::quit);
    // The reader may already have reported inside start, in which case there is nothing to wait
    // for.
    if (!read) wait.exec();
    // A timed-out reader is cancelled, so it cannot call back into the local variables after this
    // function returns.
    if (!read) reader.cancel();
    return read;
}

CCommissionWiz& CommissioningCommands::build() {
    // The wizard is built once and reused, so its state lasts across runs.
    if (m_wizard) return *m_wizard;
    app::CMainFrame& frame = m_context.window.frame();
    commissioning::WizardServices services;
    services.records = {&frame.loop(), frame.handle(), &frame.handler(), {}};
    services.prompt = &m_context.prompt;
    services.strings = &m_context.strings;
    services.linkLevel = [&frame] { return frame.handler().linkLevel(); };
    services.workOrder = [&frame] { return frame.workOrder().doc(); };
    services.measurements = [this] { return measurements(); };
    services.localTime = now;
    // The dialog opens once the progress window has closed (see commission).
    services.askUserInformation = [this] { m_userInformationWanted = true; };
    // written is recorded for commission to return; the frame is told a report exists only when
    // the wizard kept report content.
    services.runEnded = [this, &frame](bool written) {
        m_runResult = written;
        if (m_wizard->reportContent()) frame.setReportReady(true);
    };
    // The loader is created only when the context supplies no calculators, and it is owned here.
    if (m_context.calculators == nullptr) m_calculators = std::make_unique<DelayCalculatorLoader>();
    services.calculators =
        m_context.calculators != nullptr ? m_context.calculators : m_calculators.get();
    // EOTD mode selects the full wizard form; otherwise the short form is used.
    const auto form = m_context.settings.eotdMode() ? commissioning::WizardForm::Full
                                                    : commissioning::WizardForm::Short;
    m_wizard = std::make_unique<CCommissionWiz>(form, std::move(services));
    m_wizard->setImperial(imperialByLocale());
    return *m_wizard;
}

void CommissioningCommands::runFromMenu() {
    CCommissionWiz& wizard = build();
    // A menu run starts from a reset wizard, and a run that wrote the unit is followed by the
    // reset LMU command.
    wizard.Reset();
    if (run()) m_context.window.frame().onCommand(app::cmd::kResetLmu);
}

void CommissioningCommands::runAutomatic() {
    // An automatic run keeps the wizard's state and sends no reset afterwards.
    build();
    run();
}

bool CommissioningCommands::run() {
    CCommissionWiz& wizard = *m_wizard;
    app::CMainFrame& frame = m_context.window.frame();
    // Work-order values prefill the wizard before it is shown.
    if (const commissioning::CWorkOrderData* data = frame.workOrder().data()) wizard.Prefill(*data);
    bool finished = false;
    {
        // The dialog is scoped, so it is gone before the commissioning run starts.
        CommissionWizard dialog({wizard, m_context.strings, m_context.prompt, frame.advanced()},
                                &m_context.window);
        finished = dialog.exec() == QDialog::Accepted;
    }
    return finished && commission();
}

bool CommissioningCommands::commission() {
    CCommissionWiz& wizard = *m_wizard;
    // The result and the request from the previous run are cleared, so stale values cannot leak
    // into this run.
    m_runResult.reset();
    m_userInformationWanted = false;
    wizard.clearReportContent();
    if (!wizard.Commission()) return false;
    {
        CommissionProgress progress(
            wizard.progress(), [&wizard] { wizard.abort(); }, &m_context.window);
        // The progress window is destroyed before the user information dialog opens, as the
        // askUserInformation service expects.
        progress.run();
    }
    if (m_userInformationWanted) {
        m_userInformationWanted = false;
        // A cancelled dialog passes nullopt on to the wizard.
        wizard.userInformationDone(askUserInformation());
    }
    // A run that never called runEnded counts as not written.
    return m_runResult.value_or(false);
}

std::optional<commissioning::UserInformation> CommissioningCommands::askUserInformation() {
    app::CMainFrame& frame = m_context.window.frame();
    CUserInfoDlg dialog(ParamDialogContext{frame.dialogContext(), m_context.prompt},
                        CUserInfoDlg::Mode::Entry, &m_context.window);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // A control that is missing or is not a line edit gives empty text.
    const auto textOf = [&dialog](int id) {
        const auto* edit = qobject_cast<const QLineEdit*>(dialog.control(id));
        return edit != nullptr ? edit->text().toStdString() : std::string();
    };
    return commissioning::UserInformation{textOf(app::UserInfoModel::kName),
                                          textOf(app::UserInfoModel::kComments),
                                          textOf(app::UserInfoModel::kActions)};
}

std::string CommissioningCommands::chooseReportFile() const {
    // An injected chooser replaces the file dialog entirely.
    if (m_context.chooseReport) return m_context.chooseReport();
    QFileDialog dialog(
        &m_context.window,
        QString::fromStdString(m_context.strings.text(core::strings::kSaveReportTitle)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setNameFilters(
        QString::fromStdString(m_context.strings.text(core::strings::kReportFileFilter))
            .split(QStringLiteral(";;")));
    const std::string& workOrder = m_context.window.frame().workOrder().path();
    // The dialog opens in the work order's folder when there is one.
    if (!workOrder.empty())
        dialog.setDirectory(QFileInfo(QString::fromStdString(workOrder)).absolutePath());
    // Cancel or no selection returns an empty path, and writeReport then stops without saving.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

void CommissioningCommands::writeReport() {
    commissioning::CWorkOrderDoc* doc = m_context.window.frame().workOrder().doc();
    // A report needs a work order document, so without one only a warning is shown.
    if (doc == nullptr) {
        m_context.prompt.inform(m_context.strings.text(core::strings::kReportNoWorkOrder),
                                core::PromptIcon::Warning);
        return;
    }
    commissioning::CCommissionReport report(*doc);
    // The measurements are read again just before saving, so the report shows current values.
    report.refreshMeasurements(measurements());
    const std::string path = chooseReportFile();
    if (path.empty()) return;
    const auto saved = report.save(path, m_context.strings);
    // Only a report that is on disk is shown; a failed save says why and what to do.
    if (!saved.ok) {
        m_context.prompt.inform(saved.message, core::PromptIcon::Error);
        return;
    }
    const bool shown =
        m_context.openReport
            ? m_context.openReport(path)
            : QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    // Failing to open the file is only information, since the report is already saved; the message
    // names its path.
    if (!shown)
        m_context.prompt.inform(
            core::fillIn(m_context.strings.text(core::strings::kReportNotOpened), {path}),
            core::PromptIcon::Information);
}

void routeCommissioningCommands(CommissioningCommandContext context) {
    app::CMainFrame& frame = context.window.frame();
    // The shared object lives as long as any of the three handlers that capture it.
    auto commands = std::make_shared<CommissioningCommands>(std::move(context));
    frame.route(app::cmd::kWizard, [commands] { commands->runFromMenu(); });
    frame.route(app::cmd::kReport, [commands] { commands->writeReport(); });
    frame.setAutomaticWizard([commands] { commands->runAutomatic(); });
}

}  // namespace orvento::gui
