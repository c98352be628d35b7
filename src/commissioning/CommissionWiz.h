#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commissioning/CommissionDlg.h"
#include "commissioning/CommissionReport.h"
#include "commissioning/DelayCalculator.h"
#include "commissioning/WizardPages.h"
#include "commissioning/WizardRecords.h"
#include "commissioning/WorkOrderData.h"
#include "core/Prompt.h"
#include "core/StringTable.h"
#include "link/LinkEvents.h"

namespace orvento::commissioning {

// What the wizard needs from the program.
struct WizardServices {
    records::RecordContext records;  // the loop, the main frame and the link the records use
    core::Prompt* prompt = nullptr;
    const core::StringTable* strings = nullptr;
    std::function<link::LinkLevel()> linkLevel;
    // The work order the report is written into (null when none is open).
    std::function<CWorkOrderDoc*()> workOrder;
    // The GPS, installation and GSM status as they are now.
    std::function<LiveMeasurements()> measurements;
    // The local date and time for the report's installDateTime.
    std::function<DateTime()> localTime;
    // A run succeeded: ask the installer for the User Information, then call userInformationDone.
    std::function<void()> askUserInformation;
    // A run ended (true: written, false: failed or aborted), after the report content was written
    // (for a success once the User Information was given).
    std::function<void(bool)> runEnded;
    // The delay calculators behind the RF and RTD pages' Calc buttons (null: none available).
    DelayCalculators* calculators = nullptr;
};

// The installer's notes from the User Information dialog.
struct UserInformation {
    std::string name;
    std::string comments;
    std::string actions;
};

// The commissioning wizard without its widgets: the pages' values, the way through the pages, the
// prefill from a work order, and the run that writes the values into the unit and the report.
class CCommissionWiz {
public:
    struct Buttons {
        bool back = false;
        bool next = false;
        bool finish = false;
        bool operator==(const Buttons&) const = default;
    };

    CCommissionWiz(WizardForm form, WizardServices services);
    ~CCommissionWiz();

    WizardForm form() const { return m_form; }
    // Altitudes typed in feet (the regional measurement setting).
    void setImperial(bool imperial) { m_imperial = imperial; }
    bool imperial() const { return m_imperial; }

    // Page defaults, and the values of a work order (each limited to what its page takes).
    void Reset();
    void Prefill(const CWorkOrderData& record);

    // --- The way through the pages
    // Starts at the welcome page.
    void start();
    WizardPage page() const { return m_page; }
    // The buttons of the current page (they depend on the link and the clock output).
    Buttons buttons() const;
    // Next: to the following page; false (and no move) when the page has no Next.
    bool next();
    // Back: to the page before (from Q1 to System, or RF in the short form).
    bool back();

    // --- The pages' values; each store checks what a page hands over and keeps it when it passes
    GpsPageValues& gps() { return m_gps; }
    BtsPageValues& bts() { return m_bts; }
    std::array<NeighbourRow, kNeighbourRows>& neighbours() { return m_neighbours; }
    int& band() { return m_band; }
    RfPageValues& rf() { return m_rf; }
    RtdPageValues& rtd() { return m_rtd; }
    SystemPageValues& system() { return m_system; }
    Q1PageValues& q1() { return m_q1; }
    std::int32_t referenceCi() const { return m_referenceCi; }
    // The RTD page as it opens: rows beyond the number of channels show the neighbour page's CI.
    RtdPageValues rtdShown() const;

    CheckResult storeGps(const GpsEntry& entry);
    CheckResult storeBts(const BtsEntry& entry);
    CheckResult storeNeighbours(std::span<const NeighbourEntry, kNeighbourRows> entries);
    CheckResult storeRf(const RfEntry& entry);
    CheckResult storeRtd(const RtdEntry& entry);
    CheckResult storeSystem(const SystemEntry& entry);
    CheckResult storeQ1(std::string_view address, int speedIndex);

