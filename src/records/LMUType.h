#pragma once

#include <string>
#include <string_view>

#include "records/DataClass.h"

namespace orvento::records {

// The unit's software type, read right after connecting to check that this program fits the unit
// (object 9). A read that completes tells the main frame with WM_LMU_LINK_EVENT 10; a failed one
// tells the subscribers with WM_LMU_RECORD_DONE while the link is up (a read ended by the link
// going down only leaves the record ready for the next connection). An item the unit cannot give
// reads "N/A".
class CLMUType final : public CDataClass {
public:
    static constexpr std::uint8_t kObject = 9;
    static constexpr std::uint16_t kType = 0x3005;
    static constexpr std::uint16_t kSoftwareVersion = 0x0001;

    explicit CLMUType(const RecordContext& context);

    // The record's items, field by field.
    static std::span<const FieldRow> fieldTable();
    std::span<const FieldRow> fields() const override { return fieldTable(); }

    const std::string& lmuType() const { return m_lmuType; }
    const std::string& softwareVersion() const { return m_softwareVersion; }

    bool StartWrite() override;

protected:
    bool itemUnavailable(std::uint16_t item) override;
    bool canWrite() const override { return false; }
    void readFinished() override;
    void batchFailed(bool reading) override;

private:
    std::string m_lmuType;
    std::string m_softwareVersion;
};

// The type of unit this program is made for.
inline constexpr std::string_view kCompatibleLmuType = "VAZOZ";

// True when a unit of this type runs software this program works with (exact, case-sensitive).
inline bool isCompatibleLmuType(std::string_view type) {
    return type == kCompatibleLmuType;
}

// The text a field shows for an item the unit could not give.
inline constexpr const char* kNotAvailable = "N/A";

}  // namespace orvento::records
