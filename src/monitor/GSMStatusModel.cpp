/*
 * Keeps the sixteen rows of what the unit's GSM receiver reports and drives the exchanges that
 * fill them. startSearch either sends a search start carrying the neighbour list or first asks the
 * unit for its mode. onMessage routes each answer through onAnswer to the mode, search-result or
 * measurement-report handler, and routes failures to onFailure. While the progress timer runs,
 * onTick polls for results and, while a BER dialog measures, copies its bounds into the matching
 * row. Every change reaches the view through changed(), and the BER dialog model is held only as a
 * raw pointer whose window id is checked before each use.
 */
#include "monitor/GSMStatusModel.h"

#include <algorithm>

#include "core/Text.h"
#include "core/WindowMessages.h"
#include "link/UnitProtocol.h"

namespace orvento::monitor {

namespace {

// Answer layouts. Every answer: type, object, operation, status.
constexpr std::int32_t kStatusOffset = 3;
constexpr std::int32_t kModeOffset = 4;
// Search result: flags, two bytes the unit keeps, then six bytes per cell: BSIC word, BCCH, RSSI.
constexpr std::int32_t kFlagsOffset = 4;
constexpr std::int32_t kFirstCellOffset = 7;
constexpr std::int32_t kCellSize = 6;
constexpr std::uint8_t kFlagMeasuring = 0x02;
constexpr std::uint8_t kBsicUndecoded = 254;  // low byte of a cell's BSIC word
// Measurement report: where the neighbour entries start (this byte plus 5), whether the reference
// drift is valid, the reference drift (s16) and the number of neighbour entries.
constexpr std::int32_t kEntriesStartOffset = 6;
constexpr std::int32_t kReferenceValidOffset = 15;
constexpr std::int32_t kReferenceDriftOffset = 23;
constexpr std::int32_t kEntryCountOffset = 31;
// Within an entry: its length, BSIC, BCCH and drift (s16).
constexpr std::int32_t kEntryLength = 1;
constexpr std::int32_t kEntryBsic = 3;
constexpr std::int32_t kEntryBcch = 4;
constexpr std::int32_t kEntryDrift = 20;

constexpr std::uint8_t kSearchStatusFinished = 0;
constexpr std::uint8_t kSearchStatusRunning = 2;
constexpr std::uint8_t kReportRequestData = 0x01;

// Rounds the value to float precision and widens it back, so 1.49896229 is stored as the nearest
// float value.
double singlePrecision(double value) {
    return static_cast<double>(static_cast<float>(value));
}

// The first drift after a reset sets both ends of the range; drifts 1.2, then 0.9, then 1.5 give
// min 0.9 and max 1.5. Callers pass only rows whose drift has just been set.
void updateDriftExtremes(GSMRow& row) {
    if (row.driftMin == kNoValue || row.driftMax == kNoValue) {
        row.driftMin = row.drift;
        row.driftMax = row.drift;
    } else if (row.drift < row.driftMin) {
        row.driftMin = row.drift;
    } else if (row.drift > row.driftMax) {
        row.driftMax = row.drift;
    }
}

}  // namespace

GSMStatusModel::GSMStatusModel(core::MessageLoop& loop, ViewLink& link,
                               const core::StringTable& strings)
    : MessageWindow(loop), m_link(link), m_strings(strings) {}

// Unregisters only while start() has registered and stop() has not since, so a removal only
// follows an addition.
GSMStatusModel::~GSMStatusModel() {
    if (m_registered) m_link.removeReceiver(id());
}

// Registration happens once however often start runs; a search starts only when the window is
// visible.
void GSMStatusModel::start(bool visible) {
    if (!m_registered) {
        m_link.addReceiver(id());
        m_registered = true;
    }
    if (visible) refresh();
}

// Returns to the state before start: unregistered, timer off, rows and extremes cleared, no
// measurement, no pending question, phase None. The neighbour list, band, pending-list flag and
// RSSI history are kept.
void GSMStatusModel::stop() {
    if (m_registered) {
        m_link.removeReceiver(id());
        m_registered = false;
    }
    stopProgress();
    for (GSMRow& row : m_rows)
        row.resetExtremes();
    clearAll();
    m_measuring = false;
    m_questionPending = false;
    m_phase = Phase::None;
    changed();
}

void GSMStatusModel::refresh() {
    m_berActive = false;
    startSearch();
}

// Ignored while the progress timer runs, so a running search or measurement is not restarted.
void GSMStatusModel::searchCommand() {
    if (!m_timerRunning) refresh();
}

void GSMStatusModel::reset() {
    clearAll();
    changed();
}

// Only stops the timer; rows and the link registration stay, so answers still update the table.
void GSMStatusModel::hide() {
    stopProgress();
    changed();
}

// Only the first answer to a pending question counts; a repeated call or one without a question
// does nothing, and declining leaves the unit measuring.
void GSMStatusModel::answerLeaveMeasurementMode(bool stopMeasurements) {
    if (!m_questionPending) return;
    m_questionPending = false;
    if (!stopMeasurements) return;
    send(link::UnitOp::UnitMode, {link::kModeEnterCommissioning});
    // The unit answers with its new mode, and that answer starts the search with the list.
    m_sendNeighbourList = true;
}

// Caps the channels at kMaxNeighbours and trims the BSICs to the channel count; fewer BSICs are
// allowed and leave the last channels without one.
void GSMStatusModel::setNeighbourList(NeighbourList list) {
    if (list.channels.size() > kMaxNeighbours) list.channels.resize(kMaxNeighbours);
    if (list.bsics.size() > list.channels.size()) list.bsics.resize(list.channels.size());
    m_neighbours = std::move(list);
    changed();
}

// Pairs are read two at a time; an odd count leaves the last channel without a BSIC, so {17, 42,
// 23} gives channels 17 and 23 with BSICs 42.
void GSMStatusModel::setWorkOrderNeighbours(std::span<const std::uint16_t> pairs) {
    NeighbourList list;
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        list.channels.push_back(pairs[i]);
        if (i + 1 < pairs.size()) list.bsics.push_back(pairs[i + 1]);
    }
    setNeighbourList(std::move(list));
}

