// The units file: the sample in docs, defaults, and the mistakes it must refuse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitsFile.h"

namespace orvento::halde {
namespace {

// SAMPLE_UNITS_FILE is a macro that gives the path of the sample units file; it must parse to
// exactly two simulated units, each with a name and a description.
TEST(HaldeUnitsFileTest, TheSampleServesTwoSimulatedUnits) {
    std::vector<UnitConfig> units;
    std::string error;
    ASSERT_TRUE(loadUnitsFile(SAMPLE_UNITS_FILE, units, error)) << error;
    ASSERT_EQ(units.size(), 2u);
    for (const UnitConfig& unit : units) {
        EXPECT_EQ(unit.backend, UnitBackend::Simulated);
        EXPECT_FALSE(unit.name.empty());
        EXPECT_FALSE(unit.description.empty());
    }
    // The two sample units start in different power-up modes.
    EXPECT_NE(units[0].simulated.unit.powerUpMode, units[1].simulated.unit.powerUpMode);
}

// Unit "a" gives only the keys that are required, so its values show the defaults. Unit "b" sets
// every simulated option, and unit "c" is a serial unit.
TEST(HaldeUnitsFileTest, OptionsAndDefaults) {
    std::vector<UnitConfig> units;
    std::string error;
    ASSERT_TRUE(parseUnits(R"({"units": [
        {"name": "a", "backend": "simulated"},
        {"name": "b", "address": "site/b", "description": "B", "backend": "simulated",
         "idText": "ID b", "softwareVersion": "LMU SW V7 150010", "powerUpMode": 2,
         "faults": "withhold/840917#1", "lineRate": 115200, "replyTimeout": 5},
        {"name": "c", "backend": "serial", "device": "/dev/ttyUSB0", "replyTimeout": 1}
    ]})",
                           units, error))
        << error;
    ASSERT_EQ(units.size(), 3u);
    // When no address is given, a unit's address is its name.
    EXPECT_EQ(units[0].address, "a");
    // When no reply timeout is given it is 2 seconds.
    EXPECT_EQ(units[0].replyTimeout, 2);
    EXPECT_EQ(units[0].simulated.unit.powerUpMode, sim::kDefaultPowerUpMode);
    EXPECT_EQ(units[0].simulated.unit.softwareVersion, sim::kDefaultSoftwareVersion);
    EXPECT_TRUE(units[0].simulated.faults.empty());

    EXPECT_EQ(units[1].address, "site/b");
    EXPECT_EQ(units[1].description, "B");
    EXPECT_EQ(units[1].simulated.link.idText, "ID b");
    EXPECT_EQ(units[1].simulated.unit.softwareVersion, "LMU SW V7 150010");
    EXPECT_EQ(units[1].simulated.unit.powerUpMode, 2);
    // The faults text is parsed into a plan, here with a single rule.
    EXPECT_EQ(units[1].simulated.faults.rules().size(), 1u);
    EXPECT_EQ(units[1].simulated.lineRate, 115200u);
    EXPECT_EQ(units[1].replyTimeout, 5);

    EXPECT_EQ(units[2].backend, UnitBackend::Serial);
    EXPECT_EQ(units[2].device, "/dev/ttyUSB0");
    // A reply timeout of 1 is accepted; it is the low end of the 1 to 10 range checked below.
    EXPECT_EQ(units[2].replyTimeout, 1);
}

// Each case must be refused with an error that contains the expected text. Units numbered from 1
// show where the mistake is, and once the name is read it appears in parentheses, as in "unit 1
// (a)".
TEST(HaldeUnitsFileTest, MistakesAreRefusedWithWhereAndWhat) {
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    // The options a unit may have depend on its backend: "device" is an unknown key on a simulated
    // unit, and "powerupMode" is refused for its case. powerUpMode must be a whole number, so 256
    // and the text "5" are both refused.
    const Case cases[] = {
        {"not JSON", "{", "not valid JSON"},
        {"no units array", R"({"unit": []})", "\"units\" array"},
        {"unknown top-level key", R"({"units": [{"name": "a", "backend": "simulated"}], "x": 1})",
         "unknown key \"x\""},
        {"no units", R"({"units": []})", "from 1 to"},
        {"unit not an object", R"({"units": [3]})", "unit 1: is not an object"},
        {"no name", R"({"units": [{"backend": "simulated"}]})", "unit 1: name is missing"},
        {"empty name", R"({"units": [{"name": "", "backend": "simulated"}]})", "must not be empty"},
        {"name with a space at the end", R"({"units": [{"name": "a ", "backend": "simulated"}]})",
         "white space"},
        {"no backend", R"({"units": [{"name": "a"}]})", "unit 1 (a): backend is missing"},
        {"unknown backend", R"({"units": [{"name": "a", "backend": "tcp"}]})",
         "\"simulated\" or \"serial\""},
        {"misspelt option",
         R"({"units": [{"name": "a", "backend": "simulated", "powerupMode": 2}]})",
         "unknown key \"powerupMode\""},
        {"serial option on a simulated unit",
         R"({"units": [{"name": "a", "backend": "simulated", "device": "/dev/x"}]})",
         "unknown key \"device\""},
        {"serial without device", R"({"units": [{"name": "a", "backend": "serial"}]})",
         "device is missing"},
        {"mode out of range",
         R"({"units": [{"name": "a", "backend": "simulated", "powerUpMode": 256}]})",
         "powerUpMode must be a whole number from 0 to 255"},
        {"mode as text",
         R"({"units": [{"name": "a", "backend": "simulated", "powerUpMode": "5"}]})",
         "powerUpMode must be"},
        {"reply timeout too long",
         R"({"units": [{"name": "a", "backend": "simulated", "replyTimeout": 11}]})",
         "replyTimeout must be a whole number from 1 to 10"},
        {"bad faults", R"({"units": [{"name": "a", "backend": "simulated", "faults": "explode"}]})",
         "faults:"},
        {"name used twice",
         R"({"units": [{"name": "a", "backend": "simulated"}, {"name": "a", "address": "x", "backend": "simulated"}]})",
         "unit 2 (a): its name or address is already used"},
        {"address used twice",
         R"({"units": [{"name": "a", "address": "x", "backend": "simulated"}, {"name": "b", "address": "x", "backend": "simulated"}]})",
         "already used"},
        {"a name that is another unit's address",
         R"({"units": [{"name": "a", "address": "b", "backend": "simulated"}, {"name": "b", "address": "c", "backend": "simulated"}]})",
         "is the address of unit"},
    };
    // Names and addresses share one namespace. That is why a name equal to another unit's address
    // is refused, and why a second "a" is refused even though its address "x" is new.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<UnitConfig> units;
        std::string error;
        EXPECT_FALSE(parseUnits(c.text, units, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A refused file leaves the output empty, with no units from the part that parsed.
        EXPECT_TRUE(units.empty());
    }
}

// A file that cannot be read gives an error that contains its path.
TEST(HaldeUnitsFileTest, AMissingFileIsNamed) {
    std::vector<UnitConfig> units;
    std::string error;
    EXPECT_FALSE(loadUnitsFile("/nonexistent/units.json", units, error));
    EXPECT_NE(error.find("/nonexistent/units.json"), std::string::npos);
}

}  // namespace
}  // namespace orvento::halde
