/*
 * Builds the BER measurement dialog as a thin view over BERMeasurementModel. The constructor lays
 * out the channel box, the read-only result boxes, Cumulative, and Start/Stop and Close. It wires
 * these to the model, then registers itself as the model's view and fills the boxes once. The
 * model calls back through changed to refresh the button text and counts, and through closeDialog
 * to close. Refused actions are shown in the note line with texts from the string table. The
 * destructor unregisters the view so the model no longer calls a destroyed dialog.
 */
#include "gui/BERMeasurementDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Text.h"

namespace orvento::gui {

namespace {

QLineEdit* readOnlyEdit(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    // Right alignment lines up the numeric results.
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

}  // namespace

CBERMeasurementDlg::CBERMeasurementDlg(monitor::BERMeasurementModel& model,
                                       const core::StringTable& strings, QWidget* parent)
    : QDialog(parent), m_model(model), m_strings(strings) {
    setWindowTitle(QString::fromStdString(strings.text(core::strings::kBerCaption)));
    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("channel"));
    for (const std::string& text : m_model.channelTexts())
        m_channel->addItem(QString::fromStdString(text));
    // With no initial selection, the combo box keeps its own default index.
    if (const auto selected = m_model.initialSelection())
        m_channel->setCurrentIndex(static_cast<int>(*selected));
    m_ber = readOnlyEdit(this, QStringLiteral("ber"));
    m_bits = readOnlyEdit(this, QStringLiteral("bits"));
    m_errors = readOnlyEdit(this, QStringLiteral("errorBits"));
    m_cumulative = new QCheckBox(tr("Cumulative"), this);
    m_cumulative->setObjectName(QStringLiteral("cumulative"));
    m_cumulative->setChecked(m_model.cumulative());
    m_startStop = new QPushButton(this);
    m_startStop->setObjectName(QStringLiteral("startStop"));
    // As the default button, Start/Stop reacts to Enter.
    m_startStop->setDefault(true);
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("close"));
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);

    auto* berRow = new QHBoxLayout;
    berRow->addWidget(m_ber);
    berRow->addWidget(new QLabel(QStringLiteral("%"), this));
    auto* form = new QFormLayout;
    form->addRow(tr("Channel:"), m_channel);
    form->addRow(tr("BER:"), berRow);
    form->addRow(tr("Received Bits:"), m_bits);
    form->addRow(tr("Received Error Bits:"), m_errors);
    form->addRow(QString(), m_cumulative);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_startStop);
    buttons->addWidget(m_close);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    // Stretch factor 1 gives the form all extra width, so the button column stays narrow.
    top->addLayout(form, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_note);

    // The connections are made after the initial index and check state are set, so building the
    // dialog calls neither changeChannel nor setCumulative.
    connect(m_startStop, &QPushButton::clicked, this, &CBERMeasurementDlg::startOrStop);
    connect(m_close, &QPushButton::clicked, this, &CBERMeasurementDlg::reject);
    connect(m_cumulative, &QCheckBox::toggled, this,
            [this](bool on) { m_model.setCumulative(on); });
    connect(m_channel, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        m_note->clear();
        m_model.changeChannel(text.toStdString());
    });
    // The view is registered before the first changed, so the boxes show the model's current state
    // and later model updates reach the dialog.
    m_model.setView(this);
    changed();
}

CBERMeasurementDlg::~CBERMeasurementDlg() {
    m_model.setView(nullptr);
}

void CBERMeasurementDlg::startOrStop() {
    // The channel text is read before branching, but only the start path uses it.
    const std::string channel = m_channel->currentText().toStdString();
    m_note->clear();
    if (m_model.measuring()) {
        // A false result from stop means the stop could not be sent; the note says so, and the
        // measuring state is left to the model.
        if (!m_model.stop())
            m_note->setText(QString::fromStdString(m_strings.text(core::strings::kBerStopNotSent)));
        return;
    }
    // The channel is checked locally before anything is sent. The rejected text is the only value
    // given to fillIn.
    if (!monitor::BERMeasurementModel::parseChannel(channel)) {
        m_note->setText(QString::fromStdString(
            core::fillIn(m_strings.text(core::strings::kBerBadChannel), {channel})));
        return;
    }
    // When start returns false, the note shows the not-commissioning text.
    if (!m_model.start(channel))
        m_note->setText(
            QString::fromStdString(m_strings.text(core::strings::kBerNotCommissioning)));
}

void CBERMeasurementDlg::reject() {
    // Leaving the unit measuring on a channel nobody watches would keep its receiver busy.
    m_model.close();
    // Escape, Close and the model's closeDialog all arrive here, so each path calls model.close
    // before the dialog hides.
    QDialog::reject();
}

void CBERMeasurementDlg::changed() {
    m_startStop->setText(QString::fromStdString(m_model.buttonText()));
    m_bits->setText(QString::fromStdString(m_model.bitsText()));
    m_errors->setText(QString::fromStdString(m_model.errorsText()));
    m_ber->setText(QString::fromStdString(m_model.berText()));
}

void CBERMeasurementDlg::closeDialog() {
    // The model's request goes through reject, so model.close runs on this path too.
    reject();
}

}  // namespace orvento::gui
