/*
 * Runs a record dialog's life as phases. open() subscribes and registers the record and either
 * shows at once or starts a read. The loop's read notification moves the dialog to Showing and
 * fills the controls. write() sends the values, and the write notification closes the dialog or
 * reopens it for another try. Each step checks the phase first, so a late or repeated notification
 * is ignored.
 */
#include "app/dialogs/RecordDialogModel.h"

namespace orvento::app {

RecordDialog::RecordDialog(const DialogContext& context)
    : MessageWindow(*context.records.loop),  // a dialog always runs on a loop
      DialogModel(context.strings),
      m_fullControl(context.fullControl) {}

Outcome RecordDialog::open() {
    if (m_phase != Phase::Created) return Outcome::none();
    records::CDataClass& r = record();
    r.Subscribe(id());
    r.Register();
    if (!readsOnOpen()) {
        m_phase = Phase::Showing;
        return Outcome::none();
    }
    m_phase = Phase::Reading;
    // A started read returns None; its result arrives later as a message that readDone handles.
    if (r.ReadAll()) return Outcome::none();
    m_phase = Phase::Closed;
    return Outcome::closeWithError(core::strings::kReadFailed,
                                   strings().text(core::strings::kReadFailed));
}

Outcome RecordDialog::write() {
    if (m_phase == Phase::Writing) return Outcome::none();
    if (m_phase != Phase::Showing) return Outcome::none();
    m_phase = Phase::Writing;
    // OK stays off until the write reports back, so ok() cannot start a second write.
    at(kIdOk).enabled = false;  // one write at a time
    changed();
    if (record().WriteAll()) return Outcome::none();
    m_phase = Phase::Showing;
    at(kIdOk).enabled = true;
    changed();
    return Outcome::error(core::strings::kWriteFailed, strings().text(core::strings::kWriteFailed));
}

core::LResult RecordDialog::onMessage(core::Message& msg) {
    records::CDataClass& r = record();
    // lParam carries the record's id, and messages for other records are ignored; wParam 1 means
    // success.
    if (static_cast<core::WindowId>(msg.lParam) != r.id()) return 0;
    const records::Notifications notes = r.notifications();
    if (msg.id == notes.readDone)
        readDone(msg.wParam == 1);
    else if (notes.writeDone != 0 && msg.id == notes.writeDone)
        writeDone(msg.wParam == 1);
    return 0;
}

void RecordDialog::readDone(bool ok) {
    if (m_phase != Phase::Reading) return;
    if (!ok) {
        m_phase = Phase::Closed;
        act(Outcome::closeWithError(core::strings::kReadFailed,
                                    strings().text(core::strings::kReadFailed)));
        return;
    }
    m_phase = Phase::Showing;
    at(kIdOk).enabled = true;
    show();
    changed();
}

void RecordDialog::writeDone(bool ok) {
    if (m_phase != Phase::Writing) return;
    if (ok) {
        m_phase = Phase::Closed;
        act(Outcome::close(true));
        return;
    }
    m_phase = Phase::Showing;
    at(kIdOk).enabled = true;
    changed();
    act(Outcome::error(core::strings::kWriteFailed, strings().text(core::strings::kWriteFailed)));
}

const records::FieldRow* RecordDialog::field(std::string_view name) {
    return records::findField(record().fields(), name);
}

std::string RecordDialog::fieldText(std::string_view name, std::size_t element) {
    const records::FieldRow* f = field(name);
    // No such field, or one without a getter, shows as an empty text.
    if (f == nullptr || f->get == nullptr) return {};
    return records::formatValue(*f, f->get(record(), element));
}

}  // namespace orvento::app
