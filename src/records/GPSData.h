#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "core/WindowMessages.h"
#include "records/DataClass.h"

namespace orvento::records {

// Degrees as the unit counts them: a signed 32-bit number of 10^-7 degree, truncated toward zero.
// A product that lies within a millionth of a count of a whole count is taken as that count, so a
// position read from the unit and written back keeps every count (a count turned into degrees and
// multiplied back can land a hair below it). Empty when the value is not finite or the count does
// not fit 32 bits.
std::optional<std::int32_t> degreesToCount(double degrees);

// GPS set-up and reference position (object 4).
class CGPSData final : public CDataClass {
public:
    static constexpr std::uint8_t kObject = 4;
    static constexpr std::uint32_t kReadDone = core::WM_GPS_DATA_DONE;  // write done: + 1
    static constexpr std::uint16_t kPosition = 0x2003;
    static constexpr std::uint16_t kSetupString1 = 0x200C;  // setup string n: 0x200C + n
    static constexpr std::uint16_t kReceiverConfig = 0x2033;
    static constexpr std::uint16_t kReceiverMode = 0x2034;
    static constexpr std::uint16_t kSelfSurveyTime = 0x2035;
    static constexpr std::size_t kSetupStrings = 5;
    static constexpr std::size_t kConfigWords = 21;  // the checksum word follows them

    explicit CGPSData(const RecordContext& context);

    // The record's items, field by field.
    static std::span<const FieldRow> fieldTable();
    std::span<const FieldRow> fields() const override { return fieldTable(); }

    // Setup string n, n = 0-4 (the receiver's setup strings 1-5).
    const std::array<std::string, kSetupStrings>& setupStrings() const { return m_setupStrings; }
    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    int second() const { return m_second; }
    double longitude() const { return m_longitude; }                   // degrees, east positive
    double latitude() const { return m_latitude; }                     // degrees, north positive
    int altitude() const { return m_altitude; }                        // cm
    std::uint16_t selfSurveyTime() const { return m_selfSurveyTime; }  // hours
    bool startSurvey() const { return m_startSurvey; }
    bool useAsSurveyed() const { return m_useAsSurveyed; }
    int receiverMode() const { return m_receiverMode; }

    // Stores setup string n (0-4) and queues its item; another n changes nothing.
    void setSetupString(std::size_t n, std::string text);
    // The position, date, time and survey time are only stored: the position goes out with item
    // 0x2003, which setUseAsSurveyed or setReceiverMode queue (or QueueItem), the date and time
    // are kept for the caller and never sent by this record.
    // A coordinate whose count does not fit 32 bits (see degreesToCount) is refused: false, and
    // the field keeps its value.
    bool setLatitude(double degrees);
    bool setLongitude(double degrees);
    void setAltitude(int cm) { m_altitude = cm; }
    void setYear(int v) { m_year = v; }
    void setMonth(int v) { m_month = v; }
    void setDay(int v) { m_day = v; }
    void setHour(int v) { m_hour = v; }
    void setMinute(int v) { m_minute = v; }
    void setSecond(int v) { m_second = v; }
    void setSelfSurveyTime(std::uint16_t hours) { m_selfSurveyTime = hours; }
    // A flag of true, or any flag while a receiver mode is set, is stored and queues the position;
    // clearing the flag in the normal mode 0 is refused: false, and nothing changes.
    bool setUseAsSurveyed(bool flag);
    // Stores the mode; a non-zero mode queues the mode and then the receiver configuration.
    void setReceiverMode(int mode);

    // The receiver configuration block for the current mode: 21 words and the checksum word.
    std::array<std::uint16_t, kConfigWords + 1> receiverConfig() const;

protected:
    bool decodeItem(std::uint16_t item, const core::LmuMessage& answer) override;

private:
    std::array<std::string, kSetupStrings> m_setupStrings{};
    int m_year = 1900;
    int m_month = 1;
    int m_day = 1;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
    double m_longitude = 0;              // degrees
    double m_latitude = 0;               // degrees
    int m_altitude = 0;                  // cm
    std::uint16_t m_selfSurveyTime = 0;  // hours
    bool m_startSurvey = false;  // a self survey starts after the next reset (derived on read)
    bool m_useAsSurveyed = false;
    int m_receiverMode = 0;  // 0 normal, 2 start self survey, 6 use position as surveyed
};

}  // namespace orvento::records
