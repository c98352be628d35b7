#pragma once

#include "app/MainFrame.h"
#include "core/Prompt.h"

class QWidget;

namespace orvento::gui {

// Routes the Maintenance menu's parameter dialogs and Version Information to the frame: each
// command runs its dialog modally over parent, on the frame's link and access level.
void routeMaintenanceCommands(app::CMainFrame& frame, core::Prompt& prompt, QWidget* parent);

}  // namespace orvento::gui
