/*
 * Holds the Select Band dialog's five control states as flags, decodes a band number into them and
 * encodes them back in band(). Each setter ignores a change that its control's enabled() state
 * forbids, and it restores the interlocks: UseDefault switches the other controls off, the band
 * boxes depend on EuropeanBands, and with European chosen at least one band box stays ticked.
 */
#include "monitor/SelectBandModel.h"

namespace orvento::monitor {

SelectBandModel::SelectBandModel(int band) {
    if (band < 1 || band > 4) return;
    m_useDefault = false;
    if (band == 4) {
        m_american = true;
        return;
    }
    m_european = true;
    // Band 3 ticks both boxes, 1 only 900 and 2 only 1800.
    m_900 = (band & 1) != 0;
    m_1800 = (band & 2) != 0;
}

bool SelectBandModel::checked(Control control) const {
    switch (control) {
        case EuropeanBands:
            return m_european;
        case AmericanBands:
            return m_american;
        case Band900:
            return m_900;
        case Band1800:
            return m_1800;
        case UseDefault:
            return m_useDefault;
    }
    return false;
}

bool SelectBandModel::enabled(Control control) const {
    switch (control) {
        case UseDefault:
            return true;
        case EuropeanBands:
        case AmericanBands:
            return !m_useDefault;
        case Band900:
        case Band1800:
            return !m_useDefault && m_european;
    }
    return false;
}

void SelectBandModel::setUseDefault(bool use) {
    m_useDefault = use;
    if (use) return;
    // A radio choice must show: without one the boxes would stay disabled yet decide the band.
    if (!m_european && !m_american) m_european = true;
    // Turning the default off after opening with band 0 thus gives European with 900 ticked, which
    // band() reports as 1.
    if (m_european) keepOneBand();
}

void SelectBandModel::selectEuropean() {
    if (m_useDefault) return;
    m_european = true;
    m_american = false;
    keepOneBand();
}

void SelectBandModel::selectAmerican() {
    if (m_useDefault) return;
    m_american = true;
    m_european = false;
}

void SelectBandModel::set900(bool on) {
    if (!enabled(Band900)) return;
    m_900 = on;
    if (!m_900 && !m_1800) m_1800 = true;
}

void SelectBandModel::set1800(bool on) {
    if (!enabled(Band1800)) return;
    m_1800 = on;
    if (!m_900 && !m_1800) m_900 = true;
}

int SelectBandModel::band() const {
    if (m_useDefault) return 0;
    if (m_american) return 4;
    // The box flags keep their values under American and default, so switching back to European
    // restores the earlier boxes.
    return (m_900 ? 1 : 0) + (m_1800 ? 2 : 0);
}

void SelectBandModel::keepOneBand() {
    if (!m_900 && !m_1800) m_900 = true;
}

}  // namespace orvento::monitor
