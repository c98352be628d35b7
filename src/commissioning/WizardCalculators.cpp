// The wizard's Calc buttons: the delay calculators called with the wizard's parameter blocks,
// and their accepted results put into the RF and RTD pages' values.

#include "commissioning/CommissionWiz.h"
#include "core/Text.h"

namespace orvento::commissioning {

namespace {

constexpr int kAccepted = 1;

}  // namespace

bool CCommissionWiz::calculatorReady(CalculatorLibrary library) {
    const auto tell = [this](std::string text) {
        if (m_services.prompt != nullptr) m_services.prompt->inform(text, core::PromptIcon::Error);
    };
    if (m_services.calculators == nullptr) {
        tell(m_services.strings->text(core::strings::kCalculatorsNotAvailable));
        return false;
    }
    if (const auto missing = m_services.calculators->load(library)) {
        tell(core::fillIn(m_services.strings->text(core::strings::kCalculatorNotLoaded),
                          {missing->library, missing->reason, missing->lookedIn}));
        return false;
    }
    return true;
}

bool CCommissionWiz::calcGpsAntennaDelay() {
    if (!calculatorReady(CalculatorLibrary::ClockGps)) return false;
    if (m_services.calculators->showGpsCalculator(m_calcGps) != kAccepted) return false;
    m_rf.gpsAntennaDelay = m_calcGps.delay;
    return true;
}

bool CCommissionWiz::calcGsmAntennaDelay() {
    if (!calculatorReady(CalculatorLibrary::Gsm)) return false;
    m_calcGsm.referenceBts = 1;
    m_calcGsm.longitude = m_targetLongitudes[0];
    m_calcGsm.latitude = m_targetLatitudes[0];
    const int answer = m_services.calculators->showCalculator(m_calcGsm);
    // The flag only marks this one call: a later RTD calculation is for a neighbour.
    m_calcGsm.referenceBts = 0;
    if (answer != kAccepted) return false;
    m_rf.gsmAntennaDelay = m_calcGsm.result;
    return true;
}

bool CCommissionWiz::calcClockDelay(std::int32_t& target) {
    if (!calculatorReady(CalculatorLibrary::ClockGps)) return false;
    if (m_services.calculators->fclkDelayCalculator(m_calcClock) != kAccepted) return false;
    target = m_calcClock.delay;
    return true;
}

bool CCommissionWiz::calcFrameClockDelay() {
    return calcClockDelay(m_rf.frameClockDelay);
}

bool CCommissionWiz::calcExtFrameClockDelay() {
    return calcClockDelay(m_rf.extFrameClockDelay);
}

bool CCommissionWiz::calcRtdDelay(int row) {
    // Rows are 1..15; anything else has no row to put a result into.
    if (row < 1 || row > static_cast<int>(kNeighbourRows)) return false;
    if (!calculatorReady(CalculatorLibrary::Gsm)) return false;
    const auto k = static_cast<std::size_t>(row);
    m_calcGsm.longitude = m_targetLongitudes[k];
    m_calcGsm.latitude = m_targetLatitudes[k];
    m_calcGsm.neighbour = row;
    if (m_services.calculators->showCalculator(m_calcGsm) != kAccepted) return false;
    m_rtd.rows[k - 1].delay = m_calcGsm.result;
    return true;
}

}  // namespace orvento::commissioning
