#include "cli/RecordFields.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <type_traits>
#include <variant>

#include "cli/FieldParsing.h"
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
using records::FieldRow;
using records::FieldValue;
using Refusal = std::optional<std::string>;
using Items = std::vector<std::uint16_t>;

// A value as the type a setter takes. The value was parsed by the field's encoding, which gives
// the alternative the setter's type needs.
template <class V>
V as(const FieldValue& value) {
    if constexpr (std::is_same_v<V, std::string>)
        return std::get<std::string>(value);
    else if constexpr (std::is_floating_point_v<V>)
        return std::get<double>(value);
    else if constexpr (std::is_same_v<V, bool>)
        return std::get<std::int64_t>(value) != 0;
    else
        return static_cast<V>(std::get<std::int64_t>(value));
}

// The record type, value type and result of a setter: set(value) or set(index, value).
template <class>
struct Setter;
template <class R, class Result, class V>
struct Setter<Result (R::*)(V)> {
    using Record = R;
    using Value = std::remove_cvref_t<V>;
    static constexpr bool kRefuses = std::is_same_v<Result, bool>;
};
template <class R, class Result, class I, class V>
struct Setter<Result (R::*)(I, V)> {
    using Record = R;
    using Index = I;
    using Value = std::remove_cvref_t<V>;
    static constexpr bool kRefuses = std::is_same_v<Result, bool>;
};

// The setter Set of a field. One that returns a bool refuses a value with false, for reason.
template <auto Set>
FieldSetter call(std::string reason = {}) {
    using S = Setter<decltype(Set)>;
    return [reason](CDataClass& r, std::size_t, const FieldValue& v) -> Refusal {
        auto& record = static_cast<typename S::Record&>(r);
        if constexpr (S::kRefuses) {
            if (!(record.*Set)(as<typename S::Value>(v))) return reason;
        } else {
            (record.*Set)(as<typename S::Value>(v));
        }
        return std::nullopt;
    };
}

// The setter Set(index, value) of a list's elements, or of one of a row of fields: the index of
// element e is first + e.
template <auto Set>
FieldSetter callAt(std::size_t first) {
    using S = Setter<decltype(Set)>;
    return [first](CDataClass& r, std::size_t element, const FieldValue& v) -> Refusal {
        auto& record = static_cast<typename S::Record&>(r);
        (record.*Set)(static_cast<typename S::Index>(first + element), as<typename S::Value>(v));
        return std::nullopt;
    };
}

// The command line's view of record type R: the fields its table reads, in table order (the
// elements of lists that share an item entry by entry), each name once. The command line adds
// only what is its own: the setters it writes fields with (and items a write must carry besides
// the field's), fields it leaves out, and fields the record derives from others.
template <class R>
class RecordView {
public:
    RecordView(std::string name, std::string description)
        : m_name(std::move(name)), m_description(std::move(description)) {}

    RecordView& setter(const std::string& field, FieldSetter set, Items extraItems = {}) {
        m_setters[field] = {std::move(set), std::move(extraItems)};
        return *this;
    }
    RecordView& hidden(std::string_view field) {
        m_hidden.push_back(field);
        return *this;
    }
    RecordView& derived(const FieldRow& row) {
        m_derived.push_back(&row);
        return *this;
    }

    RecordTable build() const {
        std::vector<FieldEntry> fields;
        std::vector<const FieldRow*> done;
        const auto table = R::fieldTable();
        for (const FieldRow& f : table) {
            if (!shown(f) || std::find(done.begin(), done.end(), &f) != done.end()) continue;
            if (std::any_of(fields.begin(), fields.end(),
                            [&](const FieldEntry& e) { return e.row->name == f.name; }))
                continue;  // a field carried by a second item is shown once
            // The lists of this item with the same entries, shown entry by entry.
            std::vector<const FieldRow*> group{&f};
            if (f.isList()) {
                for (const FieldRow& g : table)
                    if (&g != &f && shown(g) && g.item == f.item && g.count == f.count &&
                        g.stride == f.stride)
                        group.push_back(&g);
            }
            for (std::size_t e = 0; e < f.count; ++e)
                for (const FieldRow* g : group)
                    fields.push_back(entry(*g, e));
            done.insert(done.end(), group.begin(), group.end());
        }
        for (const FieldRow* d : m_derived)
            fields.push_back({std::string(d->name), d, 0, {}, {}});
        // The setters name fields of the record's fixed table: one that names none is a fault of
        // this file.
        for (const auto& [name, set] : m_setters)
            if (std::none_of(fields.begin(), fields.end(),
                             [&](const FieldEntry& e) { return e.row->name == name; }))
                std::abort();
        return {m_name, m_description,
                [](const records::RecordContext& c) { return std::make_unique<R>(c); },
                std::move(fields)};
    }

private:
    struct Set {
        FieldSetter set;
        Items extraItems;
    };