    // --- The delay calculators behind the Calc buttons. Each returns true when the user accepted
    // a result and it was put into the page's values (the page then shows them again); false on
    // cancel, or when the calculator cannot be used (the user was told why).
    bool calcGpsAntennaDelay();     // RF page: GPS antenna delay
    bool calcGsmAntennaDelay();     // RF page: GSM antenna delay, to the reference BTS
    bool calcFrameClockDelay();     // RF page: frame clock delay
    bool calcExtFrameClockDelay();  // RF page: external frame clock delay
    bool calcRtdDelay(int row);     // RTD page: the delay of row 1..15, to neighbour N<row>

    // The blocks the calculators are called with; kept for the wizard's lifetime.
    const CalcParam& gsmCalcParam() const { return m_calcGsm; }
    const CalcFCLKParam& clockCalcParam() const { return m_calcClock; }
    const CalcGPSParam& gpsCalcParam() const { return m_calcGps; }
    // The calculators' target antennas: entry 0 the reference BTS (taken when the BTS page is
    // left), 1..15 the neighbours N1..N15 (taken when the neighbour page is left). Degrees.
    static constexpr std::size_t kCalcTargets = kNeighbourRows + 1;
    const std::array<double, kCalcTargets>& targetLatitudes() const { return m_targetLatitudes; }
    const std::array<double, kCalcTargets>& targetLongitudes() const { return m_targetLongitudes; }

    // --- The run
    // Finish: copies the values into the six records and starts writing them. False when a value
    // cannot be sent (the user is told which) or a run is going on; nothing is written then.
    bool Commission();
    // The progress of the run going on (or the last one).
    const CCommissionDlg& progress() const { return *m_progress; }
    void abort();
    // The User Information dialog closed after a successful run: its texts (OK) or nothing
    // (Cancel, the texts of the last run stay). Writes the report content.
    void userInformationDone(std::optional<UserInformation> info);
    const UserInformation& userInformation() const { return m_user; }
    // The records of the last run.
    const WizardRecords* records() const { return m_records.get(); }

    // Writes the run's status, values and the live measurements into the work order. False when
    // no work order is open.
    bool WriteReportContent(bool success);
    // Whether report content was written since the last clearReportContent (a new work order).
    bool reportContent() const { return m_reportContent; }
    void clearReportContent() { m_reportContent = false; }
    // The position table of the report: the reference BTS, the neighbours, and the RTD rows whose
    // CI differs from their neighbour row's.
    std::vector<ReportPosition> reportPositions() const;

private:
    bool remote() const;
    // The page after the current one.
    std::optional<WizardPage> following() const;
    void runEnded(CCommissionDlg::Result result);
    std::optional<AssignFailure> copyToRecords();
    // Whether the calculator library can be used; tells the user why not when it cannot.
    bool calculatorReady(CalculatorLibrary library);
    // Runs the frame clock calculator; the accepted delay goes to target.
    bool calcClockDelay(std::int32_t& target);

    WizardForm m_form;
    WizardServices m_services;
    bool m_imperial = false;
    WizardPage m_page = WizardPage::Welcome;

    GpsPageValues m_gps;
    BtsPageValues m_bts;
    std::array<NeighbourRow, kNeighbourRows> m_neighbours{};
    int m_band = 0;  // 0 900/1800 MHz, 1 850/1900 MHz
    RfPageValues m_rf;
    RtdPageValues m_rtd;
    SystemPageValues m_system;
    Q1PageValues m_q1;
    std::int32_t m_referenceCi = 0;
    UserInformation m_user;
    bool m_reportContent = false;

    // Kept between runs: Reset leaves them alone.
    CalcParam m_calcGsm;
    CalcFCLKParam m_calcClock;
    CalcGPSParam m_calcGps;
    std::array<double, kCalcTargets> m_targetLatitudes{};
    std::array<double, kCalcTargets> m_targetLongitudes{};

    std::unique_ptr<WizardRecords> m_records;
    std::unique_ptr<CCommissionDlg> m_progress;
};

}  // namespace orvento::commissioning
