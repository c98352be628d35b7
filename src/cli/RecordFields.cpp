#include "cli/RecordFields.h"

#include "cli/FieldParsing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <variant>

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

// Builds the field list of record type R from its field table: each field shown is named in the
// table, which gives its items, unit, range and value. A setter returns nothing when it always
// stores the value, or a Refusal when the record can refuse it. Either way the field then reads
// the record back: a value refused, or held otherwise than given, is reported instead of being
// written silently.
template <class R>
class Fields {
public:
    using Items = std::vector<std::uint16_t>;

    // An integer field (a list element by its element name), writable when set is given; a write
    // also queues extraItems.
    template <class Set = std::function<void(R&, long)>>
    Fields& integer(const std::string& name, Set set = {}, const Items& extraItems = {}) {
        const Found found = find(name);
        FieldEntry f = entry(found, extraItems);
        if (isGiven(set)) {
            const auto range = found.row->validRange();
            const auto min = static_cast<long>(range.min), max = static_cast<long>(range.max);
            f.set = [found, set, min, max](CDataClass& r,
                                           std::string_view text) -> std::optional<FieldError> {
                const std::string n = found.name;
                std::string error;
                const auto v = parseInteger(text, min, max, error);
                if (!v) return FieldError{FieldError::Kind::BadText, n + " " + error};
                return storeChecked(found, text, set, static_cast<R&>(r), *v);
            };
        }
        m_fields.push_back(std::move(f));
        return *this;
    }

    // A decimal field.
    template <class Set>
    Fields& number(const std::string& name, Set set) {
        const Found found = find(name);
        FieldEntry f = entry(found, {});
        const auto range = found.row->validRange();
        f.set = [found, set, range](CDataClass& r,
                                    std::string_view text) -> std::optional<FieldError> {
            std::string error;
            const auto v = parseNumber(text, range.min, range.max, error);
            if (!v) return FieldError{FieldError::Kind::BadText, found.name + " " + error};
            return storeChecked(found, text, set, static_cast<R&>(r), *v);
        };
        m_fields.push_back(std::move(f));
        return *this;
    }

    // A text field (a NUL ends it on the wire, so none inside).
    template <class Set = std::function<void(R&, std::string)>>
    Fields& text(const std::string& name, Set set = {}) {
        const Found found = find(name);
        FieldEntry f = entry(found, {});
        if (isGiven(set)) {
            const std::size_t maxLength = found.row->textLimit;
            f.set = [found, set, maxLength](CDataClass& r,
                                            std::string_view value) -> std::optional<FieldError> {
                if (value.size() > maxLength || value.find('\0') != std::string_view::npos)
                    return FieldError{FieldError::Kind::BadText,
                                      found.name + " must be a text of at most " +
                                          std::to_string(maxLength) + " characters"};
                return storeChecked(found, value, set, static_cast<R&>(r), std::string(value));
            };
        }
        m_fields.push_back(std::move(f));
        return *this;
    }

    // A read-only field the record derives from others (no item of its own).
    Fields& derived(std::string name, std::function<long(const R&)> get) {
        m_fields.push_back({std::move(name),
                            "",
                            {},
                            [get](const CDataClass& r) {
                                return nlohmann::ordered_json(get(static_cast<const R&>(r)));
                            },
                            {}});
        return *this;
    }

    std::vector<FieldEntry> take() { return std::move(m_fields); }

private:
    // A field of the table by its name (element of a list, or the field itself).
    struct Found {
        std::string name;
        const records::FieldRow* row = nullptr;
        std::size_t element = 0;
    };

    static Found find(const std::string& name) {
        const records::FieldRow* row = records::findField(R::fieldTable(), name);
        // The record types' tables are fixed: a name missing from them is a fault of this file.
        if (row == nullptr) std::abort();
        std::size_t element = 0;
        while (row->elementName(element) != name)
            ++element;
        return {name, row, element};
    }

    // The field's entry: every item that carries a field of this name, then extraItems.
    static FieldEntry entry(const Found& found, const Items& extraItems) {
        Items items;
        for (const records::FieldRow& f : R::fieldTable())
            if (f.name == found.row->name) items.push_back(f.item);
        for (std::uint16_t item : extraItems)
            if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
        return {found.name,
                std::string(found.row->unit),
                std::move(items),
                [found](const CDataClass& r) { return json(found.row->get(r, found.element)); },
                {}};
    }

