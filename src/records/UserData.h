/*
 * Declares the object 8 record: four item identifiers, the text and date fields with their
 * getters, and setters that queue the changed item.
 */
#pragma once

#include <string>

#include "core/WindowMessages.h"
#include "records/DataClass.h"

namespace orvento::records {

// What the installer writes about the installation (object 8): name, date, comments, actions.
class CUserData final : public CDataClass {
public:
    static constexpr std::uint8_t kObject = 8;
    static constexpr std::uint32_t kReadDone = core::WM_USER_DATA_DONE;  // write done: + 1
    static constexpr std::uint16_t kUserName = 0x4001;
    // A single item carries year, month and day together.
    static constexpr std::uint16_t kDate = 0x4002;
    static constexpr std::uint16_t kComments = 0x4003;
    static constexpr std::uint16_t kActions = 0x4004;

    explicit CUserData(const RecordContext& context);

    // The record's items, field by field.
    static std::span<const FieldRow> fieldTable();
    std::span<const FieldRow> fields() const override { return fieldTable(); }

    const std::string& userName() const { return m_userName; }
    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    const std::string& comments() const { return m_comments; }
    const std::string& actions() const { return m_actions; }
    // "yyyy/mm/dd", as it is written to the unit.
    std::string dateText() const;

    void setUserName(std::string name);
    void setYear(int year);
    void setMonth(int month);
    void setDay(int day);
    void setComments(std::string comments);
    void setActions(std::string actions);

private:
    void storeText(std::string& field, std::string value, std::uint16_t item);
    void storeDatePart(int& field, int value);

    std::string m_userName;
    // Until a read or a setter changes them, the date parts start at 1900, 1 and 1 and the texts
    // start empty.
    int m_year = 1900;
    int m_month = 1;
    int m_day = 1;
    std::string m_comments;
    std::string m_actions;
};

}  // namespace orvento::records
