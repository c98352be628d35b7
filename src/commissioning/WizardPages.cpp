/*
 * Turns what each wizard page's widgets hand over into stored page values, or into a CheckFailure
 * naming the field to refocus. Every store function runs its field checks in a fixed order and
 * returns at the first failure. It writes its output only after all checks pass, so a failed Next
 * or Finish leaves the earlier values as they were. The checks share the helpers below: boundValue
 * and limitedValue parse with wholeNumber and fill a failure out-parameter, wholeAltitude adds the
 * feet-to-metres step through storedLength, and checkCi adds the duplicate-CI rule for the
 * fifteen-row tables.
 */
#include "commissioning/WizardPages.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/Text.h"

namespace orvento::commissioning {

namespace {

// Page order for each form; pagesOf returns a span over these static arrays, so the span stays
// valid for the whole program.
constexpr std::array kFullForm = {
    WizardPage::Welcome,      WizardPage::Gps,      WizardPage::Bts, WizardPage::BtsNeighbours,
    WizardPage::GsmBand,      WizardPage::RfDelays, WizardPage::Rtd, WizardPage::System,
    WizardPage::ClockWarning, WizardPage::Q1,
};
constexpr std::array kShortForm = {WizardPage::Welcome, WizardPage::Gps, WizardPage::RfDelays,
                                   WizardPage::Q1};

constexpr double kNudge = 1e-10;

std::string number(std::int64_t v) {
    return std::to_string(v);
}

CheckFailure failure(int controlId, std::string message, int row = 0) {
    return {.control = controlId, .row = row, .message = std::move(message)};
}

// A field bound to a range: 61712 for text that is no whole number, 61714 with the limits for a
// number outside them.
std::optional<std::int32_t> boundValue(std::string_view text, std::int32_t min, std::int32_t max,
                                       int controlId, const core::StringTable& strings,
                                       CheckResult& result, int row = 0) {
    const std::optional<std::int32_t> value = wholeNumber(text);
    // result is set only on failure, and the value is returned on success, so callers test the
    // returned optional and pass result on unchanged; a text that is no number and one out of
    // range get different messages.
    if (!value) {
        result = failure(controlId, strings.text(core::strings::kEnterWholeNumber), row);
        return std::nullopt;
    }
    if (*value < min || *value > max) {
        result = failure(
            controlId,
            core::fillIn(strings.text(core::strings::kEnterInteger), {number(min), number(max)}),
            row);
        return std::nullopt;
    }
    return value;
}

// A field whose text must be a whole number within min..max, with its own message (given the two
// limits) for anything else.
std::optional<std::int32_t> limitedValue(std::string_view text, std::int32_t min, std::int32_t max,
                                         std::uint32_t messageId, int controlId,
                                         const core::StringTable& strings, CheckResult& result,
                                         int row = 0) {
    const std::optional<std::int32_t> value = wholeNumber(text);
    // Unparsable text and an out-of-range number share one message, so unlike boundValue the user
    // sees the limits either way.
    if (!value || *value < min || *value > max) {
        result = failure(controlId,
                         core::fillIn(strings.text(messageId), {number(min), number(max)}), row);
        return std::nullopt;
    }
    return value;
}

// A whole altitude in metres, typed in metres or feet, checked against 0..65535 as typed.
std::optional<std::int32_t> wholeAltitude(std::string_view text, bool imperial, int controlId,
                                          const core::StringTable& strings, CheckResult& result,
                                          int row = 0) {
    // The range is checked on the number as typed, before any conversion: in imperial mode 65535
    // ft passes and is stored as 65535 * 0.3048 = 19975.068, truncated to 19975 m.
    const auto typed = boundValue(text, 0, 65535, controlId, strings, result, row);
    if (!typed) return std::nullopt;
    return storedLength(*typed, imperial, 1);
}

}  // namespace

std::span<const WizardPage> pagesOf(WizardForm form) {
    if (form == WizardForm::Full) return kFullForm;
    return kShortForm;
}

int GpsPageValues::modeCode() const {
    // useAsSurveyed wins over startSelfSurvey; storeGps clears useAsSurveyed whenever
    // startSelfSurvey is set, so values it stored never carry both.
    if (useAsSurveyed) return 6;
    if (startSelfSurvey) return 2;
    return 0;
}

std::optional<std::int32_t> wholeNumber(std::string_view text) {
    text = core::trimmed(text);
    // std::from_chars accepts a leading minus but no plus, so a plus is removed here by hand; a
    // lone plus becomes empty and fails below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond int32 makes from_chars report an error, and trailing characters such as the a
    // of 12a leave end short of the text's end; both give empty.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> decimalNumber(std::string_view text) {
    text = core::trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // Only plain decimal notation: digits with at most one point, at least one digit.
    std::size_t digits = 0;
    std::size_t points = 0;
    // The scan accepts digits, points, and a minus only in the first place, so exponents, inner
    // signs and letters are refused before parsing; a minus or a point alone has no digit and
    // fails.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else if (!(c == '-' && i == 0))
            return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> storedLength(double typed, bool imperial, double perMetre) {
    // Example: 10 ft with perMetre 100 is 3.048 m, or 304.8 units, nudged and truncated to 304 cm;
    // -1.5 m with perMetre 1 becomes -1.5000000001 and truncates to -1.
    const double metres = imperial ? typed * kMetresPerFoot : typed;
    const double units = metres * perMetre;
    const double whole = std::trunc(units + std::copysign(kNudge, units));
    // Written as a negated in-range test so that a NaN, which fails every comparison, is refused
    // as well as any value outside int32.
    if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
          whole <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(whole);
}

double shownAltitude(double metres, bool imperial) {
    return imperial ? metres / kMetresPerFoot : metres;
}

std::string neighbourListText(const std::array<std::uint16_t, kSystemChannels>& channels) {
    std::string text;
    // All sixteen channels are written, zeros included, so parseNeighbourList reads the text back
    // to the same array.
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (i != 0) text += ',';
        text += std::to_string(channels[i]);
    }
    return text;
}

std::optional<std::array<std::uint16_t, kSystemChannels>> parseNeighbourList(
    std::string_view text) {
    std::array<std::uint16_t, kSystemChannels> channels{};
    std::size_t count = 0;
    std::size_t at = 0;
    // An empty text skips the loop and yields sixteen zeros; otherwise each pass reads one run of
    // digits and expects either the end or a comma followed by more text. Example: 3,7 gives 3, 7
    // and fourteen zeros, while 3, and 3,,7 are refused.
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end == at || end - at > 5) return std::nullopt;  // an empty entry, or no number
        unsigned value = 0;
        // Runs longer than five digits were refused above, so the unsigned value read here cannot
        // overflow and needs only the 65535 test.
        std::from_chars(text.data() + at, text.data() + end, value);
        // The count test refuses a seventeenth number before it would be written past the array.
        if (value > 65535 || count == kSystemChannels) return std::nullopt;
        channels[count++] = static_cast<std::uint16_t>(value);
        if (end == text.size()) break;
        if (text[end] != ',' || end + 1 == text.size()) return std::nullopt;
        at = end + 1;
    }
    return channels;
}

