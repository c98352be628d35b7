/*
 * Runs "workorder show" without a unit. It loads a work order through CWorkOrderDoc with a pick
 * callback that chooses the LMU named by --lmu, or notes that none was asked for so the names are
 * only listed. It then reads the chosen LMU's planned values with ReadAll and prints them as "key
 * = value" lines or as one JSON line. Names and texts from the file are converted with
 * fromCodePage before they are compared or printed. Failures print one "orvento-cli:" line per
 * message and give kExitFailed.
 */
#include "cli/WorkOrderCommands.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <new>
#include <ostream>
#include <vector>

#include "commissioning/ValueText.h"
#include "commissioning/WorkOrderData.h"
#include "commissioning/WorkOrderDoc.h"
#include "commissioning/WorkOrderMessages.h"
#include "core/StringTable.h"

namespace orvento::cli {

namespace {

using commissioning::CWorkOrderData;
using commissioning::fromCodePage;
using Json = nlohmann::ordered_json;

int fail(const CommandIo& io, const std::vector<std::string>& messages) {
    for (const std::string& m : messages)
        io.err << "orvento-cli: " << m << '\n';
    return kExitFailed;
}

std::vector<std::string> utf8Names(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names)
        out.push_back(fromCodePage(n));
    return out;
}

// Seven decimals for every floating-point field in text output: 24.9384 gives "24.9384000".
std::string degrees(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7f", value);
    return text;
}

// The record's fields in its order: name, value, unit.
struct Field {
    const char* name;
    Json value;
    const char* unit;
};

std::vector<Field> fields(const CWorkOrderData& d) {
    // This order is the output order in both forms, since ordered_json keeps insertion order.
    return {
        {"name", fromCodePage(d.name), ""},
        {"type", fromCodePage(d.type), ""},
        {"q1Address", d.q1Address, ""},
        {"q1Speed", d.q1Speed, ""},
        {"q1AlarmOutput", d.q1AlarmOutput, ""},
        {"clockConf", d.clockConf, ""},
        {"btsLongitude", d.btsLongitude, "degree"},
        {"btsLatitude", d.btsLatitude, "degree"},
        {"gpsLongitude", d.gpsLongitude, "degree"},
        {"gpsLatitude", d.gpsLatitude, "degree"},
        {"gsmLongitude", d.gsmLongitude, "degree"},
        {"gsmLatitude", d.gsmLatitude, "degree"},
        {"btsAltitude", d.btsAltitude, "m"},
        {"gpsAltitude", d.gpsAltitude, "cm"},
        {"gpsStartSelfSurvey", d.gpsStartSelfSurvey, ""},
        {"gpsUseAsSurveyed", d.gpsUseAsSurveyed, ""},
        {"gsmAltitude", d.gsmAltitude, "m"},
        {"band", d.band, ""},
        {"btsType", d.btsType, ""},
        {"rtdDelay", d.rtdDelay, ""},
        {"frameOffset", d.frameOffset, ""},
        {"gpsAntennaDelay", d.gpsAntennaDelay, "ns"},
        {"gsmAntennaDelay", d.gsmAntennaDelay, "ns"},
        {"frameClockDelay", d.frameClockDelay, "ns"},
        {"extFrameClockDelay", d.extFrameClockDelay, "ns"},
        {"timeSlotOffset", d.timeSlotOffset, ""},
    };
}

// One object per neighbour list item, from the two arrays the reader fills.
Json neighbours(const CWorkOrderData& d) {
    Json items = Json::array();
    // neighbourChannels holds two entries per item (bcch, bsic) and neighbourPositions five, so
    // the shorter one sets the count and any leftover entries are dropped: 6 channels and 12
    // positions give 2 items.
    const std::size_t count =
        std::min(d.neighbourChannels.size() / 2, d.neighbourPositions.size() / 5);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t* p = &d.neighbourPositions[i * 5];
        items.push_back(Json{{"bcch", d.neighbourChannels[i * 2]},
                             {"bsic", d.neighbourChannels[i * 2 + 1]},
                             {"cellId", p[0]},
                             {"latitude", p[1]},
                             {"longitude", p[2]},
                             {"altitude", p[3]},
                             {"rtdCompensationDelay", p[4]}});
    }
    return items;
}

