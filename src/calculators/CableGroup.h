#pragma once

#include <functional>
#include <optional>

#include <QGroupBox>

class QComboBox;
class QDoubleSpinBox;

namespace orvento::calculators {

// A cable: its type (one of the common coaxial cables, or "Custom"), velocity factor and length.
// Choosing a type sets its velocity factor; the factor can be typed only for "Custom".
// Child object names: cableType, velocityFactor, cableLength.
class CableGroup : public QGroupBox {
public:
    explicit CableGroup(const QString& title, QWidget* parent = nullptr);

    // Shows a cable: the type whose velocity factor it is, else Custom.
    void setCable(double lengthMetres, double velocityFactor);
    double lengthMetres() const;
    double velocityFactor() const;
    // The cable's delay, ns; empty when the values give none.
    std::optional<double> delayNs() const;

    // Called whenever a value changes.
    void onChanged(std::function<void()> changed) { m_changed = std::move(changed); }

private:
    void typeChosen(int index);
    void changed() const;

    QComboBox* m_type = nullptr;
    QDoubleSpinBox* m_velocity = nullptr;
    QDoubleSpinBox* m_length = nullptr;
    std::function<void()> m_changed;
};

}  // namespace orvento::calculators