// A non-empty row is marked when its channel is listed and, at the first position k of that
// channel, no BSIC is listed or it equals the row's. With channels {17, 23} and BSICs {42}, a row
// on 23 is marked whatever its BSIC.
bool GSMStatusModel::isMarked(int index) const {
    if (index < 0 || index >= kGsmRows) return false;
    const GSMRow& r = m_rows[static_cast<std::size_t>(index)];
    if (r.empty()) return false;
    const auto& channels = m_neighbours.channels;
    const auto at = std::find(channels.begin(), channels.end(), r.bcch);
    if (at == channels.end()) return false;
    const auto k = static_cast<std::size_t>(at - channels.begin());
    return k >= m_neighbours.bsics.size() || m_neighbours.bsics[k] == r.bsic;
}

std::string GSMStatusModel::cellText(int index, Column column) const {
    return monitor::cellText(row(index), index, column);
}

Colour GSMStatusModel::textColour(int index, Column column) const {
    return monitor::textColour(row(index), column);
}

Colour GSMStatusModel::background(Column column) const {
    return monitor::background(column);
}

std::optional<Bar> GSMStatusModel::bar(int index, Column column) const {
    return monitor::bar(row(index), column);
}

// Without the timer the ready text stands alone; otherwise the phase's text gets one dot per tick,
// three dots on tick 3. Phases None and Scanning both use the scanning text.
std::string GSMStatusModel::statusText() const {
    if (!m_timerRunning) return m_strings.text(core::strings::kGsmReady);
    std::uint32_t id = core::strings::kGsmScanning;
    switch (m_phase) {
        case Phase::Measuring:
            id = core::strings::kGsmMeasuring;
            break;
        case Phase::MeasuringBer:
            id = core::strings::kGsmMeasuringBer;
            break;
        case Phase::Ready:
            return m_strings.text(core::strings::kGsmReady);
        default:
            break;
    }
    return m_strings.text(id) + std::string(static_cast<std::size_t>(m_ticks), '.');
}

