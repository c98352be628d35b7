#include "records/RTDCompensationData.h"

namespace orvento::records {

namespace {

// Index of entry k (1-15), or empty when k names no entry.
std::optional<std::size_t> entryIndex(int k) {
    if (k < 1 || k > static_cast<int>(CRTDCompensationData::kEntries)) return std::nullopt;
    return static_cast<std::size_t>(k - 1);
}

}  // namespace

CRTDCompensationData::CRTDCompensationData(const RecordContext& context)
    : CDataClass(context, kObject, kReadDone) {
    setLists({kChannelCount, kTable}, {kChannelCount, kTable});
}

void CRTDCompensationData::setChannelCount(int n) {
    m_channelCount = n;
    setModified();
}

void CRTDCompensationData::setCi(int k, int ci) {
    const auto i = entryIndex(k);
    if (!i) return;
    m_ci[*i] = ci;
    setModified();
}

void CRTDCompensationData::setDelay(int k, std::int16_t ns) {
    const auto i = entryIndex(k);
    if (!i) return;
    m_delay[*i] = ns;
    setModified();
}

void CRTDCompensationData::queueTable() {
    QueueItem(kChannelCount);
    QueueItem(kTable);
}

std::optional<Bytes> CRTDCompensationData::encodeItem(std::uint16_t item) const {
    ValueWriter v;
    switch (item) {
        case kChannelCount:
            return v.u16(static_cast<std::uint16_t>(m_channelCount)).take();
        case kTable:
            for (std::size_t i = 0; i < kEntries; ++i)
                v.u16(static_cast<std::uint16_t>(m_ci[i]))
                    .u16(static_cast<std::uint16_t>(m_entryWord[i]))
                    .u16(static_cast<std::uint16_t>(m_delay[i]));
            return v.take();
        default:
            return std::nullopt;
    }
}

bool CRTDCompensationData::decodeItem(std::uint16_t item, const core::LmuMessage& a) {
    std::uint16_t w = 0;
    switch (item) {
        case kChannelCount:
            if (!answer::u16(a, 0, w)) return false;
            m_channelCount = w;
            return true;
        case kTable: {
            // Taken whole or not at all; the entry words keep what this record holds.
            std::array<int, kEntries> ci{};
            std::array<std::int16_t, kEntries> delay{};
            for (std::size_t i = 0; i < kEntries; ++i) {
                const auto at = static_cast<std::int32_t>(kEntryBytes * i);
                std::uint16_t d = 0;
                if (!answer::u16(a, at, w) || !answer::u16(a, at + 4, d)) return false;
                ci[i] = w;
                delay[i] = static_cast<std::int16_t>(d);
            }
            m_ci = ci;
            m_delay = delay;
            return true;
        }
        default:
            return false;
    }
}

std::span<const FieldSpec> CRTDCompensationData::fieldTable() {
    using R = CRTDCompensationData;
    static const FieldSpec kFields[] = {
        {.item = R::kChannelCount,
         .name = "channelCount",
         .range = kU16Range,
         .settingRange = ValueRange{0, 15},
         .get = getField<R, &R::channelCount>},
        {.item = R::kTable,
         .name = "ci",
         .offset = 0,
         .range = kU16Range,
         .count = R::kEntries,
         .stride = 6,
         .get = getElement<R, &R::ci>},
        {.item = R::kTable,
         .name = "entryWord",
         .offset = 2,
         .range = kU16Range,
         .access = FieldAccess::Write,
         .count = R::kEntries,
         .stride = 6,
         .get = getElement<R, &R::entryWord>},
        {.item = R::kTable,
         .name = "delay",
         .encoding = Encoding::I16,
         .offset = 4,
         .unit = "ns",
         .range = kI16Range,
         .count = R::kEntries,
         .stride = 6,
         .get = getElement<R, &R::delay>},
    };
    return kFields;
}

}  // namespace orvento::records
