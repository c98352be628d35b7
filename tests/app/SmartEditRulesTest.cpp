/*
 * Tests SmartEditRules, which picks an allowed character set by mode number. Mode 0 takes
 * anything, modes 1 to 8 are fixed numeric sets, and mode 9 uses a set the caller supplies. Single
 * keystrokes are checked with acceptsTyped, whole edits with acceptsChange, which judges only the
 * text an edit inserts. A refusal message is built by putting the allowed set into a template.
 */
#include <gtest/gtest.h>

#include "app/SmartEditRules.h"

namespace orvento::app {
namespace {

struct ModeCase {
    int mode;
    std::u32string taken;
    std::u32string refused;
};

class SmartEditModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SmartEditModes, TakeTheirSetAndRefuseTheRest) {
    const ModeCase& c = GetParam();
    SmartEditRules rules;
    // The custom set only takes effect for mode 9, which is why case 9 accepts '-' and ',' but
    // refuses '.' and '+'.
    ASSERT_TRUE(rules.setMode(c.mode, U"0123456789-,"));
    for (const char32_t ch : c.taken)
        EXPECT_TRUE(rules.acceptsTyped(ch)) << char(ch);
    for (const char32_t ch : c.refused)
        EXPECT_FALSE(rules.acceptsTyped(ch)) << char(ch);
    // Backspace goes through in every mode.
    EXPECT_TRUE(rules.acceptsTyped(U'\b'));
}

// Each case lists sample characters the mode must take and ones it must refuse. Modes 2 to 8 add
// different mixes of sign, comma and period to the digits.
INSTANTIATE_TEST_SUITE_P(
    AllModes, SmartEditModes,
    ::testing::Values(ModeCase{0, U"a-+.,9 \u00E9", U""}, ModeCase{1, U"0123456789", U"a-+., "},
                      ModeCase{2, U"09+-", U"a., "}, ModeCase{3, U"09,", U"a.+-"},
                      ModeCase{4, U"09,+-", U"a."}, ModeCase{5, U"09.", U"a,+-"},
                      ModeCase{6, U"09.+-", U"a,"}, ModeCase{7, U"09.,", U"a+-"},
                      ModeCase{8, U"09.,+-", U"a e"}, ModeCase{9, U"09-,", U"a.+"}));

TEST(SmartEditRules, ModeOneRefusesLettersAndMinusButTakesBackspace) {
    SmartEditRules rules;
    ASSERT_TRUE(rules.setMode(1));
    EXPECT_FALSE(rules.acceptsTyped(U'a'));
    EXPECT_FALSE(rules.acceptsTyped(U'-'));
    EXPECT_TRUE(rules.acceptsTyped(U'\b'));
    EXPECT_TRUE(rules.acceptsTyped(U'7'));
}

TEST(SmartEditRules, UnknownModesAndAnEmptyCustomSetLeaveTheRulesAsTheyWere) {
    SmartEditRules rules;
    ASSERT_TRUE(rules.setMode(2));
    // A failed setMode leaves the earlier mode 2 and its set untouched.
    EXPECT_FALSE(rules.setMode(10));
    EXPECT_FALSE(rules.setMode(-1));
    EXPECT_FALSE(rules.setMode(9, U""));
    EXPECT_EQ(rules.mode(), 2);
    EXPECT_EQ(rules.allowed(), U"0123456789+-");
}

struct ChangeCase {
    const char* name;
    std::u32string before;
    std::u32string after;
    bool accepted;
};

class SmartEditChanges : public ::testing::TestWithParam<ChangeCase> {};

// For example, "1.5" to "15" inserts nothing and passes even though '.' is refused. "123" to "1-4"
// keeps only the prefix "1", so it inserts "-4", which is refused.
TEST_P(SmartEditChanges, InModeOneAreJudgedByWhatTheyAdd) {
    const ChangeCase& c = GetParam();
    SmartEditRules rules;
    ASSERT_TRUE(rules.setMode(1));
    EXPECT_EQ(rules.acceptsChange(c.before, c.after), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SmartEditChanges,
    ::testing::Values(ChangeCase{"PasteOfDigits", U"5", U"5123", true},
                      ChangeCase{"PasteWithALetterIsRefusedWhole", U"5", U"512a", false},
                      ChangeCase{"PasteInTheMiddle", U"19", U"1129", true},
                      ChangeCase{"PasteOverASelectionWithAMinus", U"123", U"1-4", false},
                      ChangeCase{"RemovalFromRefusedText", U"1.5", U"15", true},
                      ChangeCase{"BackspaceAtTheEnd", U"12", U"1", true},
                      ChangeCase{"RepeatedDigitInsertedInARun", U"11", U"111", true},
                      ChangeCase{"DigitAddedToTextWithARefusedCharacter", U"1.5", U"1.52", true}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The common prefix is removed first, then the common suffix of what remains. "aaa" to "aaaa"
// drops the prefix "aaa", leaving "a". "abc" to "xyz" shares neither end, so the whole new text
// counts as inserted.
TEST(SmartEditRules, InsertedTextIsWhatLiesBetweenTheCommonEnds) {
    EXPECT_EQ(insertedText(U"abc", U"abXYc"), U"XY");
    EXPECT_EQ(insertedText(U"abc", U"ac"), U"");
    EXPECT_EQ(insertedText(U"", U"12a"), U"12a");
    EXPECT_EQ(insertedText(U"aaa", U"aaaa"), U"a");
    EXPECT_EQ(insertedText(U"abc", U"xyz"), U"xyz");
}

TEST(SmartEditRules, RefusalMessageNamesTheAllowedCharacters) {
    SmartEditRules rules;
    ASSERT_TRUE(rules.setMode(5));
    // "%1" is replaced by the allowed set, converted to UTF-8.
    EXPECT_EQ(rules.refusalMessage("Only %1 here."), "Only 0123456789. here.");
    ASSERT_TRUE(rules.setMode(9, U"\u00B0'"));
    EXPECT_EQ(rules.refusalMessage("Only %1 here."), "Only \u00B0' here.");
}

}  // namespace
}  // namespace orvento::app
