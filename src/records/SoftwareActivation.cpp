/*
 * Reads the names of the unit's active and inactive firmware images and sends the request that
 * switches the unit to the inactive one. Activate builds and sends the request and sets
 * m_activating. onMessage then picks out the unit's answer, a rejection or a missing reply, and
 * passes everything else to the base record. activationEnded tells subscribers the outcome and, on
 * success, arms a timer; when it fires, the names are read again and the unit is reported as
 * connected. Writing is disabled, because StartWrite empties the write queue and refuses.
 */
#include "records/SoftwareActivation.h"

#include "core/DownloadStrings.h"
#include "link/LinkEvents.h"

namespace orvento::records {

namespace {

using link::UnitOp;
constexpr std::uint8_t kOpActivateAnswer = link::answerOperation(UnitOp::SoftwareActivation);
constexpr std::int32_t kResultOffset = 3;

}  // namespace

CSoftwareActivation::CSoftwareActivation(const RecordContext& context,
                                         const core::StringTable& strings)
    : CDataClass(context, kObject, kNamesRead), m_strings(strings) {
    setLists({kActiveImage, kInactiveImage}, {});
    setShowProgress(false);
}

bool CSoftwareActivation::StartWrite() {
    clearWriteQueue();
    return false;
}

bool CSoftwareActivation::itemUnavailable(std::uint16_t item) {
    // A name the unit cannot give is left empty: an empty inactive name offers nothing to
    // activate.
    (item == kActiveImage ? m_activeImage : m_inactiveImage).clear();
    return true;
}

bool CSoftwareActivation::Activate(const std::string& name) {
    // Refused while the names are being read, so the request does not cross that read. A second
    // call while an activation is pending reports true without sending again.
    if (!IsConnected() || state() == Reading) return false;
    if (m_activating) return true;
    // The name's length byte counts its NUL: a longer name cannot be sent.
    if (name.empty() || name.size() > 0xFF - 1) return false;
    auto m = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*m, UnitOp::SoftwareActivation);
    // Example: a 10-character name is sent with the length byte 11, since the count includes its
    // NUL.
    m->appendU8(static_cast<std::uint8_t>(name.size() + 1));
    m->appendText(name);
    send(std::move(m));
    // Preset so that an answer too short to hold a result leaves this text as the reason for the
    // failure.
    m_errorText = m_strings.text(core::strings::kReadFailed);
    m_activating = true;
    return true;
}

void CSoftwareActivation::activationEnded(bool ok) {
    m_activating = false;
    Notify(kActivated, ok);
    if (!ok) return;
    // The unit restarts on the new image; its names and software are looked at once it is back.
    m_waitingForRestart = true;
    setTimer(kRestartTimer, kRestartWait);
}

core::LResult CSoftwareActivation::onMessage(core::Message& msg) {
    if (msg.id == core::WM_TIMER && msg.wParam == kRestartTimer) {
        killTimer(kRestartTimer);
        m_waitingForRestart = false;
        ReadAll();
        mainFrame().post(core::WM_LMU_LINK_EVENT,
                         static_cast<core::WParam>(link::LinkEvent::Connected));
        return 0;
    }
    // Only received messages are handled here, and only while an activation is pending. Anything
    // else, including the answers to the names' read, goes to the base record.
    if (msg.id != core::WM_LMU_RECEIVED || !m_activating) return CDataClass::onMessage(msg);
    // wParam 0 marks a request that got no answer.
    if (msg.wParam == 0) {
        activationEnded(false);
        return 0;
    }
    const core::LmuMessage* answer = msg.payload.get<core::LmuMessage>();
    std::uint8_t type = 0, object = 0, op = 0;
    if (answer == nullptr || !answer->readU8(0, type) || !answer->readU8(1, object) ||
        !answer->readU8(2, op) || type != link::kParameterMessage || object != kObject)
        return CDataClass::onMessage(msg);
    if (op == link::kRejectedOperation) {
        activationEnded(false);
        return 0;
    }
    if (op != kOpActivateAnswer) return CDataClass::onMessage(msg);
    std::uint16_t result = 0;
    if (!answer->readU16(kResultOffset, result)) {
        activationEnded(false);  // errorText keeps the read-problem text
        return 0;
    }
    m_lastResult = result;
    if (result != 0) {
        m_errorText =
            core::fillText(m_strings.text(core::strings::kActivationFailed), core::hex4(result));
        activationEnded(false);
        return 0;
    }
    activationEnded(true);
    return 0;
}

std::span<const FieldRow> CSoftwareActivation::fieldTable() {
    using R = CSoftwareActivation;
    static const FieldRow kFields[] = {
        textField(R::kActiveImage, "activeImage", 64, FieldAccess::Read,
                  getField<R, &R::activeImage>, storeField<R, &R::m_activeImage>),
        textField(R::kInactiveImage, "inactiveImage", 64, FieldAccess::Read,
                  getField<R, &R::inactiveImage>, storeField<R, &R::m_inactiveImage>),
    };
    return kFields;
}

}  // namespace orvento::records