CheckResult checkBound(std::string_view text, std::int32_t min, std::int32_t max, int controlId,
                       const core::StringTable& strings, int row) {
    CheckResult result;
    boundValue(text, min, max, controlId, strings, result, row);
    return result;
}

CheckResult checkLimited(std::string_view text, std::int32_t min, std::int32_t max,
                         std::uint32_t messageId, int controlId, const core::StringTable& strings,
                         int row) {
    CheckResult result;
    limitedValue(text, min, max, messageId, controlId, strings, result, row);
    return result;
}

CheckResult checkCi(std::span<const std::int32_t, kNeighbourRows> cis, int row,
                    std::string_view text, int controlId, const core::StringTable& strings) {
    CheckResult result;
    const auto ci =
        limitedValue(text, 0, 65535, core::strings::kCiRange, controlId, strings, result, row);
    // A CI outside 0..65535, or text that is no number, returns limitedValue's failure.
    if (!ci) return result;
    // Zero is exempt from the duplicate rule, so any number of rows may hold it.
    if (*ci == 0) return std::nullopt;
    // The row's own slot is skipped by comparing other + 1 with the one-based row; slots holding
    // -1 never match a CI that passed the range test.
    for (std::size_t other = 0; other < cis.size(); ++other)
        if (static_cast<int>(other) + 1 != row && cis[other] == *ci)
            return failure(controlId, strings.text(core::strings::kCiDuplicate), row);
    return std::nullopt;
}

