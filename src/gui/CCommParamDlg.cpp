/*
 * Edits the local port and the software download packet size held in CManagerSettings. The
 * constructor loads the stored settings, lists every port entry with its device, and shows the
 * stored values. accept checks the packet text through app::packetSizeError. Only when the check
 * passes does it close the dialog, store both values and save. A failed save is reported through
 * the prompt after the dialog has been accepted.
 */
#include "gui/CCommParamDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/CommParams.h"

namespace orvento::gui {

namespace {

// "COM1 — /dev/pts/3": the port with the device it reaches.
QString entryText(const app::PortEntry& entry) {
    const QString device =
        entry.device.empty() ? QStringLiteral("(none)") : QString::fromStdString(entry.device);
    return QString::fromStdString(entry.name) + QStringLiteral(" \u2014 ") + device;
}

}  // namespace

CCommParamDlg::CCommParamDlg(settings::CManagerSettings& settings,
                             const link::ConfiguredDevice& devices,
                             const core::StringTable& strings, core::Prompt& prompt,
                             QWidget* parent)
    : QDialog(parent), m_settings(settings), m_strings(strings), m_prompt(prompt) {
    setWindowTitle(tr("Communication Parameters"));

    // What is stored now; a missing or damaged value keeps the program's default.
    m_settings.load();

    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("portCombo"));
    for (const app::PortEntry& entry : app::portEntries(devices))
        m_port->addItem(entryText(entry), entry.port);
    // A stored port beyond the offered ones shows no selection; OK then keeps it.
    m_port->setCurrentIndex(app::comboIndexForPort(m_settings.localPort()));

    // The box has no validator; the text is checked only in accept.
    m_packetSize = new QLineEdit(QString::number(m_settings.packetSize()), this);
    m_packetSize->setObjectName(QStringLiteral("packetSizeEdit"));

    auto* form = new QFormLayout;
    form->addRow(tr("Local Connection Port:"), m_port);
    form->addRow(tr("SW Download Packet Size:"), m_packetSize);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCommParamDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCommParamDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CCommParamDlg::accept() {
    int packetSize = 0;
    if (const std::uint32_t error =
            app::packetSizeError(m_packetSize->text().toStdString(), packetSize)) {
        m_prompt.inform(m_strings.text(error), core::PromptIcon::Warning);
        m_packetSize->setFocus();
        m_packetSize->selectAll();
        return;
    }
    // The dialog is accepted before storing, so its result is Accepted even if the save below
    // fails.
    QDialog::accept();

    // The stored port is passed as a fallback, so an empty selection (index -1) keeps a port
    // beyond the offered ones.
    m_settings.setLocalPort(app::portForComboIndex(m_port->currentIndex(), m_settings.localPort()));
    m_settings.setPacketSize(packetSize);
    if (!m_settings.save())
        m_prompt.inform(m_strings.text(core::strings::kSaveSettingsFailed),
                        core::PromptIcon::Error);
}

}  // namespace orvento::gui
