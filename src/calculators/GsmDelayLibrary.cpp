// The GSM delay calculator library's entry point.

#include "calculators/GsmDelayDlg.h"

extern "C" __attribute__((visibility("default"))) int ShowCalculator(
    orvento::commissioning::CalcParam& param) {
    return orvento::calculators::runGsmCalculator(param);
}