CheckResult storeGps(const GpsEntry& entry, bool imperial, GpsPageValues& values,
                     const core::StringTable& strings) {
    CheckResult result;
    // Fields are checked in this order: GSM antenna altitude, self-survey time, then GPS altitude.
    // The first failing one in that order gets the focus.
    const auto gsmAltitude =
        wholeAltitude(entry.gsmAltitude, imperial, control::kGsmAltitude, strings, result);
    if (!gsmAltitude) return result;
    const auto surveyTime =
        boundValue(entry.selfSurveyTime, 1, 65535, control::kSelfSurveyTime, strings, result);
    if (!surveyTime) return result;
    std::optional<std::int32_t> altitude = 0;
    // A self survey finds the position itself: the page holds zeros then.
    if (!entry.startSelfSurvey) {
        const std::optional<double> typed = decimalNumber(entry.altitude);
        // The GPS altitude is a decimal kept in centimetres: 12.5 m typed becomes 1250; a value
        // whose centimetres do not fit int32 fails with the decimal message.
        altitude = typed ? storedLength(*typed, imperial, 100) : std::nullopt;
        if (!altitude)
            return failure(control::kGpsAltitude, strings.text(core::strings::kEnterDecimal));
    }
    values.latitude = entry.startSelfSurvey ? 0 : entry.latitude;
    values.longitude = entry.startSelfSurvey ? 0 : entry.longitude;
    values.altitude = *altitude;
    values.gsmLatitude = entry.gsmLatitude;
    values.gsmLongitude = entry.gsmLongitude;
    values.gsmAltitude = *gsmAltitude;
    values.selfSurveyTime = *surveyTime;
    values.startSelfSurvey = entry.startSelfSurvey;
    values.useAsSurveyed = entry.useAsSurveyed && !entry.startSelfSurvey;
    values.time = entry.time;
    return std::nullopt;
}

CheckResult storeBts(const BtsEntry& entry, bool imperial, BtsPageValues& values,
                     const core::StringTable& strings) {
    CheckResult result;
    const auto altitude =
        wholeAltitude(entry.altitude, imperial, control::kBtsAltitude, strings, result);
    if (!altitude) return result;
    values.latitude = entry.latitude;
    values.longitude = entry.longitude;
    values.altitude = *altitude;
    values.height = entry.height;
    return std::nullopt;
}

CheckResult storeNeighbours(std::span<const NeighbourEntry, kNeighbourRows> entries, bool imperial,
                            std::array<NeighbourRow, kNeighbourRows>& rows,
                            const core::StringTable& strings) {
    CheckResult result;
    // Rows are read into a local array and copied out only after all fifteen pass, so a failure in
    // a late row leaves rows untouched; within a row the altitude is checked before the CI.
    std::array<NeighbourRow, kNeighbourRows> read{};
    // Each CI is compared with the rows above it, so that the second of two equal ones is named.
    std::array<std::int32_t, kNeighbourRows> cis{};
    cis.fill(-1);
    for (std::size_t i = 0; i < kNeighbourRows; ++i) {
        const int row = static_cast<int>(i) + 1;
        const auto altitude = wholeAltitude(entries[i].altitude, imperial,
                                            control::kNeighbourAltitude, strings, result, row);
        if (!altitude) return result;
        if (auto bad = checkCi(cis, row, entries[i].ci, control::kNeighbourCi, strings)) return bad;
        // checkCi has just accepted this text, which it only does when wholeNumber parses it, so
        // the optional holds a value.
        cis[i] = *wholeNumber(entries[i].ci);
        read[i] = {entries[i].latitude, entries[i].longitude, *altitude, cis[i]};
    }
    rows = read;
    return std::nullopt;
}