// An unknown channel gives an empty span; the span points into the map's vector, so it holds only
// until the next search result or search start changes the history.
std::span<const std::int16_t> GSMStatusModel::rssiHistory(std::uint16_t bcch) const {
    const auto it = m_history.find(bcch);
    if (it == m_history.end()) return {};
    return it->second;
}

// The selected channel is kept for openBerMeasurement even when the item ends up disabled. While
// measuring, a row with a channel names that channel, a click outside the rows keeps the menu's
// text, and an empty row leaves the item disabled.
GSMStatusModel::BerMenuItem GSMStatusModel::contextMenu(std::optional<int> index) {
    const bool hit = index && *index >= 0 && *index < kGsmRows;
    m_selectedChannel = hit ? row(*index).bcch : kEmptyValue;
    BerMenuItem item;
    if (!m_measuring) return item;
    if (hit && m_selectedChannel != kEmptyValue) {
        item.enabled = true;
        item.text = core::fillIn(m_strings.text(core::strings::kBerForChannel),
                                 {std::to_string(m_selectedChannel)});
    } else if (!hit) {
        item.enabled = true;
    }
    return item;
}

// The dialog gets every row's channel, empty ones included, and returns null when no row has one.
// The caller owns the result; this model keeps only its pointer and window id for ber(). Starting
// the timer lets onTick watch the dialog.
std::unique_ptr<BERMeasurementModel> GSMStatusModel::openBerMeasurement() {
    std::vector<std::uint16_t> channels;
    for (const GSMRow& r : m_rows)
        channels.push_back(r.bcch);
    if (std::all_of(channels.begin(), channels.end(),
                    [](std::uint16_t c) { return c == kEmptyValue; }))
        return nullptr;
    auto ber = std::make_unique<BERMeasurementModel>(loop(), m_link, m_strings, channels,
                                                     m_selectedChannel);
    m_ber = ber.get();
    m_berWindow = ber->id();
    m_phase = Phase::MeasuringBer;
    if (!m_timerRunning) startProgress();
    changed();
    return ber;
}

// Ignored when no dialog is open. If the dialog measured, the run is over: status Ready and timer
// stopped; otherwise cell measuring resumes.
void GSMStatusModel::berClosed() {
    if (m_berWindow == core::kNoWindow) return;
    if (m_berActive) {
        m_phase = Phase::Ready;
        stopProgress();
    } else {
        m_phase = Phase::Measuring;
    }
    m_selectedChannel = kEmptyValue;
    m_ber = nullptr;
    m_berWindow = core::kNoWindow;
    changed();
}

BERMeasurementModel* GSMStatusModel::ber() const {
    // The dialog's model may be gone without berClosed(); its window id tells.
    return m_ber != nullptr && loop().isWindow(m_berWindow) ? m_ber : nullptr;
}

// Timer messages count only for the progress timer while it runs. wParam 0 marks a failed exchange
// whose identifier is in lParam; a received message without an LmuMessage payload is ignored.
core::LResult GSMStatusModel::onMessage(core::Message& msg) {
    if (msg.id == core::WM_TIMER) {
        if (msg.wParam == kProgressTimerId && m_timerRunning) onTick();
        return 0;
    }
    if (msg.id != core::WM_LMU_RECEIVED) return 0;
    if (msg.wParam == 0) {
        onFailure(msg.lParam);
    } else if (const auto* answer = msg.payload.get<core::LmuMessage>()) {
        onAnswer(*answer);
    }
    return 0;
}

