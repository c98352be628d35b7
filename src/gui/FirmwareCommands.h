#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "app/MainFrame.h"
#include "core/Prompt.h"
#include "records/DataClass.h"

namespace orvento::gui {

// What the firmware commands of the main window need.
struct FirmwareCommandContext {
    app::CMainFrame& frame;
    const core::StringTable& strings;
    core::Prompt& prompt;
    std::function<int()> packetSize;  // the "SwDl Packet Size" setting
    records::GaugeFactory gauges;
    QWidget* parent = nullptr;
    // The image the user chooses; empty when cancelled. Empty function: the file dialog.
    std::function<std::string()> chooseImage;
};

// Routes SW Download (choose an image, the download dialog, then the activation dialog when the
// unit is in commissioning mode) and SW Activation to their dialogs.
void routeFirmwareCommands(FirmwareCommandContext context);

}  // namespace orvento::gui
