/*
 * Connects the commissioning wizard's pages to command-line settings of the form PAGE.FIELD=VALUE.
 * entriesOf copies the wizard's current values into a PageEntries, mostly as text.
 * parsePageSettings maps each word to a PageField from the table makeFields builds once.
 * applyPageSettings runs each field's setter on those entries, then checks a rule that spans two
 * fields. storePages hands the entries back to the wizard page by page and stops at the first page
 * the wizard refuses. Degrees, flags and numeric choices are checked when set; fields kept as text
 * are copied as typed and left to the wizard's store step.
 */
#include "cli/PageEntries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace orvento::cli {

namespace {

using namespace commissioning;

std::string text(std::int64_t value) {
    return std::to_string(value);
}

// Centimetres as the metres the GPS page shows: "46.50".
std::string metresText(std::int32_t centimetres) {
    // Widening to 64 bits before negating keeps the most negative int32 value from overflowing.
    // The sign is printed separately, so -4650 gives "-46.50" and -5 gives "-0.05" rather than
    // losing the minus on the zero whole part.
    const std::int64_t cm = centimetres;
    const std::int64_t whole = (cm < 0 ? -cm : cm);
    char out[32];
    std::snprintf(out, sizeof out, "%s%lld.%02lld", cm < 0 ? "-" : "",
                  static_cast<long long>(whole / 100), static_cast<long long>(whole % 100));
    return out;
}

// The bounds are inclusive (limit is 90 for latitudes, 180 for longitudes), and target is left
// unchanged when the value is refused; the message prints the limit as a whole number, for example
// "from -90 to 90".
std::string degreesInto(double& target, std::string_view value, double limit) {
    const auto degrees = decimalNumber(value);
    if (!degrees || *degrees < -limit || *degrees > limit)
        return "takes degrees from " + text(static_cast<std::int64_t>(-limit)) + " to " +
               text(static_cast<std::int64_t>(limit)) + " (for example 60.1701354)";
    target = *degrees;
    return {};
}

std::string flagInto(bool& target, std::string_view value) {
    // Only the exact texts "0" and "1" are accepted, so "01", "yes" or "true" are refused and the
    // target keeps its value.
    if (value != "0" && value != "1") return "takes 0 (no) or 1 (yes)";
    target = value == "1";
    return {};
}

// A choice of whole numbers first..last, kept as its code minus offset.
std::string choiceInto(int& target, std::string_view value, int first, int last, int offset) {
    // Example with system.btsType (0 to 7, offset 2): "5" is stored as 3 and "0" as -2; with
    // q1.speed (3 to 11, offset 3), "3" is stored as 0 and "11" as 8.
    const auto code = wholeNumber(value);
    if (!code || *code < first || *code > last)
        return "takes a whole number from " + text(first) + " to " + text(last);
    target = *code - offset;
    return {};
}

// A text the page check judges, as typed.
template <class Member>
PageField asTyped(std::string name, std::string help, Member member) {
    // member returns a reference into the entries, so the setter overwrites that string and always
    // returns an empty problem.
    return {std::move(name),
            std::move(help),
            [member](PageEntries& e, std::string_view v) {
                member(e) = std::string(v);
                return std::string();
            },
            {}};
}

std::vector<PageField> makeFields() {
    std::vector<PageField> f;
    // Every field starts with an empty shownAs, so it is listed under its own name unless rowOf
    // changes that.
    const auto add = [&f](std::string name, std::string help, auto set) {
        f.push_back({std::move(name), std::move(help), std::move(set), {}});
    };
    const auto addTyped = [&f](std::string name, std::string help, auto member) {
        f.push_back(asTyped(std::move(name), std::move(help), member));
    };

    add("gps.latitude", "GPS antenna latitude, degrees (north positive)",
        [](PageEntries& e, std::string_view v) { return degreesInto(e.gps.latitude, v, 90); });
    add("gps.longitude", "GPS antenna longitude, degrees (east positive)",
        [](PageEntries& e, std::string_view v) { return degreesInto(e.gps.longitude, v, 180); });
    addTyped("gps.altitude", "GPS antenna altitude, m (two decimals)",
             [](PageEntries& e) -> std::string& { return e.gps.altitude; });
    add("gps.gsmLatitude", "GSM antenna latitude, degrees",
        [](PageEntries& e, std::string_view v) { return degreesInto(e.gps.gsmLatitude, v, 90); });
    add("gps.gsmLongitude", "GSM antenna longitude, degrees",
        [](PageEntries& e, std::string_view v) { return degreesInto(e.gps.gsmLongitude, v, 180); });
    addTyped("gps.gsmAltitude", "GSM antenna altitude, whole m",
             [](PageEntries& e) -> std::string& { return e.gps.gsmAltitude; });
    add("gps.selfSurvey", "1: start a self survey after the next reset",
        [](PageEntries& e, std::string_view v) { return flagInto(e.gps.startSelfSurvey, v); });
    add("gps.useAsSurveyed", "1: use the position as surveyed",
        [](PageEntries& e, std::string_view v) { return flagInto(e.gps.useAsSurveyed, v); });
    addTyped("gps.selfSurveyTime", "self-survey time, hours",
             [](PageEntries& e) -> std::string& { return e.gps.selfSurveyTime; });

    add("bts.latitude", "BTS antenna latitude, degrees",
        [](PageEntries& e, std::string_view v) { return degreesInto(e.bts.latitude, v, 90); });
    add("bts.longitude", "BTS antenna longitude, degrees",
        [](PageEntries& e, std::string_view v) { return degreesInto(e.bts.longitude, v, 180); });
    addTyped("bts.altitude", "BTS antenna altitude, whole m",
             [](PageEntries& e) -> std::string& { return e.bts.altitude; });

    // The rows of a table, shown once in the help.
    const auto rowOf = [&f](std::string shownAs) { f.back().shownAs = std::move(shownAs); };
    // k runs from 1 so the names read neighbour1, neighbour2 and so on, while i = k - 1 indexes
    // the array; each lambda captures its own i by value.
    for (std::size_t k = 1; k <= kNeighbourRows; ++k) {
        const std::string row = "neighbour" + text(static_cast<std::int64_t>(k));
        const std::size_t i = k - 1;
        add(row + ".latitude", "neighbour N's antenna latitude, degrees",
            [i](PageEntries& e, std::string_view v) {
                return degreesInto(e.neighbours[i].latitude, v, 90);
            });
        rowOf("neighbourN.latitude");
        add(row + ".longitude", "neighbour N's antenna longitude, degrees",
            [i](PageEntries& e, std::string_view v) {
                return degreesInto(e.neighbours[i].longitude, v, 180);
            });
        rowOf("neighbourN.longitude");
        addTyped(row + ".altitude", "neighbour N's antenna altitude, whole m",
                 [i](PageEntries& e) -> std::string& { return e.neighbours[i].altitude; });
        rowOf("neighbourN.altitude");
        addTyped(row + ".ci", "neighbour N's cell identity, 0-65535",
                 [i](PageEntries& e) -> std::string& { return e.neighbours[i].ci; });
        rowOf("neighbourN.ci");
    }

    add("gsm.band", "0: 900/1800 MHz, 1: 850/1900 MHz",
        [](PageEntries& e, std::string_view v) { return choiceInto(e.band, v, 0, 1, 0); });

    addTyped("rf.gpsAntennaDelay", "GPS antenna delay, ns (0-65535)",
             [](PageEntries& e) -> std::string& { return e.rf.gpsAntennaDelay; });
    addTyped("rf.gsmAntennaDelay", "GSM antenna delay, ns (-65535-65535)",
             [](PageEntries& e) -> std::string& { return e.rf.gsmAntennaDelay; });
    addTyped("rf.frameClockDelay", "frame clock delay, ns (0-2000)",
             [](PageEntries& e) -> std::string& { return e.rf.frameClockDelay; });
    addTyped("rf.extFrameClockDelay", "external frame clock delay, ns (0-2000)",
             [](PageEntries& e) -> std::string& { return e.rf.extFrameClockDelay; });

    addTyped("rtd.channels", "RTD rows in use, 0-15",
             [](PageEntries& e) -> std::string& { return e.rtd.channels; });
    for (std::size_t k = 1; k <= kNeighbourRows; ++k) {
        const std::size_t i = k - 1;
        addTyped("rtd.ci" + text(static_cast<std::int64_t>(k)), "RTD row N's cell identity",
                 [i](PageEntries& e) -> std::string& { return e.rtd.ci[i]; });
        rowOf("rtd.ciN");
        addTyped("rtd.delay" + text(static_cast<std::int64_t>(k)),
                 "RTD row N's compensation delay, ns",
                 [i](PageEntries& e) -> std::string& { return e.rtd.delay[i]; });
        rowOf("rtd.delayN");
    }

    // Offset 2 means codes 0 and 1 give negative indexes into the system page's choice.
    add("system.btsType", "BTS type code, 0-7", [](PageEntries& e, std::string_view v) {
        return choiceInto(e.system.btsTypeIndex, v, 0, 7, 2);
    });
    add("system.alarms", "1: alarm output on",
        [](PageEntries& e, std::string_view v) { return flagInto(e.system.alarms, v); });
    add("system.clockOutput", "1: clock output on (set the BTS to clock slave first)",
        [](PageEntries& e, std::string_view v) { return flagInto(e.system.clockOutput, v); });
    // Set by hand rather than through asTyped so it can mark frameOffsetGiven, which
    // applyPageSettings checks only after all settings are applied, whatever their order.
    add("system.frameOffset", "frame number offset, 0-51 (with system.clockOutput=1)",
        [](PageEntries& e, std::string_view v) {
            e.system.frameNumberOffset = std::string(v);
            e.frameOffsetGiven = true;
            return std::string();
        });
    addTyped("system.timeSlotOffset", "time slot offset, 0-7",
             [](PageEntries& e) -> std::string& { return e.system.timeSlotOffset; });
    addTyped("system.neighbourList", "up to 16 channels: c1,c2,...",
             [](PageEntries& e) -> std::string& { return e.system.neighbourList; });

    addTyped("q1.address", "Q1 address, 0-4095",
             [](PageEntries& e) -> std::string& { return e.q1Address; });
    add("q1.speed", "Q1 speed code, 3-11",
        [](PageEntries& e, std::string_view v) { return choiceInto(e.q1SpeedIndex, v, 3, 11, 3); });
    return f;
}

}  // namespace

