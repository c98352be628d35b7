#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QLibrary>
#include <QStringList>

#include "commissioning/DelayCalculator.h"

namespace orvento::gui {

// The delay calculators of the two calculator libraries, loaded when first needed: looked for in
// the given folders (by default the program's own folder), then on the system's library path. The
// entry points are resolved once; a library that could not be loaded is tried again on the next
// call, so that one installed meanwhile is found.
class DelayCalculatorLoader final : public commissioning::DelayCalculators {
public:
    explicit DelayCalculatorLoader(QStringList folders = {});
    ~DelayCalculatorLoader() override;

    // The file name of a library.
    static QString fileName(commissioning::CalculatorLibrary library);

    std::optional<commissioning::CalculatorUnavailable> load(
        commissioning::CalculatorLibrary library) override;
    int showCalculator(commissioning::CalcParam& param) override;
    int fclkDelayCalculator(commissioning::CalcFCLKParam& param) override;
    int showGpsCalculator(commissioning::CalcGPSParam& param) override;

private:
    using GsmEntry = int (*)(commissioning::CalcParam&);
    using ClockEntry = int (*)(commissioning::CalcFCLKParam&);
    using GpsEntry = int (*)(commissioning::CalcGPSParam&);

    struct Loaded {
        std::unique_ptr<QLibrary> library;
        GsmEntry gsm = nullptr;
        ClockEntry clock = nullptr;
        GpsEntry gps = nullptr;
    };

    // The library loaded with its entry points, or why not.
    std::optional<commissioning::CalculatorUnavailable> open(
        commissioning::CalculatorLibrary library, Loaded& loaded) const;

    QStringList m_folders;
    std::array<Loaded, 2> m_loaded{};
};

}  // namespace orvento::gui
