#pragma once

#include <array>

#include "core/WindowMessages.h"
#include "records/DataClass.h"

namespace orvento::records {

// Delays of the unit's time calculation (object 6).
class CRFData final : public CDataClass {
public:
    static constexpr std::uint8_t kObject = 6;
    static constexpr std::uint32_t kReadDone = core::WM_RF_DATA_DONE;  // write done: + 1
    static constexpr std::uint16_t kDacValue = 0x2001;                 // read only
    static constexpr std::uint16_t kAtCorrection = 0x2006;             // read only
    static constexpr std::uint16_t kGpsAntennaDelay = 0x2007;
    static constexpr std::uint16_t kFrameClockDelay = 0x2008;
    static constexpr std::uint16_t kExtFrameClockDelay = 0x2009;
    static constexpr std::uint16_t kGsmAntennaDelay = 0x200A;

    explicit CRFData(const RecordContext& context);

    // The record's items, field by field.
    static std::span<const FieldRow> fieldTable();
    std::span<const FieldRow> fields() const override { return fieldTable(); }

    int dacValue() const { return m_dacValue; }
    int atCorrection() const { return m_atCorrection; }  // ns
    int gpsAntennaDelay() const { return m_gpsAntennaDelay; }
    int frameClockDelay() const { return m_frameClockDelay; }
    int extFrameClockDelay() const { return m_extFrameClockDelay; }
    int gsmAntennaDelay() const { return m_gsmAntennaDelay; }

    void setGpsAntennaDelay(int ns);
    void setFrameClockDelay(int ns);
    void setExtFrameClockDelay(int ns);
    // -65535 to 65535 travel unchanged; a value outside wraps to 16 bits on the wire.
    void setGsmAntennaDelay(int ns);

private:
    void store(int& field, int value, std::uint16_t item);

    int m_dacValue = 0x8000;       // VC-TCXO DAC value
    int m_atCorrection = 0;        // ns
    int m_gpsAntennaDelay = 0;     // ns
    int m_frameClockDelay = 0;     // ns
    int m_extFrameClockDelay = 0;  // ns
    int m_gsmAntennaDelay = 0;     // ns, signed: two words on the wire
};

}  // namespace orvento::records
