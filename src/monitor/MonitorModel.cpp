/*
 * Implements the polling and answer handling shared by the monitoring models, plus small helpers
 * for colours, context building and answer parsing. start registers the window's id as a receiver
 * on the link and arms the poll timer. Each tick asks the subclass for a request while the window
 * is visible and the unit is commissioning. WM_LMU_RECEIVED hands each answer to the subclass's
 * take, and a true result triggers the change callback. m_registered tracks registration, so the
 * destructor, attach and stop remove the receiver only when it was added.
 */
#include "monitor/MonitorModel.h"

#include "core/WindowMessages.h"

namespace orvento::monitor {

Rgb rgb(CellColour colour) {
    switch (colour) {
        case CellColour::Label:
            return kLabelBackground;
        case CellColour::Good:
            return kGoodColour;
        case CellColour::Bad:
            return kBadColour;
        case CellColour::Intermediate:
            return kIntermediateColour;
        case CellColour::WindowText:
            break;
    }
    // WindowText has no fixed colour and yields a value-initialised Rgb.
    return {};
}

MonitorContext monitorContext(core::MessageLoop& loop, link::CCommHandler* handler) {
    MonitorContext context{loop, handler, {}};
    // Without a handler, commissioning stays empty, so commissioning() is false and the model
    // never sends.
    if (handler != nullptr)
        context.commissioning = [handler] { return link::isCommissioning(handler->linkLevel()); };
    return context;
}

MonitorModel::MonitorModel(MonitorContext context, std::chrono::milliseconds pollInterval)
    : MessageWindow(context.loop), m_context(std::move(context)), m_pollInterval(pollInterval) {}

MonitorModel::~MonitorModel() {
    if (m_registered && m_context.link != nullptr) m_context.link->RemoveReceiver(id());
}

void MonitorModel::attach(link::RecordLink* link, std::function<bool()> commissioning) {
    if (m_registered && m_context.link != nullptr) m_context.link->RemoveReceiver(id());
    m_registered = false;
    m_context.link = link;
    // The timer and the started state are untouched; registration with the new link waits for
    // start().
    m_context.commissioning = std::move(commissioning);
}

void MonitorModel::start() {
    if (m_context.link != nullptr && !m_registered) {
        // Registration happens before the first request goes out, so that its answer reaches this
        // window.
        m_context.link->AddReceiver(id());
        m_registered = true;
    }
    m_started = true;
    if (m_visible) refresh();
    // setTimer's result is kept, so polling() reports whether the timer really runs.
    m_timerRunning = setTimer(kPollTimer, m_pollInterval);
}

void MonitorModel::stop() {
    if (m_registered && m_context.link != nullptr) m_context.link->RemoveReceiver(id());
    m_registered = false;
    m_started = false;
    killTimer(kPollTimer);
    m_timerRunning = false;
    // reset clears and calls the change callback, so the window shows the empty state.
    reset();
}

void MonitorModel::refresh() {
    // Clearing instead of sending keeps a visible window from showing old data while out of
    // commissioning.
    if (!commissioning() || m_context.link == nullptr) {
        reset();
        return;
    }
    m_context.link->sendRecord(request());
}

void MonitorModel::reset() {
    clear();
    changed();
}

void MonitorModel::poll() {
    if (!commissioning()) {
        // The link is gone or out of commissioning mode: nothing to ask, nothing to show.
        killTimer(kPollTimer);
        m_timerRunning = false;
        reset();
        return;
    }
    if (m_visible) refresh();
}

core::LResult MonitorModel::onMessage(core::Message& msg) {
    switch (msg.id) {
        case core::WM_TIMER:
            // m_timerRunning guards against a tick that arrives after the timer was killed.
            if (msg.wParam == kPollTimer && m_timerRunning) poll();
            return 0;
        case core::WM_LMU_RECEIVED: {
            // wParam 0 is the handler's failure notice: the subclass's failed() runs and the
            // window is redrawn regardless.
            if (msg.wParam == 0) {
                failed();
                changed();
                return 0;
            }
            // The copy is this window's: it goes with the message in every case.
            const std::unique_ptr<core::LmuMessage> answer = msg.payload.take<core::LmuMessage>();
            // An answer meant for another view makes take return false and causes no redraw.
            if (answer && take(*answer)) changed();
            return 0;
        }
        default:
            return 0;
    }
}

bool AnswerReader::i16(std::int32_t offset, std::int16_t& value) {
    std::uint16_t raw = 0;
    if (!u16(offset, raw)) return false;
    // The bits are reinterpreted, so 0xFFFF gives -1.
    value = static_cast<std::int16_t>(raw);
    return true;
}

bool AnswerReader::i32(std::int32_t offset, std::int32_t& value) {
    std::uint32_t raw = 0;
    if (!u32(offset, raw)) return false;
    value = static_cast<std::int32_t>(raw);
    return true;
}

bool hasHead(const core::LmuMessage& message, std::uint8_t type, std::uint8_t object,
             std::uint8_t operation) {
    // A message shorter than three bytes never matches, and the length test keeps the indexing in
    // range.
    return message.length() >= 3 && message.data()[0] == type && message.data()[1] == object &&
           message.data()[2] == operation;
}

}  // namespace orvento::monitor
