/*
 * Builds the Communication Parameters dialog: the local port and its device, the packet size and
 * the remote service fields. Device choices made here go into m_changes, not into the link
 * settings. pendingDevice and pendingDevices lay these choices over the stored ones, so the port
 * list and note already show choices that are not yet confirmed. fillPorts rebuilds the port combo
 * and then calls showDevicesOf to rebuild the device combo. m_filling keeps the index-change
 * handlers from reacting while a combo is being rebuilt. accept checks the fields, and only when
 * every field passes does it store all values and save.
 */
#include "gui/CommParamDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvento::gui {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Long device names do not make the dialog wider than a small screen; the open list shows them
// whole.
void limitWidth(QComboBox& combo) {
    combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo.setMinimumContentsLength(28);
}

}  // namespace

CCommParamDlg::CCommParamDlg(settings::CManagerSettings& settings, settings::LinkSettings& links,
                             const core::StringTable& strings, core::Prompt& prompt,
                             SerialSystem system, QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_links(links),
      m_strings(strings),
      m_prompt(prompt),
      m_system(std::move(system)) {
    setWindowTitle(tr("Communication Parameters"));

    // What is stored now; a missing or damaged value keeps what was there.
    m_settings.load();
    // Both loads come before any field is filled, because the fields take their first values from
    // these settings.
    m_links.load();

    // ---- Local connection
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("portCombo"));
    limitWidth(*m_port);
    m_device = new QComboBox(this);
    m_device->setObjectName(QStringLiteral("deviceCombo"));
    limitWidth(*m_device);
    m_device->setToolTip(
        tr("The serial device this port number reaches. Adapters are listed "
           "under names that stay the same when they are plugged in again."));
    m_portNote = new QLabel(this);
    m_portNote->setObjectName(QStringLiteral("portNote"));
    m_portNote->setWordWrap(true);
    m_packetSize = new QLineEdit(QString::number(m_settings.packetSize()), this);
    m_packetSize->setObjectName(QStringLiteral("packetSizeEdit"));

    auto* local = new QGroupBox(tr("Local Connection"), this);
    auto* localForm = new QFormLayout(local);
    localForm->addRow(tr("Local Connection Port:"), m_port);
    localForm->addRow(tr("Device:"), m_device);
    localForm->addRow(m_portNote);
    localForm->addRow(tr("SW Download Packet Size:"), m_packetSize);

    // ---- Remote Service
    auto* remote = new QGroupBox(tr("Remote Service"), this);
    auto* remoteForm = new QFormLayout(remote);
    // An empty address shows the default service as a placeholder.
    m_service = new QLineEdit(qs(m_links.haldeService()), remote);
    m_service->setObjectName(QStringLiteral("serviceEdit"));
    m_service->setPlaceholderText(QString::fromUtf8(
        settings::LinkSettings::kDefaultHaldeService.data(),
        static_cast<qsizetype>(settings::LinkSettings::kDefaultHaldeService.size())));
    remoteForm->addRow(tr("Address:"), m_service);
    m_tokenFile = addFileField(*remoteForm, tr("Token file:"), qs(m_links.haldeTokenFile()),
                               QStringLiteral("tokenFileEdit"), tr("All files (*)"));
    m_tokenFile->setPlaceholderText(tr("none: the service asks for no token"));
    m_tlsCa =
        addFileField(*remoteForm, tr("TLS CA:"), qs(m_links.haldeTlsCa()),
                     QStringLiteral("tlsCaEdit"), tr("Certificates (*.pem *.crt);;All files (*)"));
    m_tlsCa->setPlaceholderText(tr("none: no TLS"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCommParamDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCommParamDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(local);
    layout->addWidget(remote);
    layout->addWidget(buttons);

    // The first fill happens before the handlers are connected, so building the combos records no
    // change.
    fillPorts(m_settings.localPort());
    // Rebuilds from fillPorts are skipped here, because fillPorts shows the devices itself once
    // the port list is complete.
    connect(m_port, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) showDevicesOf(selectedPort());
    });
    connect(m_device, &QComboBox::currentIndexChanged, this, &CCommParamDlg::deviceChosen);
}

