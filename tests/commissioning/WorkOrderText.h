/*
 * Builds XML work-order text for the commissioning tests. lmuParams supplies a default LMU
 * parameter list, withParams overrides entries or drops them, and paramsXml, neighbourList,
 * lmuObject, otherObject and plan wrap the pieces into managed objects inside a plan document.
 * Parameters keep their list order, so the written XML follows the default order, and any new
 * names come after it. Every writer skips entries whose value is nullopt, which is how a test
 * leaves a parameter out.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvento::commissioning::test {

// Small work orders written out in the tests: an LMU with every parameter, any of them changed or
// left out, among other managed objects.

// Parameter name → text; nullopt leaves the parameter out.
using Params = std::vector<std::pair<std::string, std::optional<std::string>>>;

inline Params lmuParams() {
    return {
        {"lmuName", "Harbour 1"},
        {"lmuType", "L2"},
        {"lmuQ1Address", "12"},
        {"lmuQ1Speed", "3"},
        {"lmuQ1AlarmOutput", "1"},
        {"lmuClockConf", "1"},
        {"lmuBTSAntennaLatitudeLocation", "601701234"},
        {"lmuBTSAntennaLongitudeLocation", "249401234"},
        {"lmuBTSAntennaAltitude", "42"},
        {"lmuGPSAntennaLatitudeLocation", "601701354"},
        {"lmuGPSAntennaLongitudeLocation", "249401154"},
        {"lmuGPSAntennaAltitude", "4650"},
        {"lmuGPSStartSelfSurvey", "1"},
        {"lmuGPSUseAsSurveyedPosition", "0"},
        {"lmuGSMAntennaLatitudeLocation", "601701294"},
        {"lmuGSMAntennaLongitudeLocation", "249401274"},
        {"lmuGSMAntennaAltitude", "47"},
        {"lmuDcsPcsSelect", "1"},
        {"lmuBtsType", "4"},
        {"lmuRtdDelay", "7"},
        {"lmuFrameOffset", "12"},
        {"lmuTimeSlotOffset", "3"},
        {"lmuBtsGpsDelay", "310"},
        {"lmuBtsGsmDelay", "145"},
        {"lmuBtsFrDelay", "80"},
        {"lmuBtsExtFrDelay", "25"},
    };
}

// The defaults with some parameters changed (or, with nullopt, left out).
inline Params withParams(const Params& changes) {
    // Changes are applied in order to a fresh copy of the defaults. A name that matches a default
    // replaces that value in place and keeps its position, so a later change to the same name
    // wins.
    Params params = lmuParams();
    for (const auto& [name, value] : changes) {
        bool found = false;
        for (auto& [n, v] : params)
            if (n == name) {
                v = value;
                found = true;
            }
        // A name not among the defaults is appended, even with nullopt, in which case it still
        // writes nothing. For example, {"extra", "5"} ends up after lmuBtsExtFrDelay.
        if (!found) params.emplace_back(name, value);
    }
    return params;
}

inline std::string p(const std::string& name, const std::string& value) {
    // The name and value are written as given; nothing is escaped.
    return "<p name=\"" + name + "\">" + value + "</p>";
}

inline std::string paramsXml(const Params& params) {
    std::string out;
    for (const auto& [name, value] : params)
        if (value) out += "    " + p(name, *value) + "\n";
    return out;
}

struct Item {
    Params params;
};

// Only the frequency, the two BSIC parts and the cell id vary. The other five fields are fixed, so
// two items differ only in those four values.
inline Params itemParams(int bcch, int ncc, int bcc, int cellId) {
    return {{"bcchFrequency", std::to_string(bcch)},
            {"bsicNCC", std::to_string(ncc)},
            {"bsicBCC", std::to_string(bcc)},
            {"CellID", std::to_string(cellId)},
            {"LAC", "4711"},
            {"lmuGSMAntennaLatitude", "601702345"},
            {"lmuGSMAntennaLongitude", "249412345"},
            {"lmuGSMAntennaAltitude", "35"},
            {"RTDCompensationDelay", "20"}};
}

inline std::string neighbourList(const std::vector<Params>& items) {
    std::string out = "    <list name=\"lmuDefaultNeighbourList\">\n";
    for (const Params& item : items) {
        out += "      <item>";
        for (const auto& [name, value] : item)
            if (value) out += p(name, *value);
        out += "</item>\n";
    }
    return out + "    </list>\n";
}

inline std::string lmuObject(const std::string& distName, const std::string& body) {
    return "  <managedObject class=\"LMU\" distName=\"" + distName + "\">\n" + body +
           "  </managedObject>\n";
}

// An LMU with every parameter and a neighbour list of two items.
inline std::string fullLmu(const std::string& distName, const Params& params = lmuParams()) {
    // The two neighbour items always use these fixed arguments; only the LMU parameters come from
    // the caller. The default argument is evaluated on each call, so each call gets a fresh
    // default list.
    return lmuObject(distName, paramsXml(params) + neighbourList({itemParams(62, 3, 5, 10021),
                                                                  itemParams(75, 3, 2, 10022)}));
}

inline std::string otherObject(const std::string& cls, const std::string& distName) {
    // Gives a non-LMU object two parameter names that LMU objects also use. Its values differ from
    // the LMU defaults (999 against 47, and "not an LMU" against "Harbour 1"), so any leak of them
    // into LMU results shows up.
    return "  <managedObject class=\"" + cls + "\" distName=\"" + distName + "\">\n    " +
           p("lmuGSMAntennaAltitude", "999") + "\n    " + p("lmuName", "not an LMU") + "\n" +
           "  </managedObject>\n";
}

inline std::string plan(const std::string& body, const std::string& prolog = {}) {
    // The optional prolog is placed between the XML declaration and the plan element; an empty
    // prolog adds nothing.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog + "<plan version=\"1.0\">\n" +
           body + "</plan>\n";
}

}  // namespace orvento::commissioning::test
