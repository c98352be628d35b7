/*
 * Tests of the numeric and list fields built on CGCFieldBase: typing keys one at a time, stepping
 * with wrap-around, range checks and padded text. Typing builds a number digit by digit within one
 * run; a key that would take the value out of range starts the number again from that key, and
 * reset and steps end the run so the next key starts fresh. Parameterized tables give the keys and
 * the field's text after each one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/GCFieldBase.h"

namespace orvento::app {
namespace {

// Types each character of keys into the field and records the field's text after each one.
std::vector<std::string> typeInto(CGCFieldBase& field, std::u32string_view keys) {
    std::vector<std::string> texts;
    for (const char32_t ch : keys) {
        field.typeChar(ch);
        texts.push_back(field.text());
    }
    return texts;
}

// One row: the field's range, the keys typed after setValue(0), and the expected two-character
// zero-padded text after each key.
struct IntegerTypingCase {
    const char* name;
    int minimum;
    int maximum;
    std::u32string keys;
    std::vector<std::string> texts;
};

class IntegerFieldTyping : public ::testing::TestWithParam<IntegerTypingCase> {};

TEST_P(IntegerFieldTyping, BuildsNumbersWithinTheRange) {
    const IntegerTypingCase& c = GetParam();
    // Step 1; setFormat(2, true) pads the text to two characters with zeros.
    CGCIntegerField field(c.minimum, c.maximum, 1);
    field.setFormat(2, true);
    ASSERT_TRUE(field.setValue(0));
    EXPECT_EQ(typeInto(field, c.keys), c.texts);
}

// Row names come from name, so each must be a unique identifier. Traces: in
// LeadingZerosDoNotPileUp every 0 keeps the value 0, so the 5 gives 05 rather than a longer
// number; in MinusTogglesTheSignBelowZero the minus alone still shows 00 and the 1 then shows -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerFieldTyping,
    ::testing::Values(
        // 123 is past 59: the third digit starts a new number.
        IntegerTypingCase{"OneTwoThreeIntoMinutes", 0, 59, U"123", {"01", "12", "03"}},
        IntegerTypingCase{"NinetyIntoLatitudeDegrees", 0, 90, U"90", {"09", "90"}},
        IntegerTypingCase{"LeadingZerosDoNotPileUp", 0, 59, U"0005", {"00", "00", "00", "05"}},
        IntegerTypingCase{"LettersAreRefused", 0, 59, U"4A.", {"04", "04", "04"}},
        IntegerTypingCase{"MinusIsRefusedWithoutNegativeMinimum", 0, 59, U"3-", {"03", "03"}},
        IntegerTypingCase{"MinusTogglesTheSignBelowZero", -20, 20, U"-15", {"00", "-1", "-15"}},
        // A digit that alone is past the maximum is refused and the field keeps its value.
        IntegerTypingCase{"DigitAbovePossibleMaximum", 0, 5, U"39", {"03", "03"}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Keys typed into a fresh seconds field, with the six-character text after each key.
struct DoubleTypingCase {
    const char* name;
    std::u32string keys;
    std::vector<std::string> texts;
};

class DoubleFieldTyping : public ::testing::TestWithParam<DoubleTypingCase> {};

TEST_P(DoubleFieldTyping, BuildsSecondsWithThreeDecimals) {
    const DoubleTypingCase& c = GetParam();
    // Range 0 to 59.999 with three decimals and step 0.001; no setValue precedes the typing.
    CGCDoubleField seconds(0.0, 59.999, 3, 0.001);
    // Width 6 holds two integer digits, the point and three decimals, so 7.25 shows 07.250.
    seconds.setFormat(6, true);
    EXPECT_EQ(typeInto(seconds, c.keys), c.texts);
}

// Traces: in FourthDecimalStartsAgain 5.123 fills all three decimals, so the 9 cannot extend it
// and starts a new number, 09.000; in PastTheMaximumStartsAgain 6 then 0 would make 60, past
// 59.999, so the 0 starts again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleFieldTyping,
    ::testing::Values(
        DoubleTypingCase{"SecondPointIsRefused", U"1..5", {"01.000", "01.000", "01.000", "01.500"}},
        DoubleTypingCase{"PointFirst", U".25", {"00.000", "00.200", "00.250"}},
        DoubleTypingCase{"PastTheMaximumStartsAgain", U"60", {"06.000", "00.000"}},
        DoubleTypingCase{"FourthDecimalStartsAgain",
                         U"5.1239",
                         {"05.000", "05.000", "05.100", "05.120", "05.123", "09.000"}},
        DoubleTypingCase{"LettersAndMinusAreRefused", U"7x-", {"07.000", "07.000", "07.000"}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The key after a reset or a step is the first of a new number rather than appended to the old
// one.
TEST(GCFieldBase, ResetAndSteppingStartANewTypingRun) {
    CGCIntegerField minutes(0, 59, 1);
    minutes.setFormat(2, true);
    minutes.typeChar(U'1');
    minutes.reset();
    minutes.typeChar(U'2');
    EXPECT_EQ(minutes.intValue(), 2);  // not 12

    minutes.stepUp();  // 3
    minutes.typeChar(U'4');
    EXPECT_EQ(minutes.intValue(), 4);  // not 34

    CGCDoubleField seconds(0.0, 59.999, 3, 0.001);
    seconds.typeChar(U'1');
    seconds.typeChar(U'.');
    // Stepping ends the run that had already taken a point; whatever value the step gives is
    // replaced by the fresh .5.
    seconds.stepDown();
    seconds.typeChar(U'.');  // a fresh buffer takes a point again
    seconds.typeChar(U'5');
    EXPECT_DOUBLE_EQ(seconds.value(), 0.5);
}

// With a minimum below zero, minus flips the sign of the number being typed: after the minus, 2
// and .5 build -2.5, and a second minus gives 2.5.
TEST(GCFieldBase, MinusMakesTheTypedDecimalNegativeWhenTheMinimumAllows) {
    CGCDoubleField offset(-10.0, 10.0, 1, 0.1);
    offset.setFormat(0, true);
    ASSERT_TRUE(offset.setValue(0.0));
    EXPECT_EQ(typeInto(offset, U"-2.5"), (std::vector<std::string>{"0.0", "-2.0", "-2.0", "-2.5"}));
    // typeChar returns true when it accepts the key.
    EXPECT_TRUE(offset.typeChar(U'-'));
    EXPECT_EQ(offset.text(), "2.5");
    // -12 is below the minimum: the 2 starts again, still negative.
    ASSERT_TRUE(offset.setValue(0.0));
    EXPECT_EQ(typeInto(offset, U"-12"), (std::vector<std::string>{"0.0", "-1.0", "-2.0"}));
}

struct StepCase {
    const char* name;
    double start;
    bool up;
    int times;
    std::string text;
};

class DoubleFieldStepping : public ::testing::TestWithParam<StepCase> {};

// Applies times steps in one direction from start; the text must land exactly on three decimals,
// with no drift from repeated floating additions.
TEST_P(DoubleFieldStepping, WrapsAndStaysOnItsDecimals) {
    const StepCase& c = GetParam();
    CGCDoubleField seconds(0.0, 59.999, 3, 0.001);
    seconds.setFormat(6, true);
    ASSERT_TRUE(seconds.setValue(c.start));
    for (int i = 0; i < c.times; ++i)
        c.up ? seconds.stepUp() : seconds.stepDown();
    EXPECT_EQ(seconds.text(), c.text);
}

// DownAcrossAWhole: 2.000 less 0.001 twice gives 1.998; UpFromTheMaximum wraps from 59.999 to the
// minimum, shown as 00.000.
INSTANTIATE_TEST_SUITE_P(Cases, DoubleFieldStepping,
                         ::testing::Values(StepCase{"UpFromTheMaximum", 59.999, true, 1, "00.000"},
                                           StepCase{"DownFromZero", 0.0, false, 1, "59.999"},
                                           // A thousand steps of 0.001 add up to exactly 1.
                                           StepCase{"ManySmallSteps", 0.0, true, 1000, "01.000"},
                                           StepCase{"DownAcrossAWhole", 2.0, false, 2, "01.998"}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Stepping past either end wraps to the other: 90 up gives 0 and 0 down gives 90; with step 5, -10
// down gives 10.
TEST(GCFieldBase, IntegerStepsWrapAtBothEnds) {
    CGCIntegerField degrees(0, 90, 1);
    ASSERT_TRUE(degrees.setValue(90));
    degrees.stepUp();
    EXPECT_EQ(degrees.intValue(), 0);
    degrees.stepDown();
    EXPECT_EQ(degrees.intValue(), 90);

    CGCIntegerField fives(-10, 10, 5);
    ASSERT_TRUE(fives.setValue(-10));
    fives.stepDown();
    EXPECT_EQ(fives.intValue(), 10);
}

// A refused setValue returns false and keeps the previous value: 60 and -1 lie outside 0..59,
// 59.9996 rounds at three decimals to 60.000, past 59.999, and NaN is refused too.
TEST(GCFieldBase, ValuesOutsideTheRangeAreRefused) {
    CGCIntegerField minutes(0, 59, 1);
    ASSERT_TRUE(minutes.setValue(12));
    EXPECT_FALSE(minutes.setValue(60));
    EXPECT_FALSE(minutes.setValue(-1));
    EXPECT_EQ(minutes.intValue(), 12);

    CGCDoubleField seconds(0.0, 59.999, 3, 0.001);
    ASSERT_TRUE(seconds.setValue(1.5));
    EXPECT_FALSE(seconds.setValue(59.9996));  // rounds to 60.000
    EXPECT_FALSE(seconds.setValue(std::nan("")));
    EXPECT_DOUBLE_EQ(seconds.value(), 1.5);
}

// setFormat changes only the text: the width counts every character, and true pads with zeros,
// false with spaces, so 7 at width 3 reads 007 or two spaces and 7.
TEST(GCFieldBase, NumbersAreFilledWithZerosOrSpaces) {
    CGCIntegerField degrees(0, 180, 1);
    ASSERT_TRUE(degrees.setValue(7));
    degrees.setFormat(3, true);
    EXPECT_EQ(degrees.text(), "007");
    degrees.setFormat(3, false);
    EXPECT_EQ(degrees.text(), "  7");

    CGCDoubleField seconds(0.0, 59.999, 3, 0.001);
    ASSERT_TRUE(seconds.setValue(7.25));
    seconds.setFormat(6, true);
    EXPECT_EQ(seconds.text(), "07.250");
    seconds.setFormat(6, false);
    EXPECT_EQ(seconds.text(), " 7.250");
}

// A list field starts with no selection, index -1 and empty text, and reset selects the first
// entry. Typed characters build a prefix; when the longer prefix matches nothing the last
// character alone is tried, and a key matching neither is refused and keeps the selection.
// Matching ignores case here: J then U picks June, and L then picks July.
TEST(GCFieldBase, StringListSelectsByTypedBeginning) {
    CGCStringListField hemisphere({"N", "S"});
    EXPECT_EQ(hemisphere.index(), -1);
    EXPECT_EQ(hemisphere.text(), "");
    hemisphere.reset();
    EXPECT_EQ(hemisphere.text(), "N");

    EXPECT_TRUE(hemisphere.typeChar(U'S'));
    EXPECT_EQ(hemisphere.text(), "S");
    EXPECT_TRUE(hemisphere.typeChar(U'N'));  // "SN" matches nothing: "N" alone does
    EXPECT_EQ(hemisphere.text(), "N");
    EXPECT_FALSE(hemisphere.typeChar(U'Q'));
    EXPECT_EQ(hemisphere.text(), "N");
    EXPECT_FALSE(hemisphere.typeChar(U'\u00D6'));
    EXPECT_EQ(hemisphere.text(), "N");

    CGCStringListField months({"January", "June", "July"});
    months.reset();
    months.typeChar(U'J');
    months.typeChar(U'U');
    EXPECT_EQ(months.text(), "June");
    months.typeChar(U'L');
    EXPECT_EQ(months.text(), "July");
}

// Steps wrap in both directions, and select refuses indices outside 0 to size minus one; an empty
// list stays at -1 with empty text through reset and steps.
TEST(GCFieldBase, StringListStepsWrapAround) {
    CGCStringListField hemisphere({"E", "W"});
    hemisphere.reset();
    hemisphere.stepDown();
    EXPECT_EQ(hemisphere.text(), "W");
    hemisphere.stepUp();
    EXPECT_EQ(hemisphere.text(), "E");
    EXPECT_FALSE(hemisphere.select(2));
    EXPECT_FALSE(hemisphere.select(-1));

    CGCStringListField empty({});
    empty.reset();
    empty.stepUp();
    EXPECT_EQ(empty.index(), -1);
    EXPECT_EQ(empty.text(), "");
}

}  // namespace
}  // namespace orvento::app
