/*
 * Turns the JSON units file into UnitConfig records and refuses the whole file at the first
 * problem, with a message naming the unit and what is wrong. parseUnits checks the file's outer
 * shape, then hands each entry to readUnit, which reads its fields through a UnitReader that
 * checks the type, presence and bounds of each field and writes the error text. After that,
 * parseUnits refuses repeated names, repeated addresses, and any name that equals another unit's
 * address. loadUnitsFile reads the file whole and puts its path before any error. The output list
 * is cleared first and filled only when every unit passes.
 */
#include "UnitsFile.h"

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "Faults.h"

namespace orvento::halde {

namespace {

using Json = nlohmann::json;

// Reads the fields of one unit, checking each as it goes; the first problem ends the parse.
class UnitReader {
public:
    UnitReader(const Json& object, std::string& error) : m_object(object), m_error(error) {}

    // A missing optional key succeeds and leaves out as the caller set it. An empty optional text
    // is accepted. The limit is on size(), which counts bytes of the UTF-8 text, so multibyte text
    // reaches it sooner.
    bool text(const char* key, std::string& out, bool required, std::size_t maxLength) {
        const auto it = m_object.find(key);
        if (it == m_object.end()) return !required || fail(std::string(key) + " is missing");
        if (!it->is_string()) return fail(std::string(key) + " must be a text");
        out = it->get<std::string>();
        if (required && out.empty()) return fail(std::string(key) + " must not be empty");
        if (out.size() > maxLength)
            return fail(std::string(key) + " is longer than " + std::to_string(maxLength) +
                        " characters");
        return true;
    }

    // A missing key leaves out unchanged, so the caller seeds it with the default. Only
    // non-negative integers pass: -1 or 2.0 are refused, and so is replyTimeout 0, with "must be a
    // whole number from 1 to 10".
    bool number(const char* key, std::uint64_t& out, std::uint64_t low, std::uint64_t high) {
        const auto it = m_object.find(key);
        if (it == m_object.end()) return true;
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() < low ||
            it->get<std::uint64_t>() > high)
            return fail(std::string(key) + " must be a whole number from " + std::to_string(low) +
                        " to " + std::to_string(high));
        out = it->get<std::uint64_t>();
        return true;
    }

    // Every key is one the backend takes.
    bool onlyKeys(const std::set<std::string>& allowed) {
        for (const auto& [key, value] : m_object.items())
            if (!allowed.contains(key)) return fail("unknown key \"" + key + "\"");
        return true;
    }

    // Always returns false, so a check can end with "return reader.fail(...)" or sit inside
    // "!required || fail(...)".
    bool fail(const std::string& what) {
        m_error = what;
        return false;
    }

private:
    // Both are references: the reader must not outlive the JSON object or the error string it was
    // given.
    const Json& m_object;
    std::string& m_error;
};

bool hasEdgeSpace(const std::string& text) {
    // The cast to unsigned char keeps std::isspace defined for bytes above 127.
    return !text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                             std::isspace(static_cast<unsigned char>(text.back())));
}