    static nlohmann::ordered_json json(const records::FieldValue& value) {
        return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value);
    }

    template <class Set>
    static bool isGiven(const Set& set) {
        if constexpr (std::is_constructible_v<bool, const Set&>)
            return static_cast<bool>(set);
        else
            return true;
    }

    // Calls the setter, then reads the field back: the value given must be what the record holds.
    template <class Set, class V>
    static std::optional<FieldError> storeChecked(const Found& found, std::string_view text,
                                                  const Set& set, R& r, V v) {
        Refusal refusal;
        if constexpr (std::is_void_v<std::invoke_result_t<const Set&, R&, V>>)
            set(r, v);
        else
            refusal = set(r, v);
        if (!refusal) {
            const records::FieldValue held = found.row->get(r, found.element);
            if (held == records::FieldValue(toValue(v))) return std::nullopt;
            refusal = "the record holds " + valueText(json(held)) + " instead";
        }
        return FieldError{FieldError::Kind::NotTaken,
                          found.name + "=" + std::string(text) + " is not taken: " + *refusal};
    }

    static records::FieldValue toValue(long v) { return std::int64_t{v}; }
    static records::FieldValue toValue(double v) { return v; }
    static records::FieldValue toValue(std::string v) { return v; }

    std::vector<FieldEntry> m_fields;
};

template <class R>
std::function<std::unique_ptr<CDataClass>(const records::RecordContext&)> maker() {
    return [](const records::RecordContext& c) { return std::make_unique<R>(c); };
}

RecordTable typeRecord() {
    using R = records::CLMUType;
    return {"type", "the unit's software type and version (read only)", maker<R>(),
            Fields<R>().text("lmuType").text("softwareVersion").take()};
}

RecordTable versionRecord() {
    using R = records::CVersionData;
    return {"version", "version texts and serial number (read only)", maker<R>(),
            Fields<R>()
                .text("softwareVersion")
                .text("dspVersion")
                .text("gpsVersion")
                .text("fpgaVersion")
                .text("hwVersion")
                .text("serialNumber")
                .take()};
}

RecordTable systemRecord() {
    using R = records::CSystemData;
    Fields<R> f;
    f.integer("autoClockOutput", [](R& r, long v) {
         r.setAutoClockOutput(static_cast<int>(v));
     }).integer("alarms", [](R& r, long v) { r.setAlarms(static_cast<int>(v)); });
    for (std::size_t i = 0; i < R::kNeighbours; ++i) {
        f.integer("neighbour" + std::to_string(i + 1),
                  [i](R& r, long v) { r.setNeighbour(i, static_cast<std::uint16_t>(v)); });
    }
    f.integer("frameNumberOffset",
              [](R& r, long v) { r.setFrameNumberOffset(static_cast<int>(v)); })
        .integer("btsType", [](R& r, long v) { r.setBtsType(static_cast<int>(v)); })
        .integer("timeSlotOffset", [](R& r, long v) { r.setTimeSlotOffset(static_cast<int>(v)); });
    return {"system", "system parameters", maker<R>(), f.take()};
}

RecordTable userRecord() {
    using R = records::CUserData;
    return {"user", "installer's information", maker<R>(),
            Fields<R>()
                .text("userName", [](R& r, std::string v) { r.setUserName(std::move(v)); })
                .integer("year", [](R& r, long v) { r.setYear(static_cast<int>(v)); })
                .integer("month", [](R& r, long v) { r.setMonth(static_cast<int>(v)); })
                .integer("day", [](R& r, long v) { r.setDay(static_cast<int>(v)); })
                .text("comments", [](R& r, std::string v) { r.setComments(std::move(v)); })
                .text("actions", [](R& r, std::string v) { r.setActions(std::move(v)); })
                .take()};
}

