#pragma once

#include <array>
#include <cstddef>

#include "core/WindowMessages.h"
#include "records/DataClass.h"

namespace orvento::records {

// The RTD compensation table (object 15): for up to 15 neighbour cells, the cell identity and the
// delay to compensate.
class CRTDCompensationData final : public CDataClass {
public:
    static constexpr std::uint8_t kObject = 15;
    static constexpr std::uint32_t kReadDone =
        core::WM_RTD_COMPENSATION_DATA_DONE;  // write done: + 1
    static constexpr std::uint16_t kChannelCount = 0x2030;
    static constexpr std::uint16_t kTable = 0x2031;
    static constexpr std::size_t kEntries = 15;
    static constexpr int kDefaultEntryWord = 0x4000;

    explicit CRTDCompensationData(const RecordContext& context);

    // The record's items, field by field.
    static std::span<const FieldRow> fieldTable();
    std::span<const FieldRow> fields() const override { return fieldTable(); }

    int channelCount() const { return m_channelCount; }
    // Entry k of the table (k = 1-15) is index k - 1 of these arrays.
    const std::array<int, kEntries>& ci() const { return m_ci; }
    const std::array<int, kEntries>& entryWord() const { return m_entryWord; }
    const std::array<std::int16_t, kEntries>& delay() const { return m_delay; }  // ns

    // These only store and set modified; queueTable() then queues the two items. A k outside
    // 1-15 changes nothing.
    void setChannelCount(int n);
    void setCi(int k, int ci);
    void setDelay(int k, std::int16_t ns);
    // Queues the channel count and the table for writing; leaves modified as it is.
    void queueTable();

private:
    static constexpr std::size_t kEntryBytes = 6;  // ci, entry word, delay

    static constexpr std::array<int, kEntries> filledEntryWords() {
        std::array<int, kEntries> words{};
        words.fill(kDefaultEntryWord);
        return words;
    }

    int m_channelCount = 0;            // channels to compensate, u16 on the wire
    std::array<int, kEntries> m_ci{};  // cell identities, u16 on the wire
    // The middle word of each entry: sent, never read back.
    std::array<int, kEntries> m_entryWord = filledEntryWords();
    std::array<std::int16_t, kEntries> m_delay{};  // ns
};

}  // namespace orvento::records