// Fills every field from the wizard, so settings that are not given keep the values the wizard
// holds now.
PageEntries entriesOf(CCommissionWiz& wizard, const DateTime& utc) {
    PageEntries e;
    const GpsPageValues& gps = wizard.gps();
    // Positional braces: the values follow the member order of the GPS entry type, with utc last.
    e.gps = {gps.latitude,
             gps.longitude,
             metresText(gps.altitude),
             gps.gsmLatitude,
             gps.gsmLongitude,
             text(gps.gsmAltitude),
             text(gps.selfSurveyTime),
             gps.startSelfSurvey,
             gps.useAsSurveyed,
             utc};
    const BtsPageValues& bts = wizard.bts();
    e.bts = {bts.latitude, bts.longitude, text(bts.altitude), bts.height};
    for (std::size_t i = 0; i < kNeighbourRows; ++i) {
        const NeighbourRow& n = wizard.neighbours()[i];
        e.neighbours[i] = {n.latitude, n.longitude, text(n.altitude), text(n.ci)};
    }
    e.band = wizard.band();
    const RfPageValues& rf = wizard.rf();
    e.rf = {text(rf.gpsAntennaDelay), text(rf.gsmAntennaDelay), text(rf.frameClockDelay),
            text(rf.extFrameClockDelay)};
    // The RTD page opens with the neighbour page's CIs in the rows beyond its channels.
    const RtdPageValues rtd = wizard.rtdShown();
    e.rtd.channels = text(rtd.channels);
    for (std::size_t i = 0; i < kNeighbourRows; ++i) {
        e.rtd.ci[i] = text(rtd.rows[i].ci);
        e.rtd.delay[i] = text(rtd.rows[i].delay);
    }
    const SystemPageValues& system = wizard.system();
    e.system = {
        system.btsTypeIndex,
        system.alarms,
        system.clockOutput,
        text(system.frameNumberOffset == kNoFrameNumberOffset ? 0 : system.frameNumberOffset),
        text(system.timeSlotOffset),
        neighbourListText(system.channels)};
    e.q1Address = text(wizard.q1().address);
    e.q1SpeedIndex = wizard.q1().speedIndex;
    return e;
}

