#include "records/LMUType.h"

#include "core/WindowMessages.h"
#include "link/LinkEvents.h"

namespace orvento::records {

CLMUType::CLMUType(const RecordContext& context)
    : CDataClass(context, kObject, core::WM_LMU_RECORD_DONE) {
    setLists({kType, kSoftwareVersion}, {});
}

bool CLMUType::StartWrite() {
    clearWriteQueue();
    return false;
}

bool CLMUType::itemUnavailable(std::uint16_t item) {
    markUnavailable(item);
    return true;
}

void CLMUType::readFinished() {
    mainFrame().post(core::WM_LMU_LINK_EVENT,
                     static_cast<core::WParam>(link::LinkEvent::LmuTypeRead), 0);
}

void CLMUType::batchFailed(bool reading) {
    (void)reading;
    // A read cut short because the link went down: the frame has already heard of that, and a
    // second "disconnected" would overwrite what it made of the link's end (a failed attempt).
    if (!IsConnected()) return;
    Notify(core::WM_LMU_RECORD_DONE, false);
}

std::span<const FieldRow> CLMUType::fieldTable() {
    using R = CLMUType;
    static const FieldRow kFields[] = {
        textField(R::kType, "lmuType", 16, FieldAccess::Read, getField<R, &R::lmuType>,
                  storeField<R, &R::m_lmuType>),
        textField(R::kSoftwareVersion, "softwareVersion", 64, FieldAccess::Read,
                  getField<R, &R::softwareVersion>, storeField<R, &R::m_softwareVersion>),
    };
    return kFields;
}

}  // namespace orvento::records
