/*
 * Declares the record for object 7: six item identifiers, a sixteen-entry array of neighbour
 * channels and one int per scalar value. Its getters and its queuing setters are defined in
 * SystemData.cpp.
 */
#pragma once

#include <array>
#include <string>

#include "core/WindowMessages.h"
#include "records/DataClass.h"

namespace orvento::records {

// Installation-wide system parameters (object 7).
class CSystemData final : public CDataClass {
public:
    static constexpr std::uint8_t kObject = 7;
    static constexpr std::uint32_t kReadDone = core::WM_SYSTEM_DATA_DONE;  // write done: + 1
    static constexpr std::uint16_t kAutoClockOutput = 0x2002;
    static constexpr std::uint16_t kAlarms = 0x3006;
    static constexpr std::uint16_t kNeighbourList = 0x200B;
    static constexpr std::uint16_t kFrameNumberOffset = 0x2005;
    static constexpr std::uint16_t kBtsType = 0x300F;
    static constexpr std::uint16_t kTimeSlotOffset = 0x202F;
    // Sets the array size, the bound that setNeighbour checks and the element count in the field
    // table.
    static constexpr std::size_t kNeighbours = 16;

    explicit CSystemData(const RecordContext& context);

    // The record's items, field by field.
    static std::span<const FieldRow> fieldTable();
    // Every instance hands out the same static table.
    std::span<const FieldRow> fields() const override { return fieldTable(); }

    int autoClockOutput() const { return m_autoClockOutput; }  // 0 off, 1 on
    int alarms() const { return m_alarms; }                    // 0 off, 1 and 2 on
    const std::array<std::uint16_t, kNeighbours>& neighbourList() const { return m_neighbourList; }
    int frameNumberOffset() const { return m_frameNumberOffset; }
    int btsType() const { return m_btsType; }
    int timeSlotOffset() const { return m_timeSlotOffset; }  // 0-7

    void setAutoClockOutput(int v);
    void setAlarms(int v);
    void setNeighbour(std::size_t index, std::uint16_t channel);  // index 0-15
    void setFrameNumberOffset(int v);
    void setBtsType(int v);
    void setTimeSlotOffset(int v);

    // "c1,c2,...,c16"
    std::string neighbourListText() const;

private:
    void store(int& field, int value, std::uint16_t item);

    // These hold until a read or a setter replaces them: alarms starts at 2, btsType at 3 and the
    // others at 0.
    int m_autoClockOutput = 0;
    int m_alarms = 2;
    std::array<std::uint16_t, kNeighbours> m_neighbourList{};  // channel numbers
    int m_frameNumberOffset = 0;
    int m_btsType = 3;
    int m_timeSlotOffset = 0;
};

}  // namespace orvento::records
