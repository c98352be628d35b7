/*
 * Builds the installation status request and maps the unit's five state bytes onto InstallState
 * rows, which the view shows as coloured, translated cells. take accepts only answers of the two
 * known lengths and converts each byte with that row's own rule in stateOf. For the longer answer
 * it also stores the self-survey's done and total counts, which stateCell appends to the Survey
 * text. Labels and state words come from the string table passed to the constructor; the model
 * holds it by reference, so the table must outlive the model.
 */
#include "monitor/InstallStatusModel.h"

#include "link/UnitProtocol.h"
#include "monitor/MonitorStrings.h"

namespace orvento::monitor {

namespace {

constexpr std::int32_t kStatesOffset = 3;
constexpr std::int32_t kSurveyDoneOffset = 9;
constexpr std::int32_t kSurveyTotalOffset = 13;

// Indexed by row, so the order must match the state bytes in the answer.
constexpr std::uint32_t kLabels[InstallStatusModel::kRows] = {
    strings::kSelfTestsLabel, strings::kGpsFixLabel, strings::kClockOutputLabel,
    strings::kRfLevelsLabel, strings::kQ1TransmissionLabel};

// Unknown, OK, Not OK, or undefined: the rows of the RF levels and the Q1 transmission.
InstallState threeWay(std::uint8_t value) {
    switch (value) {
        case 0:
            return InstallState::Unknown;
        case 1:
            return InstallState::Ok;
        case 2:
            return InstallState::NotOk;
        default:
            return InstallState::Undefined;
    }
}

}  // namespace

std::unique_ptr<core::LmuMessage> installStatusRequest() {
    auto message = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*message, link::UnitOp::InstallationStatus);
    return message;
}

InstallStatusModel::InstallStatusModel(MonitorContext context, const core::StringTable& strings)
    : MonitorModel(std::move(context), kPollInterval), m_strings(strings) {
    // A value-initialised array would hold 0, which is NotOk. After this call every row shows "?"
    // until an answer arrives.
    clear();
}

InstallState InstallStatusModel::stateOf(int row, std::uint8_t value) {
    switch (row) {
        case 0:
            // The self-test byte reads opposite to threeWay: 0 is OK, 1 is not OK, and anything
            // else is undefined.
            return value == 0   ? InstallState::Ok
                   : value == 1 ? InstallState::NotOk
                                : InstallState::Undefined;
        case 1:
            // The GPS fix row adds survey (3) and locked (4) to the three common values.
            if (value == 3) return InstallState::Survey;
            if (value == 4) return InstallState::Locked;
            return threeWay(value);
        case 2:
            // Only bit 0 counts, so 3 is On and 2 is Off.
            return (value & 0x01) != 0 ? InstallState::On : InstallState::Off;
        default:
            return threeWay(value);
    }
}

void InstallStatusModel::clear() {
    m_states.fill(InstallState::Undefined);
}

std::unique_ptr<core::LmuMessage> InstallStatusModel::request() const {
    return installStatusRequest();
}

bool InstallStatusModel::take(const core::LmuMessage& answer) {
    if (!hasHead(answer, link::kParameterMessage, link::kInstallationObject,
                 link::answerOperation(link::UnitOp::InstallationStatus)))
        return false;
    // Lengths must match exactly: a 9- or 16-byte answer is dropped and every row keeps its state.
    if (answer.length() != kShortLength && answer.length() != kSurveyLength) return false;
    for (int row = 0; row < kRows; ++row)
        m_states[static_cast<std::size_t>(row)] = stateOf(row, answer.data()[kStatesOffset + row]);
    if (answer.length() == kSurveyLength) {
        // Both 32-bit reads end within the 17 bytes; the second covers bytes 13 to 16.
        answer.readU32(kSurveyDoneOffset, m_surveyDone);
        answer.readU32(kSurveyTotalOffset, m_surveyTotal);
        m_hasSurveyProgress = true;
    }
    return true;
}

std::string InstallStatusModel::label(int row) const {
    return text(m_strings, kLabels[row]);
}

Cell InstallStatusModel::stateCell(int row) const {
    switch (m_states.at(static_cast<std::size_t>(row))) {
        case InstallState::NotOk:
            return {text(m_strings, strings::kNotOk), CellColour::Bad};
        case InstallState::Ok:
            return {text(m_strings, strings::kOk), CellColour::Good};
        case InstallState::Unknown:
            return {text(m_strings, strings::kUnknown)};
        case InstallState::Off:
            return {text(m_strings, strings::kOff), CellColour::Bad};
        case InstallState::On:
            return {text(m_strings, strings::kOn), CellColour::Good};
        case InstallState::Survey: {
            std::string survey = text(m_strings, strings::kSurvey);
            if (m_hasSurveyProgress)
                survey +=
                    " (" + std::to_string(m_surveyDone) + "/" + std::to_string(m_surveyTotal) + ")";
            return {survey, CellColour::Good};
        }
        case InstallState::Locked:
            return {text(m_strings, strings::kLocked), CellColour::Good};
        case InstallState::Undefined:
            break;
    }
    // Undefined, and any value outside the listed enumerators, gives an uncoloured "?".
    return {"?"};
}

}  // namespace orvento::monitor
