/*
 * Checks that fillPattern puts values into printf-style conversions from left to right, keeping
 * width, zero padding, left alignment and "%%". A conversion stays as written when the values run
 * out, when its kind is not filled, when a lone "%" ends the text, or when its width is absurdly
 * large.
 */
#include <gtest/gtest.h>

#include "monitor/TextPattern.h"

namespace orvento::monitor {
namespace {

TEST(TextPattern, FillsConversionsInOrder) {
    struct Case {
        const char* pattern;
        std::vector<PatternValue> values;
        const char* expected;
    };
    // In the fourth case "%05d" pads -42 to five columns with the sign first, giving "-0042", and
    // "%-4d" left-aligns 7 in four columns, giving "7   ". In the sixth case "%n" and "%x" use up
    // no value, so "v" goes to "%s".
    const Case cases[] = {
        {"Duration for %2d visible satellites = %ld",
         {std::int64_t{3}, std::int64_t{120}},
         "Duration for  3 visible satellites = 120"},
        {"Duration for %2d visible satellites = %ld",
         {std::int64_t{12}, std::int64_t{0}},
         "Duration for 12 visible satellites = 0"},
        {"[%s] (UTC+0)", {std::string("07-03-2026")}, "[07-03-2026] (UTC+0)"},
        {"%05d|%-4d|%%", {std::int64_t{-42}, std::int64_t{7}}, "-0042|7   |%"},
        {"%s and %s", {std::string("one")}, "one and %s"},
        {"%n %x %s", {std::string("v")}, "%n %x v"},
        {"ends with %", {}, "ends with %"},
        {"%99999999999999d", {std::int64_t{1}}, "%99999999999999d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillPattern(c.pattern, c.values), c.expected) << c.pattern;
}

}  // namespace
}  // namespace orvento::monitor
