#include "cli/RecordFields.h"

#include "cli/FieldParsing.h"

#include <cstdint>
#include <type_traits>

#include "records/ClockTimingData.h"
#include "records/GPSData.h"
#include "records/GSMData.h"
#include "records/LMUType.h"
#include "records/Q1Data.h"
#include "records/RFData.h"
#include "records/RTDCompensationData.h"
#include "records/SystemData.h"
#include "records/UserData.h"
#include "records/VersionData.h"

namespace orvento::cli {

namespace {

using records::CDataClass;

// Why a record refuses a value in its present state; empty when the setter stored it.
using Refusal = std::optional<std::string>;

// Builds the field list of record type R. A setter returns nothing when it always stores the value,
// or a Refusal when the record can refuse it. Either way the field then reads the record back: a
// value refused, or held otherwise than given, is reported instead of being written silently.
template <class R>
class Fields {
public:
    using Items = std::vector<std::uint16_t>;

    // An integer field, writable when set is given.
    template <class Set = std::function<void(R&, long)>>
    Fields& integer(std::string name, std::string unit, Items items,
                    std::function<long(const R&)> get, Set set = {}, long min = 0, long max = 0) {
        FieldEntry f{std::move(name), std::move(unit), std::move(items), json(get), {}};
        if (isGiven(set)) {
            f.set = [get, set, min, max, n = f.name](
                        CDataClass& r, std::string_view text) -> std::optional<FieldError> {
                std::string error;
                const auto v = parseInteger(text, min, max, error);
                if (!v) return FieldError{FieldError::Kind::BadText, n + " " + error};
                return storeChecked(n, text, get, set, static_cast<R&>(r), *v);
            };
        }
        m_fields.push_back(std::move(f));
        return *this;
    }

    // A decimal field.
    template <class Set>
    Fields& number(std::string name, std::string unit, Items items,
                   std::function<double(const R&)> get, Set set, double min, double max) {
        FieldEntry f{std::move(name), std::move(unit), std::move(items), json(get), {}};
        f.set = [get, set, min, max, n = f.name](
                    CDataClass& r, std::string_view text) -> std::optional<FieldError> {
            std::string error;
            const auto v = parseNumber(text, min, max, error);
            if (!v) return FieldError{FieldError::Kind::BadText, n + " " + error};
            return storeChecked(n, text, get, set, static_cast<R&>(r), *v);
        };
        m_fields.push_back(std::move(f));
        return *this;
    }

    // A text field of at most maxLength characters (a NUL ends it on the wire, so none inside).
    template <class Set = std::function<void(R&, std::string)>>
    Fields& text(std::string name, Items items, std::function<std::string(const R&)> get,
                 Set set = {}, std::size_t maxLength = 0) {
        FieldEntry f{std::move(name), "", std::move(items), json(get), {}};
        if (isGiven(set)) {
            f.set = [get, set, maxLength, n = f.name](
                        CDataClass& r, std::string_view value) -> std::optional<FieldError> {
                if (value.size() > maxLength || value.find('\0') != std::string_view::npos)
                    return FieldError{FieldError::Kind::BadText, n + " must be a text of at most " +
                                                                     std::to_string(maxLength) +
                                                                     " characters"};
                return storeChecked(n, value, get, set, static_cast<R&>(r), std::string(value));
            };
        }
        m_fields.push_back(std::move(f));
        return *this;
    }

    std::vector<FieldEntry> take() { return std::move(m_fields); }

private:
    template <class Get>
    static std::function<nlohmann::ordered_json(const CDataClass&)> json(Get get) {
        return [get](const CDataClass& r) {
            return nlohmann::ordered_json(get(static_cast<const R&>(r)));
        };
    }

    template <class Set>
    static bool isGiven(const Set& set) {
        if constexpr (std::is_constructible_v<bool, const Set&>)
            return static_cast<bool>(set);
        else
            return true;
    }

    // Calls the setter, then reads the field back: the value given must be what the record holds.
    template <class Get, class Set, class V>
    static std::optional<FieldError> storeChecked(const std::string& name, std::string_view text,
                                                  const Get& get, const Set& set, R& r, V v) {
        Refusal refusal;
        if constexpr (std::is_void_v<std::invoke_result_t<const Set&, R&, V>>)
            set(r, v);
        else
            refusal = set(r, v);
        if (!refusal) {
            const auto held = get(r);
            if (held == v) return std::nullopt;
            refusal = "the record holds " + valueText(nlohmann::ordered_json(held)) + " instead";
        }
        return FieldError{FieldError::Kind::NotTaken,
                          name + "=" + std::string(text) + " is not taken: " + *refusal};
    }

