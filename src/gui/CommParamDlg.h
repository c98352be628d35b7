#pragma once

#include <QDialog>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/CommParams.h"
#include "core/Prompt.h"
#include "core/StringTable.h"
#include "settings/LinkSettings.h"
#include "settings/ManagerSettings.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace orvento::gui {

// What the dialog lists of the system: its serial devices, and whether a path reaches a device.
struct SerialSystem {
    std::vector<app::SystemSerialPort> ports;
    app::DeviceExists exists = app::deviceExists;
};

// "Communication Parameters": the local port (the ports that reach a device, each shown with it),
// the device chosen for that port number, the software download packet size, and the Remote
// Service (the Halde service's address, the file that holds its token, the certificates of a TLS
// service). Opening loads the settings; OK checks the fields, keeps the dialog open with a message
// when one is wrong, and otherwise stores every value and saves.
class CCommParamDlg : public QDialog {
    Q_OBJECT

public:
    CCommParamDlg(settings::CManagerSettings& settings, settings::LinkSettings& links,
                  const core::StringTable& strings, core::Prompt& prompt, SerialSystem system,
                  QWidget* parent = nullptr);

    void accept() override;

private:
    // The devices as they will be once confirmed: the stored ones with the user's changes.
    link::ConfiguredDevice pendingDevices() const;
    std::optional<std::string> pendingDevice(int port) const;
    int selectedPort() const;
    void fillPorts(int selectPort);
    void showDevicesOf(int port);
    void deviceChosen(int index);
    QLineEdit* addFileField(QFormLayout& form, const QString& label, const QString& value,
                            const QString& objectName, const QString& filter);

    settings::CManagerSettings& m_settings;
    settings::LinkSettings& m_links;
    const core::StringTable& m_strings;
    core::Prompt& m_prompt;
    SerialSystem m_system;
    // Port number -> device chosen in this dialog (nullopt: the choice was removed).
    std::map<int, std::optional<std::string>> m_changes;
    std::vector<app::PortEntry> m_entries;
    std::vector<app::DeviceChoice> m_choices;
    bool m_filling = false;

    QComboBox* m_port = nullptr;        // objectName "portCombo"
    QComboBox* m_device = nullptr;      // objectName "deviceCombo"
    QLabel* m_portNote = nullptr;       // objectName "portNote"
    QLineEdit* m_packetSize = nullptr;  // objectName "packetSizeEdit"
    QLineEdit* m_service = nullptr;     // objectName "serviceEdit"
    QLineEdit* m_tokenFile = nullptr;   // objectName "tokenFileEdit"
    QLineEdit* m_tlsCa = nullptr;       // objectName "tlsCaEdit"
};

}  // namespace orvento::gui