void printData(const CommandIo& io, const std::string& file, const std::vector<std::string>& lmus,
               const std::string& chosen, const CWorkOrderData& d) {
    if (io.json) {
        Json data = Json::object();
        // ordered_json keeps the order from fields(), so the JSON lists the fields in the record's
        // order.
        for (const Field& f : fields(d))
            data[f.name] = f.value;
        io.out << Json{{"ok", true},    {"file", file}, {"lmus", lmus},
                       {"lmu", chosen}, {"data", data}, {"neighbours", neighbours(d)}}
               << '\n';
        return;
    }
    io.out << "lmu = " << chosen << '\n';
    for (const Field& f : fields(d)) {
        io.out << f.name << " = ";
        // Strings are printed raw, floats through degrees(), and integers and booleans through
        // dump() (for example "true").
        if (f.value.is_string())
            io.out << f.value.get<std::string>();
        else if (f.value.is_number_float())
            io.out << degrees(f.value.get<double>());
        else
            io.out << f.value.dump();
        // Fields with an empty unit get no trailing unit word.
        if (*f.unit != '\0') io.out << ' ' << f.unit;
        io.out << '\n';
    }
    const Json items = neighbours(d);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Json& n = items[i];
        // Positions are printed as the raw integers; latitude and longitude are in units of 10^-7
        // degree.
        io.out << "neighbour " << i + 1 << " = bcch " << n["bcch"] << ", bsic " << n["bsic"]
               << ", cellId " << n["cellId"] << ", latitude " << n["latitude"] << ", longitude "
               << n["longitude"] << " (10^-7 degree), altitude " << n["altitude"]
               << " m, rtdCompensationDelay " << n["rtdCompensationDelay"] << " ns\n";
    }
}

}  // namespace

int runWorkOrderShow(const std::string& file, const std::optional<std::string>& lmu,
                     const CommandIo& io) {
    const core::StringTable strings;
    try {
        bool listOnly = false;
        commissioning::CWorkOrderDoc doc;
        commissioning::CWorkOrderDoc::LoadOptions options;
        // Load calls this with the file's LMU names. With --lmu it returns the index of the first
        // converted name that matches exactly, or nullopt when none does. Without --lmu it sets
        // listOnly and declines.
        options.pick = [&](const std::vector<std::string>& names) -> std::optional<std::size_t> {
            if (lmu) {
                const auto all = utf8Names(names);
                for (std::size_t i = 0; i < all.size(); ++i)
                    if (all[i] == *lmu) return i;
            } else {
                listOnly = true;
            }
            return std::nullopt;
        };
        const commissioning::LoadResult result = doc.Load(file, options);
        const std::vector<std::string> names = utf8Names(doc.distNames());
        // listOnly is checked before the load result, so the names are listed whatever Load
        // returned.
        if (listOnly) {
            if (io.json) {
                io.out << Json{{"ok", true}, {"file", file}, {"lmus", names}} << '\n';
            } else {
                io.out << "The work order holds " << names.size()
                       << " LMUs; choose one with --lmu DISTNAME:\n";
                for (const std::string& n : names)
                    io.out << n << '\n';
            }
            return kExitOk;
        }
        // An unmatched --lmu shows as a cancelled load, or as a successful load whose chosen name
        // is not the one asked for; both list the known names.
        if (result.failure == commissioning::LoadFailure::Cancelled ||
            (result && lmu && names.at(doc.chosenIndex()) != *lmu)) {
            std::string known;
            for (const std::string& n : names)
                known += "\n  " + n;
            return fail(io, {"workorder: the work order has no LMU with distName '" + *lmu +
                             "'; its LMUs are:" + known});
        }
        if (!result) return fail(io, commissioning::loadFailureMessages(result, strings));
        CWorkOrderData data;
        std::string missing;
        // When an item cannot be read, ReadAll leaves its name in missing, which goes into the
        // failure messages.
        if (!commissioning::ReadAll(doc, data, &missing))
            return fail(io, commissioning::readFailureMessages(missing, strings));
        printData(io, file, names, names.at(doc.chosenIndex()), data);
        return kExitOk;
    } catch (const std::bad_alloc&) {
        return fail(io, {strings.text(core::strings::kWorkOrderOutOfMemory)});
    } catch (const std::exception&) {
        return fail(io, {strings.text(core::strings::kWorkOrderReadError)});
    }
}

}  // namespace orvento::cli
