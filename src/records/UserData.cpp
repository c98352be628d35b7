/*
 * Keeps the installer's notes for object 8: three texts and a date split into year, month and day.
 * Each setter stores its value, queues the item it belongs to and marks the record modified. The
 * three date parts share one item, so changing any one of them queues the whole date. fieldTable
 * describes that shared item as three Date rows at offsets 0, 1 and 2.
 */
#include "records/UserData.h"

#include <cstdio>

namespace orvento::records {

CUserData::CUserData(const RecordContext& context) : CDataClass(context, kObject, kReadDone) {
    const std::vector<std::uint16_t> items = {kUserName, kDate, kComments, kActions};
    setLists(items, items);
}

std::string CUserData::dateText() const {
    char text[40];
    // Pads with zeros to four, two and two digits, so a year of 12 gives 0012 and a month of 3
    // gives 03. The values are not range-checked, and 40 chars hold any three ints with the
    // slashes.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", m_year, m_month, m_day);
    return text;
}

// No length check is made here; the limits of 29 and 99 appear only in the field table.
void CUserData::storeText(std::string& field, std::string value, std::uint16_t item) {
    field = std::move(value);
    QueueItem(item);
    setModified();
}

void CUserData::storeDatePart(int& field, int value) {
    field = value;
    // Every date part queues kDate, whichever part changed.
    QueueItem(kDate);
    setModified();
}

void CUserData::setUserName(std::string name) {
    storeText(m_userName, std::move(name), kUserName);
}
void CUserData::setComments(std::string c) {
    storeText(m_comments, std::move(c), kComments);
}
void CUserData::setActions(std::string a) {
    storeText(m_actions, std::move(a), kActions);
}
void CUserData::setYear(int year) {
    storeDatePart(m_year, year);
}
void CUserData::setMonth(int month) {
    storeDatePart(m_month, month);
}
void CUserData::setDay(int day) {
    storeDatePart(m_day, day);
}

std::span<const FieldRow> CUserData::fieldTable() {
    using R = CUserData;
    static const FieldRow kFields[] = {
        textField(R::kUserName, "userName", 29, FieldAccess::ReadWrite, getField<R, &R::userName>,
                  storeField<R, &R::m_userName>),
        {.item = R::kDate,
         .name = "year",
         .encoding = Encoding::Date,
         .offset = 0,
         .range = ValueRange{1, 9999},
         .get = getField<R, &R::year>,
         .store = storeField<R, &R::m_year>},
        {.item = R::kDate,
         .name = "month",
         .encoding = Encoding::Date,
         .offset = 1,
         .range = ValueRange{1, 12},
         .get = getField<R, &R::month>,
         .store = storeField<R, &R::m_month>},
        {.item = R::kDate,
         .name = "day",
         .encoding = Encoding::Date,
         .offset = 2,
         .range = ValueRange{1, 31},
         .get = getField<R, &R::day>,
         .store = storeField<R, &R::m_day>},
        textField(R::kComments, "comments", 99, FieldAccess::ReadWrite, getField<R, &R::comments>,
                  storeField<R, &R::m_comments>),
        textField(R::kActions, "actions", 99, FieldAccess::ReadWrite, getField<R, &R::actions>,
                  storeField<R, &R::m_actions>),
    };
    return kFields;
}

}  // namespace orvento::records
