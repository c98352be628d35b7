/*
 * Polls the unit for its constellation statistics and turns the answer into the view's cells.
 * request() builds the poll and take() reads each answer. take() stores the quality, the thirteen
 * durations and the total, and sets m_valid only after the total. clear() resets everything, so
 * every cell shows "?".
 */
#include "monitor/ConstellationStatisticsModel.h"

#include "link/UnitProtocol.h"
#include "monitor/MonitorStrings.h"

namespace orvento::monitor {

namespace {

constexpr std::int32_t kStatusOffset = 3;
constexpr std::int32_t kQualityOffset = 4;
constexpr std::int32_t kDurationsOffset = 5;
// The total follows the thirteen 4-byte durations: 5 + 13 × 4 = 57.
constexpr std::int32_t kTotalOffset = 57;

}  // namespace

std::unique_ptr<core::LmuMessage> constellationStatisticsRequest() {
    auto message = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*message, link::UnitOp::ConstellationStatistics);
    message->appendU16(0);
    return message;
}

ConstellationStatisticsModel::ConstellationStatisticsModel(MonitorContext context,
                                                           const core::StringTable& strings)
    : MonitorModel(std::move(context), kPollInterval), m_strings(strings) {}

void ConstellationStatisticsModel::clear() {
    m_durations = {};
    m_total = 0;
    m_quality = static_cast<int>(ConstellationQuality::None);
    m_valid = false;
}

std::unique_ptr<core::LmuMessage> ConstellationStatisticsModel::request() const {
    return constellationStatisticsRequest();
}

bool ConstellationStatisticsModel::take(const core::LmuMessage& answer) {
    if (!hasHead(answer, link::kMonitoringMessage, link::kConstellationStatisticsObject,
                 link::answerOperation(link::UnitOp::ConstellationStatistics)))
        return false;
    AnswerReader in(answer);
    std::uint8_t status = 0;
    std::uint8_t quality = 0;
    if (!in.u8(kStatusOffset, status) || status != 0) return false;
    if (!in.u8(kQualityOffset, quality)) return false;
    // Stored before the durations are read, so it keeps its new value even when the answer ends
    // early.
    m_quality = quality;
    for (int n = 0; n < kRows; ++n)
        if (!in.u32(kDurationsOffset + 4 * n, m_durations[static_cast<std::size_t>(n)]))
            return false;
    if (!in.u32(kTotalOffset, m_total)) return false;
    m_valid = true;
    return true;
}

Cell ConstellationStatisticsModel::durationCell(int row) const {
    if (!m_valid) return {"?"};
    const std::uint32_t duration = m_durations.at(static_cast<std::size_t>(row));
    // Initializing shows "--" in place of the seconds, yet the colour below still follows the
    // duration.
    Cell cell{m_quality == static_cast<int>(ConstellationQuality::Initializing)
                  ? "--"
                  : std::to_string(duration)};
    // Colour by row when any time was spent there: row 0 (no satellite) bad, rows 1 to 3
    // intermediate, 4 to 12 good; so 30 s with 2 satellites is intermediate, and 0 s in any row
    // gets no colour.
    if (duration != 0)
        cell.colour = row == 0   ? CellColour::Bad
                      : row <= 3 ? CellColour::Intermediate
                                 : CellColour::Good;
    return cell;
}

std::string ConstellationStatisticsModel::totalText() const {
    return m_valid ? std::to_string(m_total) + " sec" : "?";
}

Cell ConstellationStatisticsModel::qualityCell() const {
    if (!m_valid) return {"?"};
    // A quality byte outside the enum's values, such as 7, reaches the final "?".
    switch (static_cast<ConstellationQuality>(m_quality)) {
        case ConstellationQuality::Good:
            return {text(m_strings, strings::kQualityGood), CellColour::Good};
        case ConstellationQuality::Sufficient:
            return {text(m_strings, strings::kQualitySufficient), CellColour::Intermediate};
        case ConstellationQuality::Bad:
            return {text(m_strings, strings::kQualityBad), CellColour::Bad};
        case ConstellationQuality::Initializing:
            // Initializing keeps the default background.
            return {text(m_strings, strings::kQualityInitializing)};
        case ConstellationQuality::None:
            break;
    }
    return {"?"};
}

}  // namespace orvento::monitor
