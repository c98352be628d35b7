/*
 * Runs a BER measurement through the unit link. start sends the start request and arms the poll
 * timer, each timer tick sends a poll, and each answer reaching onMessage is checked and turned
 * into counts, a BER text and the lowest and highest BER so far. The model is a receiver of the
 * link only while it measures; stop and the failure paths remove it again. Every request goes out
 * through send, which refuses outside commissioning mode, so start, stop and a channel change can
 * each fail there. Each state change ends in changed(), which tells the view if one is set.
 */
#include "monitor/BERMeasurementModel.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "core/WindowMessages.h"
#include "link/UnitProtocol.h"

namespace orvento::monitor {

namespace {

// Answer layout: type, object, operation, slot, flags, two bytes the unit keeps, then the
// received bits and the received error bits (u16 each).
constexpr std::int32_t kFlagsOffset = 4;
// Offsets 5 and 6 hold the two kept bytes, so the bit count starts at 7 and the error count at 9.
constexpr std::int32_t kBitsOffset = 7;
constexpr std::int32_t kErrorsOffset = 9;

}  // namespace

BERMeasurementModel::BERMeasurementModel(core::MessageLoop& loop, ViewLink& link,
                                         const core::StringTable& strings,
                                         const std::vector<std::uint16_t>& channels,
                                         std::uint16_t channel)
    : MessageWindow(loop), m_link(link), m_strings(strings), m_channel(channel) {
    // kNoChannel marks an empty GSM row, so it never becomes a combo entry.
    for (std::uint16_t c : channels)
        if (c != kNoChannel) m_channels.push_back(c);
}

BERMeasurementModel::~BERMeasurementModel() {
    // Leaving the unit measuring on a channel nobody watches would keep its receiver busy.
    if (m_measuring) stop();
    // When stop fails above, the receiver is still registered and is removed here.
    if (m_registered) m_link.removeReceiver(id());
}

std::vector<std::string> BERMeasurementModel::channelTexts() const {
    std::vector<std::string> texts;
    texts.reserve(m_channels.size());
    for (std::uint16_t c : m_channels)
        texts.push_back(std::to_string(c));
    return texts;
}

std::optional<std::size_t> BERMeasurementModel::initialSelection() const {
    if (m_channel == kNoChannel) return std::nullopt;
    for (std::size_t i = 0; i < m_channels.size(); ++i)
        if (m_channels[i] == m_channel) return i;
    return std::nullopt;
}

std::optional<std::uint16_t> BERMeasurementModel::parseChannel(std::string_view text) {
    // Five digits cannot overflow the u32 in the loop. Values like 99999 still pass the loop and
    // are refused by the range check below.
    if (text.empty() || text.size() > 5) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // 0 and 65535 (kNoChannel) are refused, so 65534 is the largest channel.
    if (value == 0 || value >= kNoChannel) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<double> BERMeasurementModel::bitErrorRate(std::int64_t bits, std::int64_t errors) {
    if (bits <= 0 || errors < 0 || errors > bits) return std::nullopt;
    const double ratio = static_cast<double>(errors) / static_cast<double>(bits);
    // Example: 1000 bits with 100 errors give a ratio of 0.1, and sqrt(0.15) is about 0.387, so
    // the result is (0.5 - 0.387) * 100, about 11.3. No errors give 0, and a ratio of 0.25 gives
    // 50.
    return (0.5 - std::sqrt(std::fabs(0.25 - ratio))) * 100.0;
}

bool BERMeasurementModel::pressStartStop(std::string_view channelText) {
    return m_measuring ? stop() : start(channelText);
}

bool BERMeasurementModel::start(std::string_view channelText) {
    if (m_measuring) return false;
    const auto channel = parseChannel(channelText);
    if (!channel) return false;
    m_channel = *channel;
    if (!m_registered) {
        m_link.addReceiver(id());
        m_registered = true;
    }
    // A refused start undoes the registration just made, so an idle model does not stay a
    // receiver.
    if (!send(link::kBerStart)) {
        m_link.removeReceiver(id());
        m_registered = false;
        return false;
    }
    m_measuring = true;
    m_bitsTotal = 0;
    m_errorsTotal = 0;
    // The extremes belong to this measurement: a channel picked while idle must not inherit the
    // previous channel's results.
    resetResults();
    // m_timerRunning holds setTimer's result, so a timer that failed to start leaves it false.
    if (!m_timerRunning) m_timerRunning = setTimer(kPollTimerId, kPollInterval);
    changed();
    return true;
}

bool BERMeasurementModel::stop() {
    if (!m_measuring) return false;
    // The timer stops even when the stop request cannot go out. A failed stop therefore leaves the
    // model measuring but no longer polling.
    killTimer(kPollTimerId);
    m_timerRunning = false;
    if (!send(link::kBerStop)) {
        // Not in commissioning mode: the unit was not told, so the dialog still shows it measuring.
        changed();
        return false;
    }
    m_measuring = false;
    m_link.removeReceiver(id());
    m_registered = false;
    changed();
    return true;
}

void BERMeasurementModel::changeChannel(std::string_view channelText) {
    const auto channel = parseChannel(channelText);
    if (!channel) return;
    m_channel = *channel;
    if (!m_measuring) return;
    killTimer(kPollTimerId);
    m_timerRunning = false;
    // The shown counts, BER text and extremes are cleared before the restart, so nothing from the
    // old channel stays on view.
    m_shownBits = 0;
    m_shownErrors = 0;
    m_berText.clear();
    m_bitsTotal = 0;
    m_errorsTotal = 0;
    resetResults();
    // This result is ignored. If commissioning has ended, the start just after fails in the same
    // way, and that failure ends the measurement.
    send(link::kBerStop);
    if (!send(link::kBerStart)) {
        m_measuring = false;
        m_link.removeReceiver(id());
        m_registered = false;
        changed();
        return;
    }
    // Unlike start, the timer is armed without checking m_timerRunning, because it was killed
    // above.
    m_timerRunning = setTimer(kPollTimerId, kPollInterval);
    changed();
}

void BERMeasurementModel::close() {
    if (m_measuring) stop();
}

void BERMeasurementModel::receiverLeftMeasurement() {
    // The timer stops first, so no poll goes out meanwhile. The dialog is closed even when close's
    // stop request could not go out.
    killTimer(kPollTimerId);
    m_timerRunning = false;
    close();
    if (m_view) m_view->closeDialog();
}

std::string BERMeasurementModel::buttonText() const {
    return m_strings.text(m_measuring ? core::strings::kBerStopButton
                                      : core::strings::kBerStartButton);
}

core::LResult BERMeasurementModel::onMessage(core::Message& msg) {
    if (msg.id == core::WM_TIMER && msg.wParam == kPollTimerId) {
        // A tick is answered with a poll only while measuring.
        if (m_measuring) send(link::kBerPoll);
        return 0;
    }
    if (msg.id == core::WM_LMU_RECEIVED && msg.wParam == 1) {
        // Only a WM_LMU_RECEIVED with wParam 1 whose payload holds an LmuMessage reaches onAnswer.
        if (const auto* answer = msg.payload.get<core::LmuMessage>()) onAnswer(*answer);
    }
    return 0;
}

bool BERMeasurementModel::send(std::uint8_t subcommand) {
    if (!m_link.commissioning()) return false;
    auto request = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*request, link::UnitOp::BerMeasurement);
    request->appendU8(m_slot);
    request->appendU8(subcommand);
    // Only the start adds the channel and m_parameter, as u16 each. On channel 62 it carries slot
    // 00, E0, then 62 and 0.
    if (subcommand == link::kBerStart) {
        request->appendU16(m_channel);
        request->appendU16(m_parameter);
    }
    // True once the request is handed to the link; whether the unit answers shows only in
    // onAnswer.
    m_link.send(std::move(request));
    return true;
}

void BERMeasurementModel::onAnswer(const core::LmuMessage& answer) {
    std::uint8_t type = 0;
    std::uint8_t object = 0;
    std::uint8_t operation = 0;
    std::uint8_t flags = 0;
    std::uint16_t bits = 0;
    std::uint16_t errors = 0;
    if (!answer.readU8(0, type) || !answer.readU8(1, object) || !answer.readU8(2, operation))
        return;
    // Answers to other requests on the same link are ignored by type, object and operation.
    if (type != link::kMonitoringMessage || object != link::kBerObject ||
        operation != link::answerOperation(link::UnitOp::BerMeasurement))
        return;
    if (!answer.readU8(kFlagsOffset, flags) || !answer.readU16(kBitsOffset, bits) ||
        !answer.readU16(kErrorsOffset, errors))
        return;
    // All three bits of 0x0E must be set, and an answer arriving after a stop is dropped too.
    if ((flags & kCountsValid) != kCountsValid || !m_measuring) return;

    // In cumulative mode the counts add up across polls. The per-poll branch clears the totals, so
    // a later switch to cumulative starts from zero.
    if (m_cumulative) {
        m_bitsTotal += bits;
        m_errorsTotal += errors;
        m_shownBits = m_bitsTotal;
        m_shownErrors = m_errorsTotal;
    } else {
        m_bitsTotal = 0;
        m_errorsTotal = 0;
        m_shownBits = bits;
        m_shownErrors = errors;
    }
    const auto rate = bitErrorRate(m_shownBits, m_shownErrors);
    // With no bits, or more errors than bits, the BER text is cleared, but the extremes stay as
    // they were.
    if (!rate) {
        m_berText.clear();
        changed();
        return;
    }
    char text[32];
    // "%3.1f" gives one decimal, so a rate of 11.27 shows as "11.3".
    std::snprintf(text, sizeof text, "%3.1f", *rate);
    m_berText = text;
    const auto value = static_cast<float>(*rate);
    // kNoBer is the empty mark, so the first result sets both extremes, and m_hasResult becomes
    // true with it.
    if (m_berMin == kNoBer || m_berMin > value) {
        m_berMin = value;
        m_hasResult = true;
    }
    if (m_berMax == kNoBer || m_berMax < value) {
        m_berMax = value;
        m_hasResult = true;
    }
    changed();
}

void BERMeasurementModel::resetResults() {
    m_berMin = kNoBer;
    m_berMax = kNoBer;
    m_hasResult = false;
}

void BERMeasurementModel::changed() {
    if (m_view) m_view->changed();
}

}  // namespace orvento::monitor