// Starts from empty rows, extremes and history. Outside commissioning nothing is sent and the
// table stays empty. With the list pending the search start is sent at once; otherwise the mode is
// queried and its answer goes to onReceiverMode.
void GSMStatusModel::startSearch() {
    for (GSMRow& r : m_rows)
        r.resetExtremes();
    clearAll();
    m_history.clear();
    m_berActive = false;
    m_phase = Phase::Scanning;
    if (!m_link.commissioning()) {
        m_measuring = false;
        changed();
        return;
    }
    if (m_sendNeighbourList) {
        sendSearchStartWithList();
        m_sendNeighbourList = false;
        m_measuring = false;
    } else {
        send(link::UnitOp::UnitMode, {link::kModeQuery});
    }
    changed();
}

// A short read of any of the four header bytes drops the answer. Reports and mode answers are used
// only with status 0, while search results pass their status on.
void GSMStatusModel::onAnswer(const core::LmuMessage& answer) {
    std::uint8_t type = 0;
    std::uint8_t object = 0;
    std::uint8_t operation = 0;
    std::uint8_t status = 0;
    if (!answer.readU8(0, type) || !answer.readU8(1, object) || !answer.readU8(2, operation) ||
        !answer.readU8(kStatusOffset, status))
        return;
    if (type != link::kMonitoringMessage || object != link::kGsmReceiverObject) return;
    if (operation == link::answerOperation(link::UnitOp::ChannelSearch)) {
        onSearchResult(answer, status);
    } else if (operation == link::answerOperation(link::UnitOp::MeasurementReport)) {
        if (status == 0) onMeasurementReport(answer);
    } else if (operation == link::answerOperation(link::UnitOp::UnitMode)) {
        std::uint8_t mode = 0;
        if (status == 0 && answer.readU8(kModeOffset, mode)) onReceiverMode(mode & link::kModeMask);
    }
}

// While a BER measurement is active, a mode answer only tells the dialog when the unit has left
// cell measurement. Otherwise, with no list pending, a quiet mode starts a search with the list
// and any other mode asks the user once.
void GSMStatusModel::onReceiverMode(std::uint8_t mode) {
    BERMeasurementModel* dialog = ber();
    if (dialog != nullptr && m_berActive) {
        if (mode != link::kModeMeasuringCells) {
            m_measuring = false;
            dialog->receiverLeftMeasurement();
        }
        return;
    }
    if (!m_sendNeighbourList) {
        if (link::isQuietMode(mode)) {
            m_sendNeighbourList = true;
            startSearch();
        } else if (!m_questionPending && m_view != nullptr) {
            // Without a window nobody can agree, and the unit keeps measuring.
            m_questionPending = true;
            m_view->askLeaveMeasurementMode();
        }
    } else if (mode == link::kModeCommissioning || mode == link::kModeChannelSearch) {
        startSearch();
    }
}

