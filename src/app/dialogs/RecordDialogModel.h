#pragma once

#include <cstdint>

#include "app/dialogs/DialogModel.h"
#include "core/MessageWindow.h"
#include "records/DataClass.h"

namespace orvento::app {

// What a parameter dialog's model needs: what its record needs, the texts, and whether the user
// may change the unit's values.
struct DialogContext {
    records::RecordContext records;
    const core::StringTable& strings;
    bool fullControl = true;
};

// A dialog that shows one record: on opening it subscribes to the record, registers it and reads
// it; the read's end fills the controls (or closes the dialog with 61235: nothing of a failed read
// is shown). A dialog that writes sends the record with write() and closes when the write is done;
// a failed write shows 61236 and keeps the dialog open with the values as typed.
class RecordDialog : public core::MessageWindow, public DialogModel {
public:
    enum class Phase : std::uint8_t { Created, Reading, Showing, Writing, Closed };

    Outcome open() override;
    Phase phase() const { return m_phase; }

    core::LResult onMessage(core::Message& msg) override;

protected:
    explicit RecordDialog(const DialogContext& context);

    virtual records::CDataClass& record() = 0;
    // The read succeeded: put the record's values into the controls. OK is enabled before.
    virtual void show() = 0;
    // Starts the write of the record (WriteAll): Outcome::none while it runs, 61236 when it cannot
    // start.
    Outcome write();
    // False for a dialog that starts with its own values (entry mode): it opens without reading.
    virtual bool readsOnOpen() const { return true; }
    bool fullControl() const { return m_fullControl; }
    // The value of the record's field name as one line of text (empty for an unknown name).
    std::string fieldText(std::string_view name, std::size_t element = 0);
    const records::FieldRow* field(std::string_view name);

private:
    void readDone(bool ok);
    void writeDone(bool ok);

    bool m_fullControl = true;
    Phase m_phase = Phase::Created;
};

// The record the dialog owns: it lives exactly as long as the dialog.
template <class Record>
class RecordDialogModel : public RecordDialog {
public:
    const Record& data() const { return m_record; }

protected:
    explicit RecordDialogModel(const DialogContext& context)
        : RecordDialog(context), m_record(context.records) {}
    ~RecordDialogModel() override { m_record.Unregister(); }

    records::CDataClass& record() override { return m_record; }

    Record m_record;
};

}  // namespace orvento::app
