/*
 * Builds and runs the modal GSM delay calculator. The constructor lays out the target antenna,
 * whose latitude and longitude are fixed from the parameter block and whose altitude can be
 * edited, the LMU antenna's three spin boxes and a cable group, and then fills them from the
 * block. Every edit calls update, which asks delayNs for the radio delay plus the cable delay,
 * shows the delay or the reason there is none, and enables OK only when a delay exists.
 * runGsmCalculator shows the window, and on acceptance store writes the result and the entered
 * values back into the block for the next call.
 */
#include "calculators/GsmDelayDlg.h"

#include <cmath>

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

// Altitudes are bounded by the spin boxes and shown with no decimals, so they move in whole
// metres.
constexpr double kMinAltitude = -500.0;  // m
constexpr double kMaxAltitude = 9000.0;  // m
// The block keeps cable length in decimetres and the velocity factor in thousandths: 125 means
// 12.5 m, and 660 means 0.66.
constexpr double kDecimetresPerMetre = 10.0;
constexpr double kPerMille = 1000.0;

// Decimals are set before the range because changing the decimals can re-round the minimum,
// maximum and value. The object name is what the header lists as the child's name.
QDoubleSpinBox* spin(QWidget* parent, const char* name, double min, double max, int decimals,
                     const QString& suffix) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(decimals);
    box->setRange(min, max);
    box->setSuffix(suffix);
    return box;
}

// Seven decimals match the LMU spin boxes. A NaN or infinite target coordinate still gets a label
// ("?") instead of a number.
QString degrees(double value) {
    return std::isfinite(value) ? QString::number(value, 'f', 7) + QStringLiteral("°")
                                : QStringLiteral("?");
}

}  // namespace

GsmDelayDlg::GsmDelayDlg(const commissioning::CalcParam& param, QWidget* parent)
    : QDialog(parent), m_targetLatitude(param.latitude), m_targetLongitude(param.longitude) {
    // A block whose referenceBts is 1 is titled as the reference BTS; any other value is titled as
    // neighbour N followed by param.neighbour.
    setWindowTitle(param.referenceBts == 1 ? tr("GSM Antenna Delay: Reference BTS")
                                           : tr("RTD Delay: Neighbour N%1").arg(param.neighbour));

    auto* target = new QGroupBox(tr("Target antenna"), this);
    m_targetAltitude = spin(target, "targetAltitude", kMinAltitude, kMaxAltitude, 0, tr(" m"));
    auto* targetForm = new QFormLayout(target);
    targetForm->addRow(tr("Latitude:"), new QLabel(degrees(m_targetLatitude), target));
    targetForm->addRow(tr("Longitude:"), new QLabel(degrees(m_targetLongitude), target));
    targetForm->addRow(tr("Altitude:"), m_targetAltitude);

    auto* lmu = new QGroupBox(tr("LMU GSM antenna"), this);
    m_lmuLatitude = spin(lmu, "lmuLatitude", -90.0, 90.0, 7, QStringLiteral("°"));
    m_lmuLongitude = spin(lmu, "lmuLongitude", -180.0, 180.0, 7, QStringLiteral("°"));
    m_lmuAltitude = spin(lmu, "lmuAltitude", kMinAltitude, kMaxAltitude, 0, tr(" m"));
    auto* lmuForm = new QFormLayout(lmu);
    lmuForm->addRow(tr("Latitude:"), m_lmuLatitude);
    lmuForm->addRow(tr("Longitude:"), m_lmuLongitude);
    lmuForm->addRow(tr("Altitude:"), m_lmuAltitude);

    m_cable = new CableGroup(tr("LMU antenna cable"), this);

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("result"));
    m_result->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &GsmDelayDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GsmDelayDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(target);
    layout->addWidget(lmu);
    layout->addWidget(m_cable);
    layout->addWidget(m_result);
    layout->addWidget(buttons);

    // What was entered last time; a first call puts the LMU antenna at the target, which the
    // installer then moves to where it is.
    const bool lmuKnown = param.lmuLatitude != 0.0 || param.lmuLongitude != 0.0;
    const Geodetic lmuAt{param.lmuLatitude, param.lmuLongitude, 0};
    const Geodetic targetAt{m_targetLatitude, m_targetLongitude, 0};
    // A stored LMU position of exactly (0, 0) counts as never entered. A stored position that
    // fails validPosition falls back to the target. When neither is valid, the spin boxes keep the
    // value they were built with.
    const bool useLmu = lmuKnown && validPosition(lmuAt);
    if (useLmu || validPosition(targetAt)) {
        m_lmuLatitude->setValue(useLmu ? param.lmuLatitude : m_targetLatitude);
        m_lmuLongitude->setValue(useLmu ? param.lmuLongitude : m_targetLongitude);
    }
    // setValue clamps to the spin box ranges, so a stored altitude outside -500..9000 m shows as
    // the nearest bound.
    m_lmuAltitude->setValue(param.lmuAltitude);
    m_targetAltitude->setValue(param.targetAltitude);
    // A velocity of 0 in the block means none was stored and gives 0.85. Otherwise, for example,
    // 660 gives 0.66, and 125 decimetres gives 12.5 m.
    m_cable->setCable(param.cableDecimetres / kDecimetresPerMetre,
                      param.velocityPerMille == 0 ? 0.85 : param.velocityPerMille / kPerMille);

    // The signals are connected only after the values are set, so filling the boxes triggers no
    // updates. The single update call below shows the starting result.
    for (QDoubleSpinBox* box : {m_targetAltitude, m_lmuLatitude, m_lmuLongitude, m_lmuAltitude})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { update(); });
    m_cable->onChanged([this] { update(); });
    update();
}

