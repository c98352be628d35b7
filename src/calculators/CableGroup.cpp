/*
 * Builds a cable editor group: a type combo listing the known cable types plus a trailing Custom
 * entry, a velocity factor box and a length box. Choosing a listed type copies its factor into the
 * box and makes the box read-only; Custom makes it editable again. Every value change, including
 * those made by setCable(), reaches the single callback set with onChanged(). delayNs() passes the
 * length and factor to cableDelayNs().
 */
#include "calculators/CableGroup.h"

#include <cmath>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

#include "calculators/DelayModels.h"

namespace orvento::calculators {

namespace {

constexpr double kMaxCableMetres = 6'000.0;  // also what the GSM block keeps in 0.1 m
constexpr double kDefaultVelocityFactor = 0.85;

// Custom is added after all the listed types, so its index equals their count: 9 with the nine
// types listed.
int customIndex() {
    return static_cast<int>(cableTypes().size());
}

}  // namespace

CableGroup::CableGroup(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cableType"));
    // Each entry shows the type's name and its factor with two decimals.
    for (const CableType& cable : cableTypes())
        m_type->addItem(QStringLiteral("%1 — VF %2")
                            .arg(QString::fromUtf8(cable.name.data(),
                                                   static_cast<qsizetype>(cable.name.size())))
                            .arg(cable.velocityFactor, 0, 'f', 2));
    m_type->addItem(tr("Custom"));

    m_velocity = new QDoubleSpinBox(this);
    m_velocity->setObjectName(QStringLiteral("velocityFactor"));
    m_velocity->setDecimals(3);
    // This range keeps the box within what cableDelayNs() accepts: above 0 and at most 1.
    m_velocity->setRange(0.01, 1.0);
    m_velocity->setSingleStep(0.01);

    m_length = new QDoubleSpinBox(this);
    m_length->setObjectName(QStringLiteral("cableLength"));
    m_length->setDecimals(1);
    m_length->setRange(0.0, kMaxCableMetres);
    m_length->setSuffix(tr(" m"));

    auto* form = new QFormLayout(this);
    form->addRow(tr("Cable type:"), m_type);
    form->addRow(tr("Velocity factor:"), m_velocity);
    form->addRow(tr("Length:"), m_length);

    connect(m_type, &QComboBox::currentIndexChanged, this,
            [this](int index) { typeChosen(index); });
    connect(m_velocity, &QDoubleSpinBox::valueChanged, this, [this] { changed(); });
    connect(m_length, &QDoubleSpinBox::valueChanged, this, [this] { changed(); });
    // m_changed is still empty here, so this setup calls no callback. Because 0.85 matches a
    // listed type, the group starts on that type with its factor read-only.
    setCable(0.0, kDefaultVelocityFactor);
}

void CableGroup::setCable(double lengthMetres, double velocityFactor) {
    int index = customIndex();
    const auto types = cableTypes();
    for (std::size_t i = 0; i < types.size(); ++i)
        if (std::abs(types[i].velocityFactor - velocityFactor) < 5e-4) {
            index = static_cast<int>(i);
            break;
        }
    m_type->setCurrentIndex(index);
    // QComboBox emits currentIndexChanged only when the index changes, so this explicit call
    // applies the read-only state and the factor even when the index was already current.
    typeChosen(index);
    // For Custom the given factor is set here, since typeChosen() sets none.
    if (index == customIndex()) m_velocity->setValue(velocityFactor);
    m_length->setValue(lengthMetres);
}

void CableGroup::typeChosen(int index) {
    const auto types = cableTypes();
    // An index of -1, as when the combo has no selection, is treated like Custom.
    const bool custom = index < 0 || static_cast<std::size_t>(index) >= types.size();
    m_velocity->setReadOnly(!custom);
    if (!custom) m_velocity->setValue(types[static_cast<std::size_t>(index)].velocityFactor);
    changed();
}

double CableGroup::lengthMetres() const {
    return m_length->value();
}

double CableGroup::velocityFactor() const {
    return m_velocity->value();
}

std::optional<double> CableGroup::delayNs() const {
    return cableDelayNs(lengthMetres(), velocityFactor());
}

void CableGroup::changed() const {
    // With no callback set, changes are simply dropped.
    if (m_changed) m_changed();
}

}  // namespace orvento::calculators
