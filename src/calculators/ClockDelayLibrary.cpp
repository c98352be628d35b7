// The clock and GPS delay calculator library's entry points.

#include "calculators/CableDelayDlg.h"
#include "commissioning/DelayCalculator.h"

// Exported with C linkage under this name; returns 1 with param.delay updated when the frame clock
// result is accepted, else 0.
extern "C" __attribute__((visibility("default"))) int FClkDelayCalculator(
    orvento::commissioning::CalcFCLKParam& param) {
    return orvento::calculators::runCableCalculator(
        orvento::calculators::CableDelayKind::FrameClock, param.delay);
}

// Works the same way for the GPS antenna delay, through param.delay.
extern "C" __attribute__((visibility("default"))) int ShowPellonCalculator(
    orvento::commissioning::CalcGPSParam& param) {
    return orvento::calculators::runCableCalculator(
        orvento::calculators::CableDelayKind::GpsAntenna, param.delay);
}
