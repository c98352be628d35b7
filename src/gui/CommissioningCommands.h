#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commissioning/CommissionWiz.h"
#include "core/Prompt.h"
#include "core/StringTable.h"
#include "settings/ManagerSettings.h"

namespace orvento::gui {

class MainWindow;

// What the commissioning commands of the main window need.
struct CommissioningCommandContext {
    MainWindow& window;
    const core::StringTable& strings;
    core::Prompt& prompt;
    const settings::CManagerSettings& settings;  // EOTD mode chooses the wizard's form
    // The file the report is saved as; empty when cancelled. Empty function: the save dialog.
    std::function<std::string()> chooseReport = {};
    // Shows a saved report; false when nothing could. Empty function: the desktop's viewer.
    std::function<bool(const std::string&)> openReport = {};
    // The delay calculators behind the Calc buttons; null: the libraries beside the program.
    commissioning::DelayCalculators* calculators = nullptr;
};

// The Commissioning Wizard and Commissioning Report commands and the wizard of automatic
// operation. The wizard's model is built on first use (its form fixed from then on) and kept for
// later runs, as are the installer's notes.
class CommissioningCommands {
public:
    explicit CommissioningCommands(CommissioningCommandContext context);
    ~CommissioningCommands();

    // The menu's wizard: page defaults and the work order's values; after a successful run the
    // unit reset is offered.
    void runFromMenu();
    // Automatic operation: the work order's values, no reset afterwards.
    void runAutomatic();
    // Refreshes the live measurements in the report, asks for a file, saves and shows it.
    void writeReport();

    commissioning::CCommissionWiz* wizard() const { return m_wizard.get(); }
    // The live measurements as the status windows hold them now; what a window that is not on
    // screen would show is read from the unit once (in commissioning mode).
    commissioning::LiveMeasurements measurements() const;

private:
    commissioning::CCommissionWiz& build();
    // The wizard modally; then the run when it ended with Finish. True when the run wrote
    // everything.
    bool run();
    bool commission();
    std::optional<commissioning::UserInformation> askUserInformation();
    std::string chooseReportFile() const;
    // The GPS status, installation status and GSM result read once from the unit; nullopt when
    // the unit is not in commissioning mode or did not report in time.
    std::optional<commissioning::LiveMeasurements> readFromUnit() const;

    CommissioningCommandContext m_context;
    std::unique_ptr<commissioning::DelayCalculators> m_calculators;  // when none was given
    std::unique_ptr<commissioning::CCommissionWiz> m_wizard;
    std::optional<bool> m_runResult;  // the run's end: written or not
    bool m_userInformationWanted = false;
};

// Routes the commands to the main window's frame; the returned object lives as long as the
// frame's routes.
void routeCommissioningCommands(CommissioningCommandContext context);

}  // namespace orvento::gui