const std::vector<PageField>& pageFields() {
    // Built once on the first call; the vector never changes afterwards, so the field pointers
    // handed out by findPageField stay valid for the rest of the program.
    static const std::vector<PageField> fields = makeFields();
    return fields;
}

const PageField* findPageField(std::string_view name) {
    // Linear search for an exact match of the full name; the first match wins.
    for (const PageField& f : pageFields())
        if (f.name == name) return &f;
    return nullptr;
}

std::string pageFieldsHelp() {
    std::string out;
    std::vector<std::string> shown;
    for (const PageField& f : pageFields()) {
        // Table rows share a shownAs such as "neighbourN.latitude", so the 15 row fields print as
        // one line at the first row's place.
        const std::string name = f.shownAs.empty() ? f.name : f.shownAs;
        if (std::find(shown.begin(), shown.end(), name) != shown.end()) continue;
        shown.push_back(name);
        std::string line = "  " + name;
        // Only collapsed rows differ from their field name, so only those get the "(N = 1-15)"
        // note.
        if (name != f.name) line += " (N = 1-15)";
        // Pads to 34 columns, and always by at least one space: "  gps.latitude" (14 characters)
        // grows to 34, while a 40-character line grows to 41.
        line.resize(std::max<std::size_t>(line.size() + 1, 34), ' ');
        out += line + f.help + '\n';
    }
    return out;
}

