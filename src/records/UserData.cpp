#include "records/UserData.h"

#include <cctype>
#include <cstdio>

namespace orvento::records {

namespace {

// Reads a decimal number at pos (after any '/'), moving pos past it. False when there is none.
bool nextNumber(const std::string& text, std::size_t& pos, int& value) {
    if (pos < text.size() && text[pos] == '/') ++pos;
    std::size_t end = pos;
    long v = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) &&
           end - pos < 9) {
        v = v * 10 + (text[end] - '0');
        ++end;
    }
    if (end == pos) return false;
    value = static_cast<int>(v);
    pos = end;
    return true;
}

}  // namespace

CUserData::CUserData(const RecordContext& context) : CDataClass(context, kObject, kReadDone) {
    const std::vector<std::uint16_t> items = {kUserName, kDate, kComments, kActions};
    setLists(items, items);
}

std::string CUserData::dateText() const {
    char text[40];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", m_year, m_month, m_day);
    return text;
}

void CUserData::storeText(std::string& field, std::string value, std::uint16_t item) {
    field = std::move(value);
    QueueItem(item);
    setModified();
}

void CUserData::storeDatePart(int& field, int value) {
    field = value;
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

std::optional<Bytes> CUserData::encodeItem(std::uint16_t item) const {
    ValueWriter v;
    switch (item) {
        case kUserName:
            return v.text(m_userName).take();
        case kDate:
            return v.text(dateText()).take();
        case kComments:
            return v.text(m_comments).take();
        case kActions:
            return v.text(m_actions).take();
        default:
            return std::nullopt;
    }
}

bool CUserData::decodeItem(std::uint16_t item, const core::LmuMessage& a) {
    switch (item) {
        case kUserName:
            m_userName = answer::text(a);
            return true;
        case kDate: {
            // Three decimal numbers, a '/' between them optional; numbers that are not there keep
            // the date's previous parts.
            const std::string text = answer::text(a);
            std::size_t pos = 0;
            int parts[3] = {m_year, m_month, m_day};
            for (int& part : parts)
                if (!nextNumber(text, pos, part)) break;
            m_year = parts[0];
            m_month = parts[1];
            m_day = parts[2];
            return true;
        }
        case kComments:
            m_comments = answer::text(a);
            return true;
        case kActions:
            m_actions = answer::text(a);
            return true;
        default:
            return false;
    }
}

std::span<const FieldSpec> CUserData::fieldTable() {
    using R = CUserData;
    static const FieldSpec kFields[] = {
        {.item = R::kUserName,
         .name = "userName",
         .encoding = Encoding::Text,
         .textLimit = 29,
         .get = getField<R, &R::userName>},
        {.item = R::kDate,
         .name = "year",
         .encoding = Encoding::Date,
         .offset = 0,
         .range = ValueRange{1, 9999},
         .get = getField<R, &R::year>},
        {.item = R::kDate,
         .name = "month",
         .encoding = Encoding::Date,
         .offset = 1,
         .range = ValueRange{1, 12},
         .get = getField<R, &R::month>},
        {.item = R::kDate,
         .name = "day",
         .encoding = Encoding::Date,
         .offset = 2,
         .range = ValueRange{1, 31},
         .get = getField<R, &R::day>},
        {.item = R::kComments,
         .name = "comments",
         .encoding = Encoding::Text,
         .textLimit = 99,
         .get = getField<R, &R::comments>},
        {.item = R::kActions,
         .name = "actions",
         .encoding = Encoding::Text,
         .textLimit = 99,
         .get = getField<R, &R::actions>},
    };
    return kFields;
}

}  // namespace orvento::records
