#include <gtest/gtest.h>

#include <string>

#include "core/Text.h"

namespace orvento::core {
namespace {

struct FillInCase {
    const char* name;
    const char* format;
    std::initializer_list<std::string_view> values;
    const char* expected;
};

TEST(FillInTest, ReplacesEachConversionByTheNextValue) {
    const FillInCase cases[] = {
        {"one integer", "Error code: %i", {"5"}, "Error code: 5"},
        {"two bounds", "between %d and %d.", {"-90", "90"}, "between -90 and 90."},
        {"width and hex", "code %04X!", {"0A1F"}, "code 0A1F!"},
        {"long and string", "%ld of %s", {"3", "ten"}, "3 of ten"},
        {"escaped percent", "100%% of %u", {"7"}, "100% of 7"},
        {"missing value gives nothing", "%d and %d", {"1"}, "1 and "},
        {"extra values are ignored", "no conversion", {"1"}, "no conversion"},
        {"lone percent at the end stays", "50%", {}, "50%"},
        {"unknown conversion stays as text", "%q%d", {"2"}, "%q2"},
        // An overriding text may carry any conversion: nothing reaches printf, nothing is read
        // beyond the values given.
        {"pointer-style conversions are text", "%n%p%s", {}, "%n%p"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillIn(c.format, c.values), c.expected) << c.name;
}

}  // namespace
}  // namespace orvento::core
