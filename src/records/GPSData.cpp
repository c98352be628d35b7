/*
 * Keeps the GPS record: five setup strings, the reference position, the receiver mode and a
 * checksummed configuration block. All of these are described by a field table that the generic
 * encoding and decoding walk. Setters store a value and queue the item that carries it. The
 * constructor lists the items to read and the items to write, and only the write list holds the
 * configuration block. decodeItem runs the generic decode first and then derives the survey flag
 * from the mode. degreesToCount converts coordinates for both the setters and the writes.
 */
#include "records/GPSData.h"

#include <cmath>

namespace orvento::records {

namespace {

// This tolerance is measured in counts, not degrees.
constexpr double kCountTolerance = 1e-6;  // counts
// These are the int32 limits as doubles, so the range check in degreesToCount runs before any
// cast.
constexpr double kMinCount = -2147483648.0;
constexpr double kMaxCount = 2147483647.0;

// Receiver modes that change the configuration block.
constexpr int kModeSelfSurvey = 2;
constexpr int kModeUseAsSurveyed = 6;

}  // namespace

std::optional<std::int32_t> degreesToCount(double degrees) {
    // Degrees scale to counts; a product within the tolerance snaps to the nearest count, and
    // anything else truncates toward zero. For example, 123456788.9999999 becomes 123456789, while
    // 10000000.5 becomes 10000000 and -10000000.5 becomes -10000000.
    const double counts = degrees * kCountsPerDegree;
    const double nearest = std::round(counts);
    const double whole =
        std::fabs(counts - nearest) < kCountTolerance ? nearest : std::trunc(counts);
    if (!(whole >= kMinCount && whole <= kMaxCount)) return std::nullopt;  // NaN fails too
    return static_cast<std::int32_t>(whole);
}

CGPSData::CGPSData(const RecordContext& context) : CDataClass(context, kObject, kReadDone) {
    // The read list holds the setup strings 0x200C to 0x2010, then the position and the mode; the
    // write list adds the configuration block.
    std::vector<std::uint16_t> items;
    for (std::size_t n = 0; n < kSetupStrings; ++n)
        items.push_back(static_cast<std::uint16_t>(kSetupString1 + n));
    items.push_back(kPosition);
    items.push_back(kReceiverMode);
    std::vector<std::uint16_t> writeItems = items;
    writeItems.push_back(kReceiverConfig);
    setLists(std::move(items), std::move(writeItems));
}

void CGPSData::setSetupString(std::size_t n, std::string text) {
    // An n of 5 or more stores nothing, queues nothing and does not set the record modified.
    if (n >= kSetupStrings) return;
    m_setupStrings[n] = std::move(text);
    QueueItem(static_cast<std::uint16_t>(kSetupString1 + n));
    setModified();
}

bool CGPSData::setLatitude(double degrees) {
    // A coordinate passes when its count fits 32 bits. Nothing is queued here, so the value goes
    // out only once kPosition is queued.
    if (!degreesToCount(degrees)) return false;
    m_latitude = degrees;
    return true;
}

bool CGPSData::setLongitude(double degrees) {
    if (!degreesToCount(degrees)) return false;
    m_longitude = degrees;
    return true;
}

bool CGPSData::setUseAsSurveyed(bool flag) {
    // Clearing the flag is refused only in mode 0; a mode of 2 or 6 lets it be cleared.
    if (!flag && m_receiverMode == 0) return false;
    m_useAsSurveyed = flag;
    // Queuing kPosition sends latitude, longitude, altitude and the flag together, followed by the
    // trailer word.
    QueueItem(kPosition);
    setModified();
    return true;
}

void CGPSData::setReceiverMode(int mode) {
    m_receiverMode = mode;
    // Mode 0 is stored and marks the record modified but queues nothing.
    if (mode != 0) {
        // The mode is queued before the configuration block.
        QueueItem(kReceiverMode);
        QueueItem(kReceiverConfig);
    }
    setModified();
}

std::array<std::uint16_t, CGPSData::kConfigWords + 1> CGPSData::receiverConfig() const {
    // Every word not set below is 0.
    std::array<std::uint16_t, kConfigWords + 1> words{};
    words[7] = 24;
    words[15] = 1;
    words[17] = 20;
    // Only modes 2 and 6 change the block; any other mode keeps the defaults.
    if (m_receiverMode == kModeSelfSurvey) {
        words[3] = 3;
        words[7] = 1;
    } else if (m_receiverMode == kModeUseAsSurveyed) {
        words[3] = 6;
        words[4] = 1;
    }
    // The last word makes all of them sum to 0 modulo 65536.
    std::uint16_t sum = 0;
    // The 16-bit sum wraps. In mode 0 the words sum to 24 + 1 + 20 = 45, so the last word is
    // 65491. A sum of 0 gives 0x10000, which the cast turns into 0.
    for (std::size_t i = 0; i < kConfigWords; ++i)
        sum = static_cast<std::uint16_t>(sum + words[i]);
    words[kConfigWords] = static_cast<std::uint16_t>(0x10000 - sum);
    return words;
}

bool CGPSData::decodeItem(std::uint16_t item, const core::LmuMessage& a) {
    // When the base decode fails, no field is stored and the survey flag keeps its old value.
    if (!CDataClass::decodeItem(item, a)) return false;
    // Modes 2 and 3 announce a self survey at the next reset, unless the position is to be used
    // as surveyed. (The mode itself is kept too, so that a record read and written back leaves
    // the unit's mode as it was.)
    if (item == kReceiverMode)
        m_startSurvey = (m_receiverMode == 2 || m_receiverMode == 3) && !m_useAsSurveyed;
    return true;
}

namespace {

// Each instance returns one fixed setup string and ignores the element index.
template <std::size_t N>
FieldValue setupString(const CDataClass& record, std::size_t) {
    return static_cast<const CGPSData&>(record).setupStrings()[N];
}

// Each element rebuilds the whole block for the current mode and takes one word from it.
FieldValue configWord(const CDataClass& record, std::size_t element) {
    return std::int64_t{static_cast<const CGPSData&>(record).receiverConfig()[element]};
}

}  // namespace

std::span<const FieldRow> CGPSData::fieldTable() {
    using R = CGPSData;
    // The position value holds latitude at 0, longitude at 4, altitude at 8 and the flag as a word
    // at 12. Because the flag row carries Trailer, a write ends with kTrailerWord. The
    // configuration row is write-only, has 22 words 2 bytes apart and no store.
    static const FieldRow kFields[] = {
        {.item = CGPSData::kSetupString1,
         .name = "setupString1",
         .encoding = Encoding::Text,
         .textLimit = 81,
         .get = setupString<0>,
         .store =
             [](CDataClass& r, std::size_t, const FieldValue& v) {
                 // Each lambda stores the text read for one setup string into its own array slot.
                 assignValue(static_cast<R&>(r).m_setupStrings[0], v);
             }},
        {.item = CGPSData::kSetupString1 + 1,
         .name = "setupString2",
         .encoding = Encoding::Text,
         .textLimit = 81,
         .get = setupString<1>,
         .store =
             [](CDataClass& r, std::size_t, const FieldValue& v) {
                 assignValue(static_cast<R&>(r).m_setupStrings[1], v);
             }},
        {.item = CGPSData::kSetupString1 + 2,
         .name = "setupString3",
         .encoding = Encoding::Text,
         .textLimit = 81,
         .get = setupString<2>,
         .store =
             [](CDataClass& r, std::size_t, const FieldValue& v) {
                 assignValue(static_cast<R&>(r).m_setupStrings[2], v);
             }},
        {.item = CGPSData::kSetupString1 + 3,
         .name = "setupString4",
         .encoding = Encoding::Text,
         .textLimit = 81,
         .get = setupString<3>,
         .store =
             [](CDataClass& r, std::size_t, const FieldValue& v) {
                 assignValue(static_cast<R&>(r).m_setupStrings[3], v);
             }},
        {.item = CGPSData::kSetupString1 + 4,
         .name = "setupString5",
         .encoding = Encoding::Text,
         .textLimit = 81,
         .get = setupString<4>,
         .store =
             [](CDataClass& r, std::size_t, const FieldValue& v) {
                 assignValue(static_cast<R&>(r).m_setupStrings[4], v);
             }},
        {.item = R::kPosition,
         .name = "latitude",
         .encoding = Encoding::Coordinate,
         .offset = 0,
         .unit = "degrees",
         .scale = kCountsPerDegree,
         .range = kCoordinateRange,
         .settingRange = ValueRange{-90, 90},
         .get = getField<R, &R::latitude>,
         .store = storeField<R, &R::m_latitude>},
        {.item = R::kPosition,
         .name = "longitude",
         .encoding = Encoding::Coordinate,
         .offset = 4,
         .unit = "degrees",
         .scale = kCountsPerDegree,
         .range = kCoordinateRange,
         .settingRange = ValueRange{-180, 180},
         .get = getField<R, &R::longitude>,
         .store = storeField<R, &R::m_longitude>},
        {.item = R::kPosition,
         .name = "altitude",
         .encoding = Encoding::I32,
         .offset = 8,
         .unit = "cm",
         .range = kI32Range,
         .get = getField<R, &R::altitude>,
         .store = storeField<R, &R::m_altitude>},
        {.item = R::kPosition,
         .name = "useAsSurveyed",
         .offset = 12,
         .range = kU16Range,
         .settingRange = ValueRange{0, 1},
         .rule = ItemRule::Trailer,
         .get = getField<R, &R::useAsSurveyed>,
         .store = storeField<R, &R::m_useAsSurveyed>},
        {.item = R::kReceiverConfig,
         .name = "receiverConfig",
         .range = kU16Range,
         .access = FieldAccess::Write,
         .count = R::kConfigWords + 1,
         .stride = 2,
         .rule = ItemRule::Checksum,
         .get = configWord},
        {.item = R::kReceiverMode,
         .name = "receiverMode",
         .range = kU16Range,
         .rule = ItemRule::AfterRead,
         .get = getField<R, &R::receiverMode>,
         .store = storeField<R, &R::m_receiverMode>},
        {.item = R::kSelfSurveyTime,
         .name = "selfSurveyTime",
         .unit = "h",
         .range = kU16Range,
         .get = getField<R, &R::selfSurveyTime>,
         .store = storeField<R, &R::m_selfSurveyTime>},
    };
    // The span points into the function's static array, so it stays valid after the call.
    return kFields;
}

}  // namespace orvento::records
