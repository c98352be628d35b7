#pragma once

#include "core/WindowMessages.h"
#include "records/DataClass.h"

namespace orvento::records {

// The unit's place on the Q1 bus (object 10).
class CQ1Data final : public CDataClass {
public:
    static constexpr std::uint8_t kObject = 10;
    static constexpr std::uint32_t kReadDone = core::WM_Q1_DATA_DONE;  // write done: + 1
    static constexpr std::uint16_t kQ1Speed = 0x3001;
    static constexpr std::uint16_t kQ1Address = 0x3002;

    explicit CQ1Data(const RecordContext& context);

    // The record's items, field by field.
    static std::span<const FieldRow> fieldTable();
    std::span<const FieldRow> fields() const override { return fieldTable(); }

    int q1Address() const { return m_q1Address; }
    int q1Speed() const { return m_q1Speed; }  // speed code
    void setQ1Address(int v);
    void setQ1Speed(int v);

private:
    int m_q1Address = 131;  // u16 on the wire
    int m_q1Speed = 7;      // u16 on the wire
};

}  // namespace orvento::records