    std::vector<FieldEntry> m_fields;
};

template <class R>
std::function<std::unique_ptr<CDataClass>(const records::RecordContext&)> maker() {
    return [](const records::RecordContext& c) { return std::make_unique<R>(c); };
}

RecordTable typeRecord() {
    using R = records::CLMUType;
    return {"type", "the unit's software type and version (read only)", maker<R>(),
            Fields<R>()
                .text("lmuType", {R::kType}, [](const R& r) { return r.lmuType(); })
                .text("softwareVersion", {R::kSoftwareVersion},
                      [](const R& r) { return r.softwareVersion(); })
                .take()};
}

RecordTable versionRecord() {
    using R = records::CVersionData;
    return {
        "version", "version texts and serial number (read only)", maker<R>(),
        Fields<R>()
            .text("softwareVersion", {R::kSoftwareVersion},
                  [](const R& r) { return r.softwareVersion(); })
            .text("dspVersion", {R::kDspVersion}, [](const R& r) { return r.dspVersion(); })
            .text("gpsVersion", {R::kGpsVersion}, [](const R& r) { return r.gpsVersion(); })
            .text("fpgaVersion", {R::kFpgaVersion}, [](const R& r) { return r.fpgaVersion(); })
            .text("hwVersion", {R::kHwVersion}, [](const R& r) { return r.hwVersion(); })
            .text("serialNumber", {R::kSerialNumber}, [](const R& r) { return r.serialNumber(); })
            .take()};
}

RecordTable systemRecord() {
    using R = records::CSystemData;
    Fields<R> f;
    f.integer(
         "autoClockOutput", "", {R::kAutoClockOutput},
         [](const R& r) { return r.autoClockOutput(); },
         [](R& r, long v) { r.setAutoClockOutput(static_cast<int>(v)); }, 0, 1)
        .integer(
            "alarms", "", {R::kAlarms}, [](const R& r) { return r.alarms(); },
            [](R& r, long v) { r.setAlarms(static_cast<int>(v)); }, 0, 2);
    for (std::size_t i = 0; i < R::kNeighbours; ++i) {
        f.integer(
            "neighbour" + std::to_string(i + 1), "", {R::kNeighbourList},
            [i](const R& r) { return r.neighbourList()[i]; },
            [i](R& r, long v) { r.setNeighbour(i, static_cast<std::uint16_t>(v)); }, 0, 65535);
    }
    f.integer(
         "frameNumberOffset", "", {R::kFrameNumberOffset},
         [](const R& r) { return r.frameNumberOffset(); },
         [](R& r, long v) { r.setFrameNumberOffset(static_cast<int>(v)); }, 0, 65535)
        .integer(
            "btsType", "", {R::kBtsType}, [](const R& r) { return r.btsType(); },
            [](R& r, long v) { r.setBtsType(static_cast<int>(v)); }, 0, 255)
        .integer(
            "timeSlotOffset", "", {R::kTimeSlotOffset},
            [](const R& r) { return r.timeSlotOffset(); },
            [](R& r, long v) { r.setTimeSlotOffset(static_cast<int>(v)); }, 0, 7);
    return {"system", "system parameters", maker<R>(), f.take()};
}

RecordTable userRecord() {
    using R = records::CUserData;
    return {"user", "installer's information", maker<R>(),
            Fields<R>()
                .text(
                    "userName", {R::kUserName}, [](const R& r) { return r.userName(); },
                    [](R& r, std::string v) { r.setUserName(std::move(v)); }, 29)
                .integer(
                    "year", "", {R::kDate}, [](const R& r) { return r.year(); },
                    [](R& r, long v) { r.setYear(static_cast<int>(v)); }, 1, 9999)
                .integer(
                    "month", "", {R::kDate}, [](const R& r) { return r.month(); },
                    [](R& r, long v) { r.setMonth(static_cast<int>(v)); }, 1, 12)
                .integer(
                    "day", "", {R::kDate}, [](const R& r) { return r.day(); },
                    [](R& r, long v) { r.setDay(static_cast<int>(v)); }, 1, 31)
                .text(
                    "comments", {R::kComments}, [](const R& r) { return r.comments(); },
                    [](R& r, std::string v) { r.setComments(std::move(v)); }, 99)
                .text(
                    "actions", {R::kActions}, [](const R& r) { return r.actions(); },
                    [](R& r, std::string v) { r.setActions(std::move(v)); }, 99)
                .take()};
}

RecordTable gpsRecord() {
    using R = records::CGPSData;
    static constexpr const char* kCoordinateRefused =
        "the unit counts a coordinate in a signed 32-bit number of 10^-7 degree, which it "
        "overflows";
    Fields<R> f;
    for (std::size_t n = 0; n < R::kSetupStrings; ++n) {
        f.text(
            "setupString" + std::to_string(n + 1),
            {static_cast<std::uint16_t>(R::kSetupString1 + n)},
            [n](const R& r) { return r.setupStrings()[n]; },
            [n](R& r, std::string v) { r.setSetupString(n, std::move(v)); }, 81);
    }
    f.number(
         "latitude", "degrees", {R::kPosition}, [](const R& r) { return r.latitude(); },
         [](R& r, double v) -> Refusal {
             if (r.setLatitude(v)) return std::nullopt;
             return kCoordinateRefused;
         },
         -90.0, 90.0)
        .number(
            "longitude", "degrees", {R::kPosition}, [](const R& r) { return r.longitude(); },
            [](R& r, double v) -> Refusal {
                if (r.setLongitude(v)) return std::nullopt;
                return kCoordinateRefused;
            },
            -180.0, 180.0)
        .integer(
            "altitude", "cm", {R::kPosition}, [](const R& r) { return r.altitude(); },
            [](R& r, long v) { r.setAltitude(static_cast<int>(v)); }, INT32_MIN, INT32_MAX)
        .integer(
            "useAsSurveyed", "", {R::kPosition},
            [](const R& r) { return r.useAsSurveyed() ? 1 : 0; },
            [](R& r, long v) -> Refusal {
                if (r.setUseAsSurveyed(v != 0)) return std::nullopt;
                return "the flag is cleared only while a receiver mode is set, and receiverMode is "
                       "0; give receiverMode=2 or receiverMode=6 before it";
            },
            0, 1)
        .integer(
            "receiverMode", "", {R::kReceiverMode}, [](const R& r) { return r.receiverMode(); },
            [](R& r, long v) { r.setReceiverMode(static_cast<int>(v)); }, 0, 65535)
        .integer(
            "selfSurveyTime", "h", {R::kSelfSurveyTime},
            [](const R& r) { return r.selfSurveyTime(); },
            [](R& r, long v) { r.setSelfSurveyTime(static_cast<std::uint16_t>(v)); }, 0, 65535)
        .integer("startSurvey", "", {}, [](const R& r) { return r.startSurvey() ? 1 : 0; });
    return {"gps", "GPS set-up and reference position", maker<R>(), f.take()};
}

RecordTable gsmRecord() {
    using R = records::CGSMData;
    return {"gsm", "GSM band: 0 900/1800 MHz, 1 850/1900 MHz", maker<R>(),
            Fields<R>()
                .integer(
                    "band", "", {R::kBand}, [](const R& r) { return r.band(); },
                    [](R& r, long v) { r.setBand(static_cast<int>(v)); }, 0, 1)
                .take()};
}

RecordTable rfRecord() {
    using R = records::CRFData;
    return {"rf", "delays of the time calculation", maker<R>(),
            Fields<R>()
                .integer("dacValue", "", {R::kDacValue}, [](const R& r) { return r.dacValue(); })
                .integer("atCorrection", "ns", {R::kAtCorrection},
                         [](const R& r) { return r.atCorrection(); })
                .integer(
                    "gpsAntennaDelay", "ns", {R::kGpsAntennaDelay},
                    [](const R& r) { return r.gpsAntennaDelay(); },
                    [](R& r, long v) { r.setGpsAntennaDelay(static_cast<int>(v)); }, 0, 65535)
                .integer(
                    "frameClockDelay", "ns", {R::kFrameClockDelay},
                    [](const R& r) { return r.frameClockDelay(); },
                    [](R& r, long v) { r.setFrameClockDelay(static_cast<int>(v)); }, 0, 65535)
                .integer(
                    "extFrameClockDelay", "ns", {R::kExtFrameClockDelay},
                    [](const R& r) { return r.extFrameClockDelay(); },
                    [](R& r, long v) { r.setExtFrameClockDelay(static_cast<int>(v)); }, 0, 65535)
                .integer(
                    "gsmAntennaDelay", "ns", {R::kGsmAntennaDelay},
                    [](const R& r) { return r.gsmAntennaDelay(); },
                    [](R& r, long v) { r.setGsmAntennaDelay(static_cast<int>(v)); }, -65535, 65535)
                .take()};
}

RecordTable q1Record() {
    using R = records::CQ1Data;
    return {"q1", "Q1 bus settings", maker<R>(),
            Fields<R>()
                .integer(
                    "q1Address", "", {R::kQ1Address}, [](const R& r) { return r.q1Address(); },
                    [](R& r, long v) { r.setQ1Address(static_cast<int>(v)); }, 0, 65535)
                .integer(
                    "q1Speed", "", {R::kQ1Speed}, [](const R& r) { return r.q1Speed(); },
                    [](R& r, long v) { r.setQ1Speed(static_cast<int>(v)); }, 0, 65535)
                .take()};
}

RecordTable rtdRecord() {
    using R = records::CRTDCompensationData;
    Fields<R> f;
    f.integer(
        "channelCount", "", {R::kChannelCount}, [](const R& r) { return r.channelCount(); },
        [](R& r, long v) { r.setChannelCount(static_cast<int>(v)); }, 0, 15);
    for (std::size_t i = 0; i < R::kEntries; ++i) {
        const int k = static_cast<int>(i) + 1;
        f.integer(
             "ci" + std::to_string(k), "", {R::kTable}, [i](const R& r) { return r.ci()[i]; },
             [k](R& r, long v) { r.setCi(k, static_cast<int>(v)); }, 0, 65535)
            .integer(
                "delay" + std::to_string(k), "ns", {R::kTable},
                [i](const R& r) { return r.delay()[i]; },
                [k](R& r, long v) { r.setDelay(k, static_cast<std::int16_t>(v)); }, -32768, 32767);
    }
    return {"rtd", "RTD compensation of neighbours N1-N15", maker<R>(), f.take()};
}

RecordTable clockRecord() {
    using R = records::CClockTimingData;
    const std::vector<std::uint16_t> timing = {R::kAlarmTimes, R::kClockDisable};
    return {
        "clock", "clock-out timing", maker<R>(),
        Fields<R>()
            .text("softwareVersion", {R::kSoftwareVersion},
                  [](const R& r) { return r.softwareVersion(); })
            .integer("fixLostAlarmTime", "s", {R::kAlarmTimes},
                     [](const R& r) { return r.fixLostAlarmTime(); })
            .integer(
                "clocksOutAlarmTime", "s", timing,
                [](const R& r) { return r.clocksOutAlarmTime(); },
                [](R& r, long v) { r.setClocksOutAlarmTime(static_cast<int>(v)); }, 1, 240)
            .integer(
                "clockDisableTime", "s", timing, [](const R& r) { return r.clockDisableTime(); },
                [](R& r, long v) { r.setClockDisableTime(static_cast<int>(v)); }, 0, 60)
            .take()};
}

}  // namespace

bool RecordTable::writable() const {
    for (const auto& f : fields)
        if (f.set) return true;
    return false;
}

const FieldEntry* RecordTable::field(std::string_view wanted) const {
    for (const auto& f : fields)
        if (f.name == wanted) return &f;
    return nullptr;
}

const std::vector<RecordTable>& recordTables() {
    static const std::vector<RecordTable> tables = {
        typeRecord(), versionRecord(), systemRecord(), userRecord(), gpsRecord(),
        gsmRecord(),  rfRecord(),      q1Record(),     rtdRecord(),  clockRecord()};
    return tables;
}

const RecordTable* findRecord(std::string_view name) {
    for (const auto& r : recordTables())
        if (r.name == name) return &r;
    return nullptr;
}

std::string valueText(const nlohmann::ordered_json& value) {
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        return s.empty() ? "\"\"" : s;
    }
    return value.dump();
}

}  // namespace orvento::cli
