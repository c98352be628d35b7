/*
 * Builds the cable delay calculator window and its entry function. The window joins a cable group
 * with four spin boxes for the fixed delays of parts. Any change to either reruns update(), which
 * recomputes the total and enables OK only when there is one. runCableCalculator() shows the
 * window modally and copies an accepted result back into the caller's value.
 */
#include "calculators/CableDelayDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "calculators/CableGroup.h"
#include "calculators/DelayModels.h"

namespace orvento::calculators {

namespace {

// Each part box is limited to 0 to 100,000 ns.
constexpr double kMaxPartNs = 100'000.0;

}  // namespace

CableDelayDlg::CableDelayDlg(const QString& title, std::int32_t previousNs, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);

    m_cable = new CableGroup(tr("Cable"), this);

    auto* parts = new QGroupBox(tr("Fixed delays of the parts on the cable"), this);
    auto* partsForm = new QFormLayout(parts);
    // Builds one part box with one decimal, an ns suffix and its object name, and connects its
    // changes to update().
    const auto part = [&](const char* name, const QString& label) {
        auto* box = new QDoubleSpinBox(parts);
        box->setObjectName(QString::fromLatin1(name));
        box->setDecimals(1);
        box->setRange(0.0, kMaxPartNs);
        box->setSuffix(tr(" ns"));
        partsForm->addRow(label, box);
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { update(); });
        return box;
    };
    m_amplifier = part("amplifierDelay", tr("Amplifier:"));
    m_splitter = part("splitterDelay", tr("Splitter:"));
    m_arrester = part("arresterDelay", tr("Lightning arrester:"));
    m_other = part("otherDelay", tr("Other:"));

    // The previous result is fixed when the window is built and does not follow later edits.
    auto* previous = new QLabel(tr("Last result: %1 ns").arg(previousNs), this);
    previous->setObjectName(QStringLiteral("previous"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("result"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CableDelayDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CableDelayDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_cable);
    layout->addWidget(parts);
    layout->addWidget(previous);
    layout->addWidget(m_result);
    layout->addWidget(buttons);

    // The callback is set only after the group's constructor has run its own setCable(), so that
    // setup calls no update(). The explicit update() then sets OK and the result text for the
    // starting values.
    m_cable->onChanged([this] { update(); });
    update();
}

std::optional<std::int32_t> CableDelayDlg::delayNs() const {
    const auto cable = m_cable->delayNs();
    if (!cable) return std::nullopt;
    return roundedNs(*cable + m_amplifier->value() + m_splitter->value() + m_arrester->value() +
                     m_other->value());
}

void CableDelayDlg::update() {
    const auto delay = delayNs();
    m_ok->setEnabled(delay.has_value());
    m_result->setText(delay ? tr("Delay: %1 ns").arg(*delay)
                            : tr("These values give no delay: check the cable."));
}

void CableDelayDlg::accept() {
    // Return reaches here even while OK is disabled.
    if (!delayNs()) return;
    QDialog::accept();
}

int runCableCalculator(CableDelayKind kind, std::int32_t& delayNs) {
    // A window needs the application object, on its own thread.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Returns 0 without showing anything when there is no QApplication or the call is not on its
    // thread.
    if (app == nullptr || QThread::currentThread() != app->thread()) return 0;
    // The window's parent is whichever window is active, and the caller's value becomes its last
    // result.
    CableDelayDlg dialog(kind == CableDelayKind::GpsAntenna
                             ? CableDelayDlg::tr("GPS Antenna Delay")
                             : CableDelayDlg::tr("Frame Clock Delay"),
                         delayNs, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return 0;
    // The result is recomputed from the closed window's values rather than kept from update().
    const auto delay = dialog.delayNs();
    if (!delay) return 0;
    delayNs = *delay;
    return 1;
}

}  // namespace orvento::calculators
