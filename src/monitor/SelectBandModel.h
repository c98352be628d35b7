#pragma once

namespace orvento::monitor {

// The Select Band dialog's controls and their interlocks. Bands: 0 the unit's default, 1 900 MHz,
// 2 1800 MHz, 3 900 and 1800 MHz, 4 850/1900 MHz.
class SelectBandModel {
public:
    // Control ids of the dialog.
    enum Control {
        EuropeanBands = 1029,  // radio "900/1800 MHz"
        AmericanBands = 1030,  // radio "850/1900 MHz"
        Band900 = 1089,        // check box, only with EuropeanBands
        Band1800 = 1090,       // check box, only with EuropeanBands
        UseDefault = 1093,     // check box "Use Default Band Selection"
    };

    // Opens with a band; a value outside 0..4 opens as the unit's default.
    explicit SelectBandModel(int band);

    bool checked(Control control) const;
    bool enabled(Control control) const;

    void setUseDefault(bool use);
    void selectEuropean();
    void selectAmerican();
    // Clearing one band box while the other is clear ticks the other: one band stays chosen.
    void set900(bool on);
    void set1800(bool on);

    // The band the OK button gives.
    int band() const;

private:
    void keepOneBand();

    bool m_useDefault = true;
    bool m_european = false;
    bool m_american = false;
    bool m_900 = false;
    bool m_1800 = false;
};

}  // namespace orvento::monitor
