/*
 * Runs one read of live values for the commissioning report. start builds three hidden status
 * models on the comm handler and registers the window as a receiver. It has the GPS and
 * installation models refresh, sends the GSM poll itself, and arms a kLimit timer. Each answer or
 * link failure arriving as WM_LMU_RECEIVED is noted per object, and once all three are in, a
 * kAnswersIn post leads to finish. finish copies what the models took into m_live, tears the
 * models down and calls done once. The timer ends the read early the same way; cancel ends it
 * without calling done.
 */
#include "commissioning/MeasurementReader.h"

#include "core/WindowMessages.h"
#include "link/UnitProtocol.h"
#include "monitor/GSMStatusModel.h"
#include "monitor/GpsStatusModel.h"
#include "monitor/InstallStatusModel.h"
#include "monitor/ViewLink.h"

namespace orvento::commissioning {

namespace {

// Posted to itself once the three answers came: the models take the same answers from their own
// posts, which are queued before this one.
constexpr std::uint32_t kAnswersIn = core::WM_APP + 0x0F10;

}  // namespace

MeasurementReader::MeasurementReader(core::MessageLoop& loop, link::CCommHandler& handler,
                                     const core::StringTable& strings)
    : MessageWindow(loop), m_handler(handler), m_strings(strings) {}

MeasurementReader::~MeasurementReader() {
    // Unregisters from the handler and destroys the models if a read is still running; done is not
    // called.
    cancel();
}

void MeasurementReader::start(Done done) {
    // A start during a read is ignored, and its done is dropped.
    if (m_reading) return;
    m_done = std::move(done);
    // Results and flags of an earlier read are cleared.
    m_live = LiveMeasurements{};
    m_gpsAnswered = m_installAnswered = m_gsmAnswered = false;
    m_gpsTaken = m_installTaken = false;
    m_reading = true;

    const monitor::MonitorContext context = monitor::monitorContext(loop(), &m_handler);
    m_gps = std::make_unique<monitor::GpsStatusModel>(context);
    m_install = std::make_unique<monitor::InstallStatusModel>(context, m_strings);
    m_viewLink = std::make_unique<monitor::HandlerViewLink>(m_handler);
    m_gsm = std::make_unique<monitor::GSMStatusModel>(loop(), *m_viewLink, m_strings);
    // Only an answer a model takes gives values: a refusal leaves the defaults.
    m_gps->setChangeCallback([this] { m_gpsTaken = true; });
    m_install->setChangeCallback([this] { m_installTaken = true; });
    // Registered before any request is sent, so no answer can arrive unseen.
    m_handler.AddReceiver(id());
    m_registered = true;

    // Hidden models: each asks once, when told to, and never polls by itself.
    m_gps->start();
    m_install->start();
    m_gsm->start(false);
    m_gps->refresh();
    m_install->refresh();
    // The GSM poll is built by hand: a ChannelSearch request head for the GSM receiver object,
    // followed by the two bytes below.
    auto poll = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*poll, link::UnitOp::ChannelSearch, link::kGsmReceiverObject);
    poll->appendU8(0x00);
    poll->appendU8(link::kSearchPoll);
    m_handler.sendRecord(std::move(poll));
    setTimer(kLimitTimer, kLimit);
}

void MeasurementReader::cancel() {
    if (!m_reading) return;
    // Cleared first so that finish does not call it.
    m_done = nullptr;
    finish(false);
}

void MeasurementReader::stopModels() {
    killTimer(kLimitTimer);
    // After this the handler sends no more messages to this window.
    if (m_registered) m_handler.RemoveReceiver(id());
    m_registered = false;
    // Each model is stopped before it is released.
    if (m_gps) m_gps->stop();
    if (m_install) m_install->stop();
    if (m_gsm) m_gsm->stop();
    m_gps.reset();
    m_install.reset();
    m_gsm.reset();
    m_viewLink.reset();
}

void MeasurementReader::finish(bool complete) {
    if (!m_reading) return;
    // Values come only from a model whose change callback fired; otherwise m_live keeps its
    // defaults.
    if (m_gpsTaken && m_gps) {
        m_live.gps = {m_gps->currentLatitude(), m_gps->currentLongitude(),
                      m_gps->currentAltitude()};
    }
    if (m_installTaken && m_install) {
        const auto& states = m_install->states();
        m_live.installation = {static_cast<int>(states[0]), static_cast<int>(states[1]),
                               static_cast<int>(states[2]), static_cast<int>(states[3]),
                               static_cast<int>(states[4])};
    }
    // The GSM rows are taken whenever an answer or a failure was noted for the GSM object.
    if (m_gsmAnswered && m_gsm) m_live.neighbours = m_gsm->reportRows();
    // The flag is cleared and done is moved out before the call, so done may call start to begin a
    // new read.
    m_reading = false;
    stopModels();
    if (m_done) {
        Done done = std::move(m_done);
        m_done = nullptr;
        done(m_live, complete);
    }
}

void MeasurementReader::noteAnswer(std::uint8_t object, bool isMonitoring) {
    if (isMonitoring && object == link::kGpsObject) m_gpsAnswered = true;
    if (!isMonitoring && object == link::kInstallationObject) m_installAnswered = true;
    if (isMonitoring && object == link::kGsmReceiverObject) m_gsmAnswered = true;
    // Every later answer posts again; onMessage ignores those once the read has ended.
    if (m_gpsAnswered && m_installAnswered && m_gsmAnswered) post(core::Message(kAnswersIn));
}

core::LResult MeasurementReader::onMessage(core::Message& msg) {
    // Stale timer ticks and kAnswersIn posts that arrive after finish fall here.
    if (!m_reading) return 0;
    switch (msg.id) {
        case core::WM_TIMER:
            if (msg.wParam == kLimitTimer) finish(false);
            break;
        case kAnswersIn:
            // Complete needs only the GPS and installation models to have taken values; the GSM
            // rows do not count.
            finish(m_gpsTaken && m_installTaken);
            break;
        case core::WM_LMU_RECEIVED: {
            // A zero wParam marks a request that failed in the link.
            if (msg.wParam == 0) {
                // A request that failed in the link: its identifier is type, object, operation.
                const auto identifier = static_cast<std::uint32_t>(msg.lParam);
                // The type is taken from bit 16 up and the object from bits 8 to 15: identifier
                // 0x020500 gives type 0x02 and object 0x05.
                noteAnswer(static_cast<std::uint8_t>(identifier >> 8),
                           (identifier >> 16) == link::kMonitoringMessage);
                break;
            }
            const auto* answer = msg.payload.get<core::LmuMessage>();
            std::uint8_t type = 0;
            std::uint8_t object = 0;
            // Type is byte 0 and object byte 1; a message too short to hold both is ignored.
            if (answer != nullptr && answer->readU8(0, type) && answer->readU8(1, object))
                noteAnswer(object, type == link::kMonitoringMessage);
            break;
        }
        default:
            break;
    }
    return 0;
}

}  // namespace orvento::commissioning