    bool shown(const FieldRow& f) const {
        return f.reads() && std::find(m_hidden.begin(), m_hidden.end(), f.name) == m_hidden.end();
    }

    // The entry of element e of f: every item that carries a field of its name, then the items
    // its setter adds.
    FieldEntry entry(const FieldRow& f, std::size_t e) const {
        FieldEntry entry{f.elementName(e), &f, e, {}, {}};
        for (const FieldRow& g : R::fieldTable())
            if (g.name == f.name) entry.items.push_back(g.item);
        if (const auto it = m_setters.find(std::string(f.name)); it != m_setters.end()) {
            entry.setter = it->second.set;
            for (std::uint16_t item : it->second.extraItems)
                if (std::find(entry.items.begin(), entry.items.end(), item) == entry.items.end())
                    entry.items.push_back(item);
        }
        return entry;
    }

    std::string m_name;
    std::string m_description;
    std::map<std::string, Set, std::less<>> m_setters;
    std::vector<std::string_view> m_hidden;
    std::vector<const FieldRow*> m_derived;
};

RecordTable typeRecord() {
    return RecordView<records::CLMUType>("type", "the unit's software type and version (read only)")
        .build();
}

RecordTable versionRecord() {
    return RecordView<records::CVersionData>("version",
                                             "version texts and serial number (read only)")
        .build();
}

RecordTable systemRecord() {
    using R = records::CSystemData;
    return RecordView<R>("system", "system parameters")
        .setter("autoClockOutput", call<&R::setAutoClockOutput>())
        .setter("alarms", call<&R::setAlarms>())
        .setter("neighbour", callAt<&R::setNeighbour>(0))
        .setter("frameNumberOffset", call<&R::setFrameNumberOffset>())
        .setter("btsType", call<&R::setBtsType>())
        .setter("timeSlotOffset", call<&R::setTimeSlotOffset>())
        .build();
}

RecordTable userRecord() {
    using R = records::CUserData;
    return RecordView<R>("user", "installer's information")
        .setter("userName", call<&R::setUserName>())
        .setter("year", call<&R::setYear>())
        .setter("month", call<&R::setMonth>())
        .setter("day", call<&R::setDay>())
        .setter("comments", call<&R::setComments>())
        .setter("actions", call<&R::setActions>())
        .build();
}

// Whether the self survey starts at the next reset, as the record derives it from the mode read.
FieldValue startSurvey(const CDataClass& record, std::size_t) {
    return std::int64_t{static_cast<const records::CGPSData&>(record).startSurvey() ? 1 : 0};
}

RecordTable gpsRecord() {
    using R = records::CGPSData;
    static constexpr FieldRow kStartSurvey{.name = "startSurvey",
                                           .encoding = records::Encoding::U8,
                                           .range = {0, 1},
                                           .access = records::FieldAccess::Read,
                                           .get = startSurvey};
    const std::string coordinateRefused =
        "the unit counts a coordinate in a signed 32-bit number of 10^-7 degree, which it "
        "overflows";
    RecordView<R> view("gps", "GPS set-up and reference position");
    for (std::size_t n = 0; n < R::kSetupStrings; ++n)
        view.setter("setupString" + std::to_string(n + 1), callAt<&R::setSetupString>(n));
    return view.setter("latitude", call<&R::setLatitude>(coordinateRefused))
        .setter("longitude", call<&R::setLongitude>(coordinateRefused))
        .setter("altitude", call<&R::setAltitude>())
        .setter("useAsSurveyed",
                call<&R::setUseAsSurveyed>(
                    "the flag is cleared only while a receiver mode is set, and receiverMode is "
                    "0; give receiverMode=2 or receiverMode=6 before it"))
        .setter("receiverMode", call<&R::setReceiverMode>())
        .setter("selfSurveyTime", call<&R::setSelfSurveyTime>())
        .derived(kStartSurvey)
        .build();
}