// unit is filled as reading goes, so on failure it may already hold the name, which parseUnits
// uses to label the error.
bool readUnit(const Json& object, UnitConfig& unit, std::string& error) {
    if (!object.is_object()) {
        error = "is not an object";
        return false;
    }
    UnitReader reader(object, error);
    std::string backend;
    // name is read first so that later errors can name the unit.
    if (!reader.text("name", unit.name, true, kMaxNameLength) ||
        !reader.text("address", unit.address, false, kMaxNameLength) ||
        !reader.text("description", unit.description, false, kMaxDescriptionLength) ||
        !reader.text("backend", backend, true, 20))
        return false;
    // The default is applied before the white-space check, so the check covers the address either
    // way.
    if (unit.address.empty()) unit.address = unit.name;
    // Clients trim the target they open; a name with white space at an end could not be reached.
    if (hasEdgeSpace(unit.name) || hasEdgeSpace(unit.address))
        return reader.fail("name and address must not start or end with white space");

    // Seeded with the config's default so an absent key keeps it; the narrowing back to int holds
    // because the value is bounded to 1..10.
    std::uint64_t timeout = static_cast<std::uint64_t>(unit.replyTimeout);
    if (!reader.number("replyTimeout", timeout, kMinReplyTimeout, kMaxReplyTimeout)) return false;
    unit.replyTimeout = static_cast<int>(timeout);

    const std::set<std::string> common = {"name", "address", "description", "backend",
                                          "replyTimeout"};
    if (backend == "serial") {
        unit.backend = UnitBackend::Serial;
        std::set<std::string> allowed = common;
        allowed.insert("device");
        return reader.onlyKeys(allowed) && reader.text("device", unit.device, true, 4096);
    }
    if (backend != "simulated")
        return reader.fail("backend must be \"simulated\" or \"serial\", not \"" + backend + "\"");

    unit.backend = UnitBackend::Simulated;
    std::set<std::string> allowed = common;
    allowed.insert({"idText", "softwareVersion", "powerUpMode", "faults", "lineRate"});
    // Unknown keys are reported before any simulated field is read.
    if (!reader.onlyKeys(allowed)) return false;
    sim::UnitHost::Options& options = unit.simulated;
    // Seeded from the options' defaults for the same reason as the timeout.
    std::uint64_t mode = options.unit.powerUpMode;
    std::uint64_t lineRate = options.lineRate;
    std::string faults;
    if (!reader.text("idText", options.link.idText, false, sim::UnitLink::kMaxIdText) ||
        !reader.text("softwareVersion", options.unit.softwareVersion, false, 200) ||
        !reader.number("powerUpMode", mode, 0, 0xFF) ||
        !reader.number("lineRate", lineRate, 0, 4'000'000) ||
        !reader.text("faults", faults, false, 4096))
        return false;
    // Both an absent and an empty softwareVersion get the default text.
    if (options.unit.softwareVersion.empty())
        options.unit.softwareVersion = std::string(sim::kDefaultSoftwareVersion);
    options.unit.powerUpMode = static_cast<std::uint8_t>(mode);
    options.lineRate = static_cast<unsigned>(lineRate);
    std::string why;
    const auto plan = sim::FaultPlan::parse(faults, why);
    if (!plan) return reader.fail("faults: " + why);
    options.faults = *plan;
    return true;
}

}  // namespace

bool parseUnits(std::string_view text, std::vector<UnitConfig>& units, std::string& error) {
    units.clear();
    // With exceptions turned off, a syntax error yields a discarded value instead of throwing.
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    // contains is checked before root["units"], because indexing a const object with a missing key
    // is not allowed.
    if (!root.is_object() || !root.contains("units") || !root["units"].is_array()) {
        error = "the file must be an object with a \"units\" array";
        return false;
    }
    for (const auto& [key, value] : root.items()) {
        if (key != "units") {
            error = "unknown key \"" + key + "\"";
            return false;
        }
    }
    const Json& list = root["units"];
    if (list.empty() || list.size() > kMaxUnits) {
        error = "the file must list from 1 to " + std::to_string(kMaxUnits) + " units";
        return false;
    }
    std::set<std::string> names;
    std::set<std::string> addresses;
    std::vector<UnitConfig> read;
    for (std::size_t i = 0; i < list.size(); ++i) {
        UnitConfig unit;
        std::string why;
        const std::string where = "unit " + std::to_string(i + 1);
        if (!readUnit(list[i], unit, why)) {
            // Units are numbered from 1. For example, a bad second entry named lab-2 reads "unit 2
            // (lab-2): ...".
            error = where + (unit.name.empty() ? "" : " (" + unit.name + ")") + ": " + why;
            return false;
        }
        // A target is looked up by address first, then by name: no text may mean two units.
        if (!names.insert(unit.name).second || !addresses.insert(unit.address).second) {
            error = where + " (" + unit.name + "): its name or address is already used";
            return false;
        }
        read.push_back(std::move(unit));
    }
    // A name may equal its own address (the default), but not another unit's. For example, A with
    // name x and address y, and B named y, gives "the name of unit y is the address of unit x".
    // The check is quadratic: up to a million comparisons at kMaxUnits.
    for (const UnitConfig& unit : read) {
        for (const UnitConfig& other : read) {
            if (&unit != &other && unit.name == other.address) {
                error = "the name of unit " + unit.name + " is the address of unit " + other.name;
                return false;
            }
        }
    }
    units = std::move(read);
    return true;
}

bool loadUnitsFile(const std::string& path, std::vector<UnitConfig>& units, std::string& error) {
    // Binary mode passes the bytes to the parser unchanged; rdbuf copies the whole file, and bad()
    // catches a read error during that copy.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    if (!parseUnits(text.str(), units, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace orvento::halde
