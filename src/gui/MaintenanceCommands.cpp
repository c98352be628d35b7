/*
 * Binds the Maintenance commands to the frame. Each command id gets a closure that, when the frame
 * dispatches it, builds its dialog on the stack and runs it modally over parent. The GPS dialog is
 * written out by hand because it also takes the frame's advanced flag and localeMeasure; the
 * others share the runs helper.
 */
#include "gui/MaintenanceCommands.h"

#include "gui/ClockTimingDlg.h"
#include "gui/GPSParamDlg.h"
#include "gui/GSMParamDlg.h"
#include "gui/RFParamDlg.h"
#include "gui/RTDCompensationDlg.h"
#include "gui/SystemParamDlg.h"
#include "gui/UserInfoDlg.h"
#include "gui/VersionInfoDlg.h"

namespace orvento::gui {

namespace {

// Runs a dialog of type Dialog, made from the frame's context now and the extra arguments.
template <class Dialog, class... Args>
std::function<void()> runs(app::CMainFrame& frame, core::Prompt& prompt, QWidget* parent,
                           Args... args) {
    // The frame and the prompt are captured by reference, so both must outlive every routed
    // command; the extra arguments are copied into the closure.
    return [&frame, &prompt, parent, args...] {
        // dialogContext() is read each time the command runs, not when it is routed, so every
        // dialog gets the context current at that moment.
        Dialog dialog(ParamDialogContext{frame.dialogContext(), prompt}, args..., parent);
        dialog.exec();
    };
}

}  // namespace

void routeMaintenanceCommands(app::CMainFrame& frame, core::Prompt& prompt, QWidget* parent) {
    namespace cmd = app::cmd;
    // frame.advanced() is likewise read anew on every run.
    frame.route(cmd::kGpsParams, [&frame, &prompt, parent] {
        CGPSParamDlg dialog(ParamDialogContext{frame.dialogContext(), prompt}, frame.advanced(),
                            localeMeasure, parent);
        dialog.exec();
    });
    frame.route(cmd::kGsmParams, runs<CGSMParamDlg>(frame, prompt, parent));
    frame.route(cmd::kSystemParams, runs<CSystemParamDlg>(frame, prompt, parent));
    frame.route(cmd::kTimeCalculation, runs<CRFParamDlg>(frame, prompt, parent));
    frame.route(cmd::kRtdCompensation, runs<CRTDCompensationDlg>(frame, prompt, parent));
    frame.route(cmd::kClockOut, runs<CClockTimingDlg>(frame, prompt, parent));
    // User Information is routed to open only in View mode.
    frame.route(cmd::kUserInfo,
                runs<CUserInfoDlg>(frame, prompt, parent, CUserInfoDlg::Mode::View));
    frame.route(cmd::kVersionInfo, runs<CVersionInfoDlg>(frame, prompt, parent));
}

}  // namespace orvento::gui