RecordTable gpsRecord() {
    using R = records::CGPSData;
    static constexpr const char* kCoordinateRefused =
        "the unit counts a coordinate in a signed 32-bit number of 10^-7 degree, which it "
        "overflows";
    Fields<R> f;
    for (std::size_t n = 0; n < R::kSetupStrings; ++n) {
        f.text("setupString" + std::to_string(n + 1),
               [n](R& r, std::string v) { r.setSetupString(n, std::move(v)); });
    }
    f.number("latitude",
             [](R& r, double v) -> Refusal {
                 if (r.setLatitude(v)) return std::nullopt;
                 return kCoordinateRefused;
             })
        .number("longitude",
                [](R& r, double v) -> Refusal {
                    if (r.setLongitude(v)) return std::nullopt;
                    return kCoordinateRefused;
                })
        .integer("altitude", [](R& r, long v) { r.setAltitude(static_cast<int>(v)); })
        .integer("useAsSurveyed",
                 [](R& r, long v) -> Refusal {
                     if (r.setUseAsSurveyed(v != 0)) return std::nullopt;
                     return "the flag is cleared only while a receiver mode is set, and "
                            "receiverMode is 0; give receiverMode=2 or receiverMode=6 before it";
                 })
        .integer("receiverMode", [](R& r, long v) { r.setReceiverMode(static_cast<int>(v)); })
        .integer("selfSurveyTime",
                 [](R& r, long v) { r.setSelfSurveyTime(static_cast<std::uint16_t>(v)); })
        .derived("startSurvey", [](const R& r) { return r.startSurvey() ? 1 : 0; });
    return {"gps", "GPS set-up and reference position", maker<R>(), f.take()};
}

RecordTable gsmRecord() {
    using R = records::CGSMData;
    return {
        "gsm", "GSM band: 0 900/1800 MHz, 1 850/1900 MHz", maker<R>(),
        Fields<R>().integer("band", [](R& r, long v) { r.setBand(static_cast<int>(v)); }).take()};
}

RecordTable rfRecord() {
    using R = records::CRFData;
    return {"rf", "delays of the time calculation", maker<R>(),
            Fields<R>()
                .integer("dacValue")
                .integer("atCorrection")
                .integer("gpsAntennaDelay",
                         [](R& r, long v) { r.setGpsAntennaDelay(static_cast<int>(v)); })
                .integer("frameClockDelay",
                         [](R& r, long v) { r.setFrameClockDelay(static_cast<int>(v)); })
                .integer("extFrameClockDelay",
                         [](R& r, long v) { r.setExtFrameClockDelay(static_cast<int>(v)); })
                .integer("gsmAntennaDelay",
                         [](R& r, long v) { r.setGsmAntennaDelay(static_cast<int>(v)); })
                .take()};
}

RecordTable q1Record() {
    using R = records::CQ1Data;
    return {"q1", "Q1 bus settings", maker<R>(),
            Fields<R>()
                .integer("q1Address", [](R& r, long v) { r.setQ1Address(static_cast<int>(v)); })
                .integer("q1Speed", [](R& r, long v) { r.setQ1Speed(static_cast<int>(v)); })
                .take()};
}

RecordTable rtdRecord() {
    using R = records::CRTDCompensationData;
    Fields<R> f;
    f.integer("channelCount", [](R& r, long v) { r.setChannelCount(static_cast<int>(v)); });
    for (std::size_t i = 0; i < R::kEntries; ++i) {
        const int k = static_cast<int>(i) + 1;
        f.integer("ci" + std::to_string(k), [k](R& r, long v) {
             r.setCi(k, static_cast<int>(v));
         }).integer("delay" + std::to_string(k), [k](R& r, long v) {
            r.setDelay(k, static_cast<std::int16_t>(v));
        });
    }
    return {"rtd", "RTD compensation of neighbours N1-N15", maker<R>(), f.take()};
}

RecordTable clockRecord() {
    using R = records::CClockTimingData;
    // The timing is written whole: a change of either time sends both timing items.
    return {"clock", "clock-out timing", maker<R>(),
            Fields<R>()
                .text("softwareVersion")
                .integer("fixLostAlarmTime")
                .integer("clocksOutAlarmTime",
                         [](R& r, long v) { r.setClocksOutAlarmTime(static_cast<int>(v)); },
                         {R::kClockDisable})
                .integer("clockDisableTime",
                         [](R& r, long v) { r.setClockDisableTime(static_cast<int>(v)); })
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
