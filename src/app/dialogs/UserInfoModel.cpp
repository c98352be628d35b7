/*
 * Builds the model of the user information dialog: name, date, comments and actions. In entry mode
 * the constructor sets the picker's date and enables the inputs at once. In view mode show() fills
 * them from the read record and enables them only with full control. validate() checks the text
 * lengths and the date against the record's field limits, and accept() copies the inputs into the
 * record and starts its write.
 */
#include "app/dialogs/UserInfoModel.h"

namespace orvento::app {

namespace {

// Text limits come from the record's field table; a name the table lacks gives 0.
int limitOf(std::string_view name) {
    const records::FieldRow* f = records::findField(records::CUserData::fieldTable(), name);
    return f != nullptr ? f->textLimit : 0;
}

// Checks one date part against that field's entry range; for example, a month is accepted only if
// it lies within the "month" field's range.
bool within(const char* name, int value) {
    const records::ValueRange range =
        records::findField(records::CUserData::fieldTable(), name)->entryRange();
    return withinRange(value, range);
}

}  // namespace

UserInfoModel::UserInfoModel(const DialogContext& context, Mode mode,
                             std::optional<CalendarDate> today)
    : RecordDialogModel(context), m_mode(mode) {
    add({.id = kName, .textLimit = limitOf("userName")});
    add({.id = kDate, .kind = ControlKind::Date});
    add({.id = kComments, .textLimit = limitOf("comments")});
    add({.id = kActions, .textLimit = limitOf("actions")});
    add({.id = kIdOk, .kind = ControlKind::Button});
    add({.id = kIdCancel, .kind = ControlKind::Button, .enabled = true});
    if (mode == Mode::Entry) {
        at(kDate).date = today;
        // Entry mode does not read, so the inputs are enabled here rather than in show().
        enableEntry(true);
    }
}

void UserInfoModel::enableEntry(bool enabled) {
    setEnabled({kName, kDate, kComments, kActions, kIdOk}, enabled);
}

void UserInfoModel::show() {
    at(kName).text = m_record.userName();
    at(kDate).date = CalendarDate{m_record.year(), m_record.month(), m_record.day()};
    at(kComments).text = m_record.comments();
    at(kActions).text = m_record.actions();
    enableEntry(fullControl());
}

Outcome UserInfoModel::validate() {
    // The first text box over its limit ends the check, so only one warning shows at a time, in
    // the order name, comments, actions.
    for (int control : {kName, kComments, kActions})
        if (Outcome tooLong = checkTextLimit(control); !tooLong.isNone()) return tooLong;
    // The unit keeps the date as "yyyy/mm/dd": a picker without a valid date is not sent.
    const std::optional<CalendarDate>& date = at(kDate).date;
    if (!date || !within("year", date->year) || !within("month", date->month) ||
        !within("day", date->day))
        return Outcome::error(core::strings::kEnterDate, strings().text(core::strings::kEnterDate),
                              kDate);
    return Outcome::none();
}

Outcome UserInfoModel::accept() {
    // The setters run before write(), so the record that is sent holds the typed values.
    const CalendarDate date = *at(kDate).date;
    m_record.setUserName(text(kName));
    m_record.setYear(date.year);
    m_record.setMonth(date.month);
    m_record.setDay(date.day);
    m_record.setComments(text(kComments));
    m_record.setActions(text(kActions));
    return write();
}

}  // namespace orvento::app