// Only status 0 (finished, stops the timer) and 2 (running, starts it if off) are used. Rows are
// refilled from scratch, so cells missing from this answer show empty.
void GSMStatusModel::onSearchResult(const core::LmuMessage& answer, std::uint8_t status) {
    std::uint8_t flags = 0;
    if (status != kSearchStatusFinished && status != kSearchStatusRunning) return;
    if (!answer.readU8(kFlagsOffset, flags)) return;
    if (status == kSearchStatusFinished)
        stopProgress();
    else if (!m_timerRunning)
        startProgress();

    for (GSMRow& r : m_rows)
        r.clear();
    // Cell i starts at 7 + 6·i: cell 2 has its BSIC word at 19, BCCH at 21 and RSSI at 23. The
    // first empty word or short read ends the list.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const auto at = kFirstCellOffset + kCellSize * static_cast<std::int32_t>(i);
        std::uint16_t word = 0;
        std::uint16_t bcch = 0;
        std::uint16_t rssi = 0;
        if (!answer.readU16(at, word) || word == kEmptyValue) break;
        if (!answer.readU16(at + 2, bcch) || !answer.readU16(at + 4, rssi)) break;
        GSMRow& r = m_rows[i];
        // With flags set only the low byte is the BSIC, and the measuring bit picks the phase;
        // with no flags the whole word is the BSIC and the row loses its drift.
        if (flags != 0) {
            const auto low = static_cast<std::uint8_t>(word & 0xFF);
            r.bsic = low == kBsicUndecoded ? kBsicNotDecoded : low;
            m_measuring = (flags & kFlagMeasuring) != 0;
            m_phase = m_measuring ? Phase::Measuring : Phase::Scanning;
        } else {
            r.bsic = word;
            r.drift = kNoValue;
            m_phase = Phase::Measuring;
        }
        r.bcch = bcch;
        // The word is taken as signed: 0xFF9C is -100 dBm, and 0xFF7E (-130) is raised to -120.
        r.rssi = std::max(static_cast<std::int16_t>(rssi), kRssiFloor);
        if (m_measuring) {
            if (r.rssiMin == kNoRssiExtreme || r.rssiMax == kNoRssiExtreme) {
                r.rssiMin = r.rssi;
                r.rssiMax = r.rssi;
            } else {
                r.rssiMin = std::min<std::int32_t>(r.rssiMin, r.rssi);
                r.rssiMax = std::max<std::int32_t>(r.rssiMax, r.rssi);
            }
        }
        // History is kept per channel, not per row, and holds the newest kHistoryLength samples.
        auto& history = m_history[bcch];
        history.push_back(r.rssi);
        if (history.size() > kHistoryLength) history.erase(history.begin());
    }
    // A finished search keeps the cells it found on show; they are its result.
    if (!m_measuring || !m_timerRunning) changed();
}

// A short header leaves everything untouched; otherwise every row's drift and BER are cleared
// first, so rows missing from this report show none.
void GSMStatusModel::onMeasurementReport(const core::LmuMessage& answer) {
    std::uint8_t count = 0;
    std::uint8_t referenceValid = 0;
    std::uint8_t entriesStart = 0;
    if (!answer.readU8(kEntryCountOffset, count) ||
        !answer.readU8(kReferenceValidOffset, referenceValid) ||
        !answer.readU8(kEntriesStartOffset, entriesStart))
        return;
    for (GSMRow& r : m_rows)
        r.clearMeasurements();

    // The raw reference stays 0 unless it is flagged valid. Raw 100 gives row 0 a drift of 100 ×
    // 0.0149896229 ≈ 1.5 m/s.
    m_referenceDriftRaw = 0;
    if (referenceValid == 1) {
        std::uint16_t raw = 0;
        answer.readU16(kReferenceDriftOffset, raw);
        m_referenceDriftRaw = static_cast<std::int16_t>(raw);
        GSMRow& reference = m_rows[0];
        reference.drift = singlePrecision(m_referenceDriftRaw * kDriftPerUnit);
        updateDriftExtremes(reference);
    }

    // Each entry is compared with the rows in order; a row it does not match goes without a
    // drift, and the entry waits for the next row.
    std::int32_t entry = entriesStart + 5;
    int matched = 0;
    // Row 0 is the reference, so matching starts at row 1. A neighbour's raw drift adds to the
    // reference's: reference 100 plus entry 0xFFCE (-50) gives 50 × 0.0149896229 ≈ 0.75 m/s.
    for (std::size_t i = 1; i < m_rows.size(); ++i) {
        GSMRow& r = m_rows[i];
        std::uint8_t bsic = 0;
        std::uint16_t bcch = 0;
        std::uint16_t drift = 0;
        const bool present = matched < count && answer.readU8(entry + kEntryBsic, bsic) &&
                             answer.readU16(entry + kEntryBcch, bcch) &&
                             answer.readU16(entry + kEntryDrift, drift);
        if (!present || r.bsic != bsic || r.bcch != bcch) {
            r.drift = kNoValue;
            continue;
        }
        r.drift = singlePrecision((m_referenceDriftRaw + static_cast<std::int16_t>(drift)) *
                                  kDriftPerUnit);
        updateDriftExtremes(r);
        ++matched;
        // The entry's length byte leads to the next entry and is read only while entries remain.
        if (matched < count) {
            std::uint8_t length = 0;
            answer.readU8(entry + kEntryLength, length);
            entry += length;
        }
    }
    changed();
}

