#pragma once

#include <string>
#include <string_view>

#include "core/WindowMessages.h"
#include "records/DataClass.h"

namespace orvento::records {

// The decimal number at characters 10-15 of a software version text (leading digits only; 0 when
// there are none): the firmware number that decides the layout of the clock-out timing items.
int firmwareNumber(std::string_view softwareVersion);

// Clock-out timing (object 16): how long after the GPS fix is lost the unit raises its alarms and
// stops its clock outputs. The layout of both timing items grew with the firmware, so the record
// reads the unit's software version first and writes what that version expects.
class CClockTimingData final : public CDataClass {
public:
    static constexpr std::uint8_t kObject = 16;
    static constexpr std::uint32_t kReadDone = core::WM_CLOCK_TIMING_DATA_DONE;  // write done: + 1
    static constexpr std::uint16_t kSoftwareVersion = 0x0001;
    static constexpr std::uint16_t kAlarmTimes = 0x2012;
    static constexpr std::uint16_t kClockDisable = 0x2015;
    // Firmware above these numbers carries the extra word of 0x2012, respectively 0x2015.
    static constexpr int kLongAlarmTimesAbove = 156000;
    static constexpr int kLongClockDisableAbove = 158000;

    explicit CClockTimingData(const RecordContext& context);

    // The record's items, field by field.
    static std::span<const FieldRow> fieldTable();
    std::span<const FieldRow> fields() const override { return fieldTable(); }

    int fixLostAlarmTime() const { return m_fixLostAlarmTime; }      // s
    int clocksOutAlarmTime() const { return m_clocksOutAlarmTime; }  // s
    int clockDisableTime() const { return m_clockDisableTime; }      // s
    int timingWord4() const { return m_timingWord4; }
    int timingWord5() const { return m_timingWord5; }
    int timingWord2015() const { return m_timingWord2015; }
    const std::string& softwareVersion() const { return m_softwareVersion; }
    // The decimal number at characters 10-15 of the software version (leading digits only; 0
    // when there are none).
    int firmwareNumber() const;

    // Store and set modified; WriteAll sends them.
    void setClocksOutAlarmTime(int s);
    void setClockDisableTime(int s);

    std::optional<Bytes> encodeItem(std::uint16_t item) const override;

protected:
    bool decodeItem(std::uint16_t item, const core::LmuMessage& answer) override;

private:
    int m_fixLostAlarmTime = 10;    // s, from GPS fix lost to the fix-lost alarm
    int m_clocksOutAlarmTime = 60;  // s, from GPS fix lost to the clocks-out alarm
    int m_clockDisableTime = 120;   // s, from the clocks-out alarm to clock disable
    int m_timingWord4 = 10000;      // carried unchanged
    int m_timingWord5 = 1;          // sent to newer firmware, never read
    int m_timingWord2015 = 1;       // sent to newer firmware, never read
    std::string m_softwareVersion;
};

}  // namespace orvento::records
