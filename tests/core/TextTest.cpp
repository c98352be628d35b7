/*
 * Table-driven checks of fillIn, which builds a text from a format and a list of string values.
 * Printf-style conversions take the values in order, and numbered placeholders such as %1 take the
 * value of that number. Anything it does not recognise stays as written. Each row carries a name
 * that is printed when its expectation fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Text.h"

namespace orvento::core {
namespace {

// One table row: the name reported on failure, the format, the values handed to fillIn and the
// exact text it must return.
struct FillInCase {
    const char* name;
    const char* format;
    std::initializer_list<std::string_view> values;
    const char* expected;
};

// Flags, width and length letters vanish together with their conversion, %% gives one percent, and
// a conversion with no value left gives empty text. An unknown letter such as %q is kept as text
// and takes no value, so the 2 still goes to the %d after it.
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

// Text between bangs after the number, as in %1!s!, is dropped. %10 reads both digits, so it takes
// the tenth value. %0 is kept as text. A number with no value, or one too long to read, gives
// nothing. In "%1d|%2", %1d is a width-1 printf conversion taking "a", and %2 is numbered, taking
// "b".
TEST(FillInTest, ReplacesNumberedPlaceholdersByTheValueOfThatNumber) {
    const FillInCase cases[] = {
        {"two bounds",
         "Enter an integer between %1 and %2.",
         {"0", "60"},
         "Enter an integer between 0 and 60."},
        {"with a format after the number",
         "between\n%1!s! and %2!s!.",
         {"0", "15"},
         "between\n0 and 15."},
        {"out of order and repeated", "%2-%1-%2", {"a", "b"}, "b-a-b"},
        {"two digits", "%10|%1", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten|1"},
        {"at the very end", "count %1", {"3"}, "count 3"},
        {"number without a value gives nothing", "%1 and %3", {"x"}, "x and "},
        {"long number gives nothing", "%99999999999999999999999|", {"x"}, "|"},
        {"zero is no placeholder", "%0!", {"x"}, "%0!"},
        {"followed by a word", "%1 seconds, %2 days", {"3", "4"}, "3 seconds, 4 days"},
        {"unclosed format stays as text", "%1!s and", {"x"}, "x!s and"},
        // A width followed by a conversion is the printf kind, taken in order.
        {"printf width before a conversion", "%1d|%2", {"a", "b"}, "a|b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillIn(c.format, c.values), c.expected) << c.name;
}

}  // namespace
}  // namespace orvento::core