RecordTable gsmRecord() {
    using R = records::CGSMData;
    return RecordView<R>("gsm", "GSM band: 0 900/1800 MHz, 1 850/1900 MHz")
        .setter("band", call<&R::setBand>())
        .build();
}

RecordTable rfRecord() {
    using R = records::CRFData;
    return RecordView<R>("rf", "delays of the time calculation")
        .setter("gpsAntennaDelay", call<&R::setGpsAntennaDelay>())
        .setter("frameClockDelay", call<&R::setFrameClockDelay>())
        .setter("extFrameClockDelay", call<&R::setExtFrameClockDelay>())
        .setter("gsmAntennaDelay", call<&R::setGsmAntennaDelay>())
        .build();
}

RecordTable q1Record() {
    using R = records::CQ1Data;
    return RecordView<R>("q1", "Q1 bus settings")
        .setter("q1Address", call<&R::setQ1Address>())
        .setter("q1Speed", call<&R::setQ1Speed>())
        .build();
}

RecordTable rtdRecord() {
    using R = records::CRTDCompensationData;
    return RecordView<R>("rtd", "RTD compensation of neighbours N1-N15")
        .setter("channelCount", call<&R::setChannelCount>())
        .setter("ci", callAt<&R::setCi>(1))
        .setter("delay", callAt<&R::setDelay>(1))
        .build();
}

RecordTable clockRecord() {
    using R = records::CClockTimingData;
    // The timing is written whole: a change of either time sends both timing items. The fourth
    // timing word is carried unchanged and not shown.
    return RecordView<R>("clock", "clock-out timing")
        .setter("clocksOutAlarmTime", call<&R::setClocksOutAlarmTime>(), {R::kClockDisable})
        .setter("clockDisableTime", call<&R::setClockDisableTime>())
        .hidden("timingWord4")
        .build();
}

}  // namespace

std::optional<FieldValue> parseValue(const FieldEntry& field, std::string_view text,
                                     std::string& error) {
    const FieldRow& row = *field.row;
    const auto range = row.validRange();
    switch (row.encoding) {
        case records::Encoding::Text:
            // A NUL ends the text on the wire, so none inside.
            if (text.size() > row.textLimit || text.find('\0') != std::string_view::npos) {
                error = field.name + " must be a text of at most " + std::to_string(row.textLimit) +
                        " characters";
                return std::nullopt;
            }
            return std::string(text);
        case records::Encoding::Coordinate:
            if (const auto v = parseNumber(text, range.min, range.max, error)) return *v;
            break;
        default:
            if (const auto v = parseInteger(text, static_cast<long>(range.min),
                                            static_cast<long>(range.max), error))
                return std::int64_t{*v};
            break;
    }
    error = field.name + " " + error;
    return std::nullopt;
}

std::optional<FieldError> FieldEntry::set(CDataClass& record, std::string_view text) const {
    if (!setter) return FieldError{FieldError::Kind::BadText, name + " cannot be written"};
    std::string error;
    const auto given = parseValue(*this, text, error);
    if (!given) return FieldError{FieldError::Kind::BadText, error};
    // The setter may refuse the value, or hold it otherwise than given: either is reported
    // instead of being written silently.
    Refusal refusal = setter(record, element, *given);
    if (!refusal) {
        const FieldValue held = value(record);
        if (held == *given) return std::nullopt;
        refusal = "the record holds " + valueText(*this, held) + " instead";
    }
    return FieldError{FieldError::Kind::NotTaken,
                      name + "=" + std::string(text) + " is not taken: " + *refusal};
}

bool RecordTable::writable() const {
    return std::any_of(fields.begin(), fields.end(),
                       [](const FieldEntry& f) { return f.writable(); });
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

std::string valueText(const FieldEntry& field, const records::FieldValue& value) {
    std::string text = records::formatValue(*field.row, value);
    return text.empty() ? "\"\"" : text;
}

}  // namespace orvento::cli
