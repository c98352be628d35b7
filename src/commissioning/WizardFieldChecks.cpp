/*
 * Focus-loss checks for single fields. Each one is a thin wrapper that picks a range, a message
 * and a control id, then hands the text to checkBound, checkLimited or checkCi from the page code.
 * The limits match the ones the page's store function uses, so a field that passes here also
 * passes that part of the store.
 */
#include "commissioning/WizardFieldChecks.h"

#include <array>

namespace orvento::commissioning {

CheckResult checkCiField(std::span<const std::string, kNeighbourRows> cis, int row, int controlId,
                         const core::StringTable& strings) {
    // A row outside 1..15 gives no failure at all, and this test also keeps the index used below
    // inside the array.
    if (row < 1 || row > static_cast<int>(kNeighbourRows)) return std::nullopt;
    // -1 never equals a CI that passed the range check: it stands for a row with no number.
    std::array<std::int32_t, kNeighbourRows> typed{};
    for (std::size_t i = 0; i < kNeighbourRows; ++i)
        typed[i] = wholeNumber(cis[i]).value_or(-1);
    // Unlike the store functions, which compare each CI only with the rows above it, this compares
    // against every other row, above and below; checkCi skips the row's own entry.
    return checkCi(typed, row, cis[static_cast<std::size_t>(row - 1)], controlId, strings);
}

CheckResult checkRtdChannelsField(std::string_view text, const core::StringTable& strings) {
    return checkLimited(text, 0, static_cast<std::int32_t>(kNeighbourRows),
                        core::strings::kChannelCountRange, control::kRtdChannels, strings);
}

CheckResult checkRtdDelayField(int row, std::string_view text, const core::StringTable& strings) {
    return checkLimited(text, -32768, 32767, core::strings::kRtdDelayRange, control::kRtdDelay,
                        strings, row);
}

CheckResult checkGpsBounds(const GpsEntry& entry, const core::StringTable& strings) {
    if (auto bad = checkBound(entry.gsmAltitude, 0, 65535, control::kGsmAltitude, strings))
        return bad;
    return checkBound(entry.selfSurveyTime, 1, 65535, control::kSelfSurveyTime, strings);
}

CheckResult checkBtsBounds(const BtsEntry& entry, const core::StringTable& strings) {
    return checkBound(entry.altitude, 0, 65535, control::kBtsAltitude, strings);
}

CheckResult checkRfBounds(const RfEntry& entry, const core::StringTable& strings) {
    if (auto bad = checkBound(entry.frameClockDelay, 0, 2000, control::kFrameClockDelay, strings))
        return bad;
    return checkBound(entry.extFrameClockDelay, 0, 2000, control::kExtFrameClockDelay, strings);
}

CheckResult checkSystemBounds(const SystemEntry& entry, const core::StringTable& strings) {
    return checkBound(entry.timeSlotOffset, 0, 7, control::kTimeSlotOffset, strings);
}

}  // namespace orvento::commissioning
