#pragma once

#include <QDialog>

#include "core/Prompt.h"
#include "core/StringTable.h"
#include "link/PortNames.h"
#include "settings/ManagerSettings.h"

class QComboBox;
class QLineEdit;

namespace orvento::gui {

// "Communication Parameters": the local port (COM1..COM9, each shown with its device) and the
// software download packet size. Opening loads the settings; OK checks the packet size, keeps the
// dialog open with a message when it is wrong, and otherwise stores both values and saves.
class CCommParamDlg : public QDialog {
    Q_OBJECT

public:
    CCommParamDlg(settings::CManagerSettings& settings, const link::ConfiguredDevice& devices,
                  const core::StringTable& strings, core::Prompt& prompt,
                  QWidget* parent = nullptr);

    void accept() override;

private:
    settings::CManagerSettings& m_settings;
    const core::StringTable& m_strings;
    core::Prompt& m_prompt;
    QComboBox* m_port = nullptr;        // objectName "portCombo"
    QLineEdit* m_packetSize = nullptr;  // objectName "packetSizeEdit"
};

}  // namespace orvento::gui