CheckResult storeRf(const RfEntry& entry, RfPageValues& values, const core::StringTable& strings) {
    CheckResult result;
    // The two frame clock delays are bound to their range whichever way the page is left.
    const auto frameClock =
        boundValue(entry.frameClockDelay, 0, 2000, control::kFrameClockDelay, strings, result);
    if (!frameClock) return result;
    const auto extFrameClock = boundValue(entry.extFrameClockDelay, 0, 2000,
                                          control::kExtFrameClockDelay, strings, result);
    if (!extFrameClock) return result;
    // The frame clock delays came first and use boundValue's two messages; the antenna delays use
    // limitedValue with one message each.
    const auto gps = limitedValue(entry.gpsAntennaDelay, 0, 65535, core::strings::kEnterInteger,
                                  control::kGpsAntennaDelay, strings, result);
    if (!gps) return result;
    const auto gsm =
        limitedValue(entry.gsmAntennaDelay, -65535, 65535, core::strings::kGsmDelayRange,
                     control::kGsmAntennaDelay, strings, result);
    if (!gsm) return result;
    values = {*gps, *gsm, *frameClock, *extFrameClock};
    return std::nullopt;
}

CheckResult storeRtd(const RtdEntry& entry, RtdPageValues& values,
                     const core::StringTable& strings) {
    CheckResult result;
    const auto channels = limitedValue(entry.channels, 0, 15, core::strings::kChannelCountRange,
                                       control::kRtdChannels, strings, result);
    if (!channels) return result;
    // Each CI is compared with the rows above it, so that the second of two equal ones is named.
    std::array<std::int32_t, kNeighbourRows> cis{};
    cis.fill(-1);
    RtdPageValues read;
    read.channels = *channels;
    // All fifteen rows are checked even when channels is smaller, so an unused row with a bad CI
    // or delay still keeps the page.
    for (std::size_t i = 0; i < kNeighbourRows; ++i) {
        const int row = static_cast<int>(i) + 1;
        if (auto bad = checkCi(cis, row, entry.ci[i], control::kRtdCi, strings)) return bad;
        cis[i] = *wholeNumber(entry.ci[i]);
        const auto delay =
            limitedValue(entry.delay[i], -32768, 32767, core::strings::kRtdDelayRange,
                         control::kRtdDelay, strings, result, row);
        if (!delay) return result;
        read.rows[i] = {cis[i], *delay};
    }
    values = read;
    return std::nullopt;
}

CheckResult storeSystem(const SystemEntry& entry, SystemPageValues& values,
                        const core::StringTable& strings) {
    CheckResult result;
    const auto timeSlot =
        boundValue(entry.timeSlotOffset, 0, 7, control::kTimeSlotOffset, strings, result);
    if (!timeSlot) return result;
    // With clock output off, the typed offset is ignored and 255 is stored.
    std::int32_t frameOffset = kNoFrameNumberOffset;
    if (entry.clockOutput) {
        const auto typed = wholeNumber(entry.frameNumberOffset);
        if (!typed)
            return failure(control::kFrameNumberOffset,
                           strings.text(core::strings::kEnterWholeNumber));
        // A negative offset gets the general integer message with 0 and 51; an offset above 51
        // gets its own message.
        if (*typed < 0)
            return failure(control::kFrameNumberOffset,
                           core::fillIn(strings.text(core::strings::kEnterInteger), {"0", "51"}));
        if (*typed > 51)
            return failure(control::kFrameNumberOffset,
                           strings.text(core::strings::kFrameOffsetHigh));
        frameOffset = *typed;
    }
    const auto channels = parseNeighbourList(entry.neighbourList);
    // The message is filled with the channel count, 16.
    if (!channels)
        return failure(control::kNeighbourList,
                       core::fillIn(strings.text(core::strings::kNeighbourListInvalid),
                                    {number(kSystemChannels)}));
    values.btsTypeIndex = entry.btsTypeIndex;
    values.alarms = entry.alarms;
    values.clockOutput = entry.clockOutput;
    values.frameNumberOffset = frameOffset;
    values.timeSlotOffset = *timeSlot;
    values.channels = *channels;
    return std::nullopt;
}

CheckResult storeQ1(std::string_view address, int speedIndex, Q1PageValues& values,
                    const core::StringTable& strings) {
    CheckResult result;
    // The address must be 0..4095; speedIndex is stored as given without a check.
    const auto value = limitedValue(address, 0, 4095, core::strings::kEnterInteger,
                                    control::kQ1Address, strings, result);
    if (!value) return result;
    values.address = *value;
    values.speedIndex = speedIndex;
    return std::nullopt;
}

}  // namespace orvento::commissioning