// Sums the straight-line radio delay from the LMU antenna to the target and the cable delay, then
// rounds once. For example, 1000 m of path gives about 3335.64 ns and 10 m of cable at 0.66 gives
// about 50.54 ns, so the total of 3386.18 becomes 3386. Either part being empty, or a sum too
// large for 32 bits, gives no delay.
std::optional<std::int32_t> GsmDelayDlg::delayNs() const {
    const auto radio =
        radioDelayNs({m_lmuLatitude->value(), m_lmuLongitude->value(), m_lmuAltitude->value()},
                     {m_targetLatitude, m_targetLongitude, m_targetAltitude->value()});
    const auto cable = m_cable->delayNs();
    if (!radio || !cable) return std::nullopt;
    return roundedNs(*radio + *cable);
}

// The LMU spin boxes cannot leave the valid latitude and longitude ranges, so only the target's
// position is named as a cause. Any other failure is put down to the cable.
void GsmDelayDlg::update() {
    const auto delay = delayNs();
    m_ok->setEnabled(delay.has_value());
    if (delay)
        m_result->setText(tr("Delay: %1 ns").arg(*delay));
    else if (!validPosition({m_targetLatitude, m_targetLongitude, 0}))
        m_result->setText(
            tr("The target antenna has no valid position. Enter its latitude and "
               "longitude on the wizard's BTS pages, then calculate again."));
    else
        m_result->setText(tr("These values give no delay: check the cable."));
}

void GsmDelayDlg::accept() {
    // Return reaches here even while OK is disabled.
    if (!delayNs()) return;
    QDialog::accept();
}

// The result is written only when the values give a delay, but the entered values are always
// written. Altitudes are rounded to whole metres. Cable metres are turned back into decimetres, so
// 12.53 m becomes 125, and 0.66 becomes 660 thousandths.
void GsmDelayDlg::store(commissioning::CalcParam& param) const {
    if (const auto delay = delayNs()) param.result = *delay;
    param.lmuLatitude = m_lmuLatitude->value();
    param.lmuLongitude = m_lmuLongitude->value();
    param.lmuAltitude = static_cast<std::int32_t>(std::lround(m_lmuAltitude->value()));
    param.targetAltitude = static_cast<std::int32_t>(std::lround(m_targetAltitude->value()));
    param.cableDecimetres =
        static_cast<std::uint16_t>(std::lround(m_cable->lengthMetres() * kDecimetresPerMetre));
    param.velocityPerMille =
        static_cast<std::uint16_t>(std::lround(m_cable->velocityFactor() * kPerMille));
}

// qobject_cast gives null when the application object is only a QCoreApplication, so a non-GUI
// host returns 0 without building any widget. The active window becomes the dialog's parent, and
// the block is touched only after an accepted exec.
int runGsmCalculator(commissioning::CalcParam& param) {
    // A window needs the application object, on its own thread.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr || QThread::currentThread() != app->thread()) return 0;
    GsmDelayDlg dialog(param, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return 0;
    dialog.store(param);
    return 1;
}

}  // namespace orvento::calculators