// Runs each kProgressInterval; m_ticks goes 1..4 and wraps to 0 at kPollTicks.
void GSMStatusModel::onTick() {
    ++m_ticks;
    BERMeasurementModel* dialog = ber();
    // While the dialog measures, its BER bounds go to the first row on its channel, and the mode
    // is queried on every tick except the first after a wrap.
    if (dialog != nullptr && dialog->measuring()) {
        m_phase = Phase::MeasuringBer;
        m_berActive = true;
        if (dialog->hasResult()) {
            for (GSMRow& r : m_rows) {
                if (r.bcch != dialog->channel()) continue;
                r.berLow = static_cast<double>(dialog->berMin());
                r.berHigh = static_cast<double>(dialog->berMax());
                break;
            }
        }
        if (m_ticks > 1) send(link::UnitOp::UnitMode, {link::kModeQuery});
    } else if (m_ticks >= kPollTicks && !m_berActive) {
        m_ticks = 0;
        if (m_phase == Phase::MeasuringBer) m_phase = Phase::Measuring;
        if (!m_link.commissioning()) {
            clearAll();
            m_measuring = false;
        } else {
            send(link::UnitOp::ChannelSearch, {0x00, link::kSearchPoll});
            if (m_measuring) send(link::UnitOp::MeasurementReport, {kReportRequestData});
        }
    }
    // The BER branch does not wrap the count, so it is wrapped here for both branches.
    if (m_ticks >= kPollTicks) m_ticks = 0;
    changed();
}

void GSMStatusModel::onFailure(core::LParam identifier) {
    if (m_berActive) return;
    // The handler tells every receiver of every failed exchange; only this model's own requests
    // say anything about the receiver.
    const auto value = static_cast<std::uint32_t>(identifier);
    // Type sits in bits 16–23 of the identifier and object in bits 8–15.
    if (((value >> 16) & 0xFF) != link::kMonitoringMessage ||
        ((value >> 8) & 0xFF) != link::kGsmReceiverObject)
        return;
    clearAll();
    m_measuring = false;
    changed();
}

// A request is the protocol head for the GSM receiver object followed by the given bytes in order;
// the link takes the message.
void GSMStatusModel::send(link::UnitOp op, std::initializer_list<std::uint8_t> data) {
    auto request = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*request, op, link::kGsmReceiverObject);
    for (std::uint8_t byte : data)
        request->appendU8(byte);
    m_link.send(std::move(request));
}

// Search start with the list: a zero byte, the channel count as one byte, then each channel as a
// 16-bit value.
void GSMStatusModel::sendSearchStartWithList() {
    auto request = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*request, link::UnitOp::ChannelSearch, link::kGsmReceiverObject);
    request->appendU8(0x00);
    request->appendU8(static_cast<std::uint8_t>(m_neighbours.channels.size()));
    for (std::uint16_t channel : m_neighbours.channels)
        request->appendU16(channel);
    m_link.send(std::move(request));
}

// m_timerRunning follows setTimer's result; the dots restart from none.
void GSMStatusModel::startProgress() {
    m_ticks = 0;
    m_timerRunning = setTimer(kProgressTimerId, kProgressInterval);
}

// May be called with the timer off; it only kills a timer it has set.
void GSMStatusModel::stopProgress() {
    if (m_timerRunning) killTimer(kProgressTimerId);
    m_timerRunning = false;
}

// Extremes are kept here; callers that need fresh ones reset them separately.
void GSMStatusModel::clearAll() {
    for (GSMRow& r : m_rows) {
        r.clear();
        r.clearMeasurements();
    }
}

void GSMStatusModel::changed() {
    if (m_view != nullptr) m_view->changed();
}

}  // namespace orvento::monitor