// The word is split at its first '=', so the value may itself hold '=' or be empty, as in
// "gps.altitude=". On a false return, settings keeps the words accepted before the bad one.
bool parsePageSettings(const std::vector<std::string>& words, std::vector<PageSetting>& settings,
                       std::string& error) {
    settings.clear();
    for (const std::string& word : words) {
        const auto eq = word.find('=');
        const PageField* field =
            eq == std::string::npos ? nullptr : findPageField(std::string_view(word).substr(0, eq));
        if (field == nullptr) {
            error = "--set '" + word +
                    "' is not PAGE.FIELD=VALUE with a field of the wizard's pages "
                    "(for example rf.gsmAntennaDelay=-15); 'orvento-cli commission --help' "
                    "lists them";
            return false;
        }
        // Duplicates are found by pointer, which works because every field comes from the one
        // static table.
        if (std::any_of(settings.begin(), settings.end(),
                        [field](const PageSetting& s) { return s.field == field; })) {
            error = "--set " + field->name + " is given more than once; give each field one value";
            return false;
        }
        settings.push_back({field, word.substr(eq + 1)});
    }
    return true;
}

bool applyPageSettings(const std::vector<PageSetting>& settings, PageEntries& entries,
                       std::string& error) {
    // Settings are applied in the order given and stop at the first refusal, so on false the
    // entries may already hold some of the new values.
    for (const PageSetting& s : settings) {
        if (const std::string problem = s.field->set(entries, s.value); !problem.empty()) {
            error = "--set " + s.field->name + "=" + s.value + ": " + s.field->name + " " + problem;
            return false;
        }
    }
    // clockOutput here is either a value set above or the one entriesOf took from the wizard, so a
    // frame offset alone passes when the wizard already has the clock output on.
    if (entries.frameOffsetGiven && !entries.system.clockOutput) {
        error =
            "--set system.frameOffset takes effect only with the clock output on: give "
            "system.clockOutput=1 too (after setting the BTS to clock slave)";
        return false;
    }
    return true;
}

// The pages are stored in wizard order: GPS, BTS, neighbours, band, RF delays, RTD, System, Q1.
// The first refusal returns that page's name, and pages stored before it stay stored in the
// wizard.
std::optional<PageRefusal> storePages(CCommissionWiz& wizard, const PageEntries& e) {
    if (auto f = wizard.storeGps(e.gps)) return PageRefusal{"GPS", std::move(*f)};
    if (auto f = wizard.storeBts(e.bts)) return PageRefusal{"BTS", std::move(*f)};
    if (auto f = wizard.storeNeighbours(e.neighbours))
        return PageRefusal{"BTS neighbours", std::move(*f)};
    // The band has no store step that can refuse it; it is written into the wizard directly.
    wizard.band() = e.band;
    if (auto f = wizard.storeRf(e.rf)) return PageRefusal{"RF delays", std::move(*f)};
    if (auto f = wizard.storeRtd(e.rtd)) return PageRefusal{"RTD", std::move(*f)};
    if (auto f = wizard.storeSystem(e.system)) return PageRefusal{"System", std::move(*f)};
    if (auto f = wizard.storeQ1(e.q1Address, e.q1SpeedIndex))
        return PageRefusal{"Q1", std::move(*f)};
    return std::nullopt;
}

}  // namespace orvento::cli