QLineEdit* CCommParamDlg::addFileField(QFormLayout& form, const QString& label,
                                       const QString& value, const QString& objectName,
                                       const QString& filter) {
    auto* edit = new QLineEdit(value, this);
    edit->setObjectName(objectName);
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("\u2026"));
    browse->setToolTip(tr("Choose the file"));
    // The browser opens at the field's current text, and a cancelled dialog (empty result) leaves
    // the field unchanged.
    connect(browse, &QToolButton::clicked, this, [this, edit, label, filter] {
        const QString chosen = QFileDialog::getOpenFileName(this, label, edit->text(), filter);
        if (!chosen.isEmpty()) edit->setText(chosen);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(browse);
    form.addRow(label, row);
    return edit;
}

std::optional<std::string> CCommParamDlg::pendingDevice(int port) const {
    // An entry in m_changes wins even when it is nullopt, so a removed choice hides the stored
    // device until OK stores the removal.
    if (const auto it = m_changes.find(port); it != m_changes.end()) return it->second;
    return m_links.device(port);
}

link::ConfiguredDevice CCommParamDlg::pendingDevices() const {
    // The snapshot is copied into the returned function by value, so later changes in the dialog
    // do not alter a function that was already handed out.
    std::map<int, std::string> devices;
    for (int port = link::kMinPort; port <= link::kMaxPort; ++port)
        if (const auto device = pendingDevice(port)) devices[port] = *device;
    return [devices](int port) -> std::optional<std::string> {
        const auto it = devices.find(port);
        if (it == devices.end()) return std::nullopt;
        return it->second;
    };
}

int CCommParamDlg::selectedPort() const {
    // With no current item (an empty combo) the data is invalid, and the stored local port is used
    // instead.
    const QVariant port = m_port->currentData();
    return port.isValid() ? port.toInt() : m_settings.localPort();
}

void CCommParamDlg::fillPorts(int selectPort) {
    // clear, addItem and setCurrentIndex each emit currentIndexChanged; m_filling makes those
    // handlers return at once, and the devices are shown once at the end instead.
    m_filling = true;
    m_entries = app::portEntries(pendingDevices(), selectPort, m_system.exists);
    m_port->clear();
    for (const app::PortEntry& entry : m_entries)
        m_port->addItem(qs(app::portEntryText(entry)), entry.port);
    m_port->setCurrentIndex(app::indexOfPort(m_entries, selectPort));
    m_filling = false;
    showDevicesOf(selectPort);
}

void CCommParamDlg::showDevicesOf(int port) {
    // The previous flag is saved and put back rather than cleared, so the call also works inside a
    // fill that is already running.
    const bool filling = m_filling;
    m_filling = true;
    const std::optional<std::string> chosen = pendingDevice(port);
    m_choices = app::deviceChoices(port, m_system.ports, chosen, m_system.exists);
    m_device->clear();
    for (const app::DeviceChoice& choice : m_choices)
        m_device->addItem(qs(choice.text), qs(choice.path));
    m_device->setCurrentIndex(app::indexOfDevice(m_choices, chosen));
    // The note is computed from the pending devices, so it already reflects a choice just made in
    // the device combo.
    const std::string note = app::portNote(port, pendingDevices());
    m_portNote->setText(qs(note));
    // An empty note hides the label, so it takes no room.
    m_portNote->setVisible(!note.empty());
    m_filling = filling;
}

void CCommParamDlg::deviceChosen(int index) {
    // After clear the index is -1, and any index outside m_choices is ignored as well.
    if (m_filling || index < 0 || index >= static_cast<int>(m_choices.size())) return;
    const std::string& path = m_choices[static_cast<std::size_t>(index)].path;
    const int port = selectedPort();
    // A choice with an empty path records nullopt, which removes the device from this port.
    m_changes[port] = path.empty() ? std::nullopt : std::optional<std::string>(path);
    // The port's row names the device it reaches now.
    fillPorts(port);
}

void CCommParamDlg::accept() {
    int packetSize = 0;
    // A non-zero result is a string id for the message; the dialog then stays open with the wrong
    // field selected.
    if (const std::uint32_t error =
            app::packetSizeError(m_packetSize->text().toStdString(), packetSize)) {
        m_prompt.inform(m_strings.text(error), core::PromptIcon::Warning);
        m_packetSize->setFocus();
        m_packetSize->selectAll();
        return;
    }
    // Surrounding spaces are trimmed before checking, and the trimmed text is also what gets
    // stored.
    const std::string service = m_service->text().trimmed().toStdString();
    const std::string tokenFile = m_tokenFile->text().trimmed().toStdString();
    const std::string tlsCa = m_tlsCa->text().trimmed().toStdString();
    if (const auto error = app::remoteServiceError(service, tokenFile, tlsCa)) {
        m_prompt.inform(error->message, core::PromptIcon::Warning);
        using Field = app::RemoteServiceError::Field;
        // The error names one field, and anything other than the address or the token file falls
        // to the TLS CA field.
        QLineEdit* wrong = error->field == Field::Address     ? m_service
                           : error->field == Field::TokenFile ? m_tokenFile
                                                              : m_tlsCa;
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    // The dialog is closed before the values are stored, so a save failure is reported after the
    // window has gone.
    QDialog::accept();

    m_settings.setLocalPort(selectedPort());
    m_settings.setPacketSize(packetSize);
    // A nullopt change clears the port's stored device rather than leaving the old one in place.
    for (const auto& [port, device] : m_changes) {
        if (device)
            m_links.setDevice(port, *device);
        else
            m_links.clearDevice(port);
    }
    m_links.setHaldeService(service);
    m_links.setHaldeTokenFile(tokenFile);
    m_links.setHaldeTlsCa(tlsCa);
    // A run for a remote unit named on the command line keeps the stored settings as they are.
    const bool saved = m_settings.save() && (!m_settings.saveEnabled() || m_links.save());
    if (!saved)
        m_prompt.inform(m_strings.text(core::strings::kSaveSettingsFailed),
                        core::PromptIcon::Error);
}

}  // namespace orvento::gui
