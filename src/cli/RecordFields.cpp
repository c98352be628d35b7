#include "cli/RecordFields.h"

#include "cli/FieldParsing.h"
#include "records/LMUType.h"
#include "records/SystemData.h"
#include "records/UserData.h"
#include "records/VersionData.h"

namespace orvento::cli {

namespace {

using records::CDataClass;

// Builds the field list of record type R.
template <class R>
class Fields {
public:
    using Items = std::vector<std::uint16_t>;

    // An integer field, writable when set is given.
    Fields& integer(std::string name, std::string unit, Items items,
                    std::function<long(const R&)> get, std::function<void(R&, long)> set = {},
                    long min = 0, long max = 0) {
        FieldSpec f{std::move(name), std::move(unit), std::move(items), json(get), {}};
        if (set) {
            f.set = [set, min, max, n = f.name](
                        CDataClass& r, std::string_view text) -> std::optional<std::string> {
                std::string error;
                const auto v = parseInteger(text, min, max, error);
                if (!v) return n + " " + error;
                set(static_cast<R&>(r), *v);
                return std::nullopt;
            };
        }
        m_fields.push_back(std::move(f));
        return *this;
    }

    // A decimal field.
    Fields& number(std::string name, std::string unit, Items items,
                   std::function<double(const R&)> get, std::function<void(R&, double)> set,
                   double min, double max) {
        FieldSpec f{std::move(name), std::move(unit), std::move(items), json(get), {}};
        f.set = [set, min, max, n = f.name](CDataClass& r,
                                            std::string_view text) -> std::optional<std::string> {
            std::string error;
            const auto v = parseNumber(text, min, max, error);
            if (!v) return n + " " + error;
            set(static_cast<R&>(r), *v);
            return std::nullopt;
        };
        m_fields.push_back(std::move(f));
        return *this;
    }

    // A text field of at most maxLength characters (a NUL ends it on the wire, so none inside).
    Fields& text(std::string name, Items items, std::function<std::string(const R&)> get,
                 std::function<void(R&, std::string)> set = {}, std::size_t maxLength = 0) {
        FieldSpec f{std::move(name), "", std::move(items), json(get), {}};
        if (set) {
            f.set = [set, maxLength, n = f.name](
                        CDataClass& r, std::string_view value) -> std::optional<std::string> {
                if (value.size() > maxLength || value.find('\0') != std::string_view::npos)
                    return n + " must be a text of at most " + std::to_string(maxLength) +
                           " characters";
                set(static_cast<R&>(r), std::string(value));
                return std::nullopt;
            };
        }
        m_fields.push_back(std::move(f));
        return *this;
    }

    std::vector<FieldSpec> take() { return std::move(m_fields); }

private:
    template <class Get>
    static std::function<nlohmann::ordered_json(const CDataClass&)> json(Get get) {
        return [get](const CDataClass& r) {
            return nlohmann::ordered_json(get(static_cast<const R&>(r)));
        };
    }

    std::vector<FieldSpec> m_fields;
};

template <class R>
std::function<std::unique_ptr<CDataClass>(const records::RecordContext&)> maker() {
    return [](const records::RecordContext& c) { return std::make_unique<R>(c); };
}

RecordSpec typeRecord() {
    using R = records::CLMUType;
    return {"type", "the unit's software type and version (read only)", maker<R>(),
            Fields<R>()
                .text("lmuType", {R::kType}, [](const R& r) { return r.lmuType(); })
                .text("softwareVersion", {R::kSoftwareVersion},
                      [](const R& r) { return r.softwareVersion(); })
                .take()};
}

RecordSpec versionRecord() {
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

RecordSpec systemRecord() {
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

RecordSpec userRecord() {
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

}  // namespace

bool RecordSpec::writable() const {
    for (const auto& f : fields)
        if (f.set) return true;
    return false;
}

const FieldSpec* RecordSpec::field(std::string_view wanted) const {
    for (const auto& f : fields)
        if (f.name == wanted) return &f;
    return nullptr;
}

const std::vector<RecordSpec>& recordSpecs() {
    static const std::vector<RecordSpec> specs = {typeRecord(), versionRecord(), systemRecord(),
                                                  userRecord()};
    return specs;
}

const RecordSpec* findRecord(std::string_view name) {
    for (const auto& r : recordSpecs())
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
