#pragma once

#include "core/WindowMessages.h"
#include "records/DataClass.h"

namespace orvento::records {

// GSM band of the unit (object 5).
class CGSMData final : public CDataClass {
public:
    static constexpr std::uint8_t kObject = 5;
    static constexpr std::uint32_t kReadDone = core::WM_GSM_DATA_DONE;  // write done: + 1
    static constexpr std::uint16_t kBand = 0x2004;

    explicit CGSMData(const RecordContext& context);

    // The record's items, field by field.
    static std::span<const FieldRow> fieldTable();
    std::span<const FieldRow> fields() const override { return fieldTable(); }

    int band() const { return m_band; }  // 0 "900/1800 MHz", 1 "850/1900 MHz"
    void setBand(int v);

private:
    int m_band = 0;  // one byte on the wire
};

}  // namespace orvento::records
