#pragma once

#include <string>

#include "core/WindowMessages.h"
#include "records/DataClass.h"

namespace orvento::records {

// The unit's version texts and serial number (object 9, read only). An item the unit cannot give
// reads "N/A" and the read goes on.
class CVersionData final : public CDataClass {
public:
    static constexpr std::uint8_t kObject = 9;
    static constexpr std::uint32_t kReadDone = core::WM_VERSION_DATA_DONE;
    static constexpr std::uint16_t kSoftwareVersion = 0x0001;
    static constexpr std::uint16_t kDspVersion = 0x0006;
    static constexpr std::uint16_t kGpsVersion = 0x0005;
    static constexpr std::uint16_t kFpgaVersion = 0x0004;
    static constexpr std::uint16_t kHwVersion = 0x0010;
    static constexpr std::uint16_t kSerialNumber = 0x4006;

    explicit CVersionData(const RecordContext& context);

    // The record's items, field by field.
    static std::span<const FieldRow> fieldTable();
    std::span<const FieldRow> fields() const override { return fieldTable(); }

    const std::string& softwareVersion() const { return m_softwareVersion; }  // "SW Version:"
    const std::string& dspVersion() const { return m_dspVersion; }            // "DSP SW Version:"
    const std::string& gpsVersion() const { return m_gpsVersion; }            // "GPS SW Version:"
    const std::string& fpgaVersion() const { return m_fpgaVersion; }          // "FPGA Version:"
    const std::string& hwVersion() const { return m_hwVersion; }              // "HW Version:"
    const std::string& serialNumber() const { return m_serialNumber; }        // "Serial Number:"

    bool StartWrite() override;

    // The hardware version a code stands for: 1 "RFL-2", 5 "RFL-1", anything else "N/A".
    static std::string hardwareName(std::uint16_t code);

protected:
    bool decodeItem(std::uint16_t item, const core::LmuMessage& answer) override;
    bool itemUnavailable(std::uint16_t item) override;
    bool canWrite() const override { return false; }

private:
    std::string m_softwareVersion;
    std::string m_dspVersion;
    std::string m_gpsVersion;
    std::string m_fpgaVersion;
    std::string m_hwVersion;
    std::string m_serialNumber;
};

}  // namespace orvento::records
