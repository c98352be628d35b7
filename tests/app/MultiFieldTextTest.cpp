/*
 * Tests MultiFieldText, which builds one UTF-32 line from a prefix, formatted fields, separators
 * and a suffix. It maps text positions back to field indexes and moves a current field in response
 * to navigation keys. Fields are edited through field(i), but the shown text only changes once
 * relayout() runs. The UTF-8 conversion helpers are tested here too, including how they handle
 * broken byte sequences.
 */
#include <gtest/gtest.h>

#include "app/MultiFieldText.h"

namespace orvento::app {
namespace {

// A box "(N 12:34)" with three fields: a hemisphere, and two numbers.
class MultiFieldTextTest : public ::testing::Test {
protected:
    MultiFieldTextTest() {
        auto hemisphere = std::make_unique<CGCStringListField>(std::vector<std::string>{"N", "S"});
        hemisphere->reset();
        auto first = std::make_unique<CGCIntegerField>(0, 99, 1);
        // The typing test expects 6 to show as "06", so this format pads the value to two digits.
        first->setFormat(2, true);
        first->setValue(12);
        auto second = std::make_unique<CGCIntegerField>(0, 99, 1);
        second->setFormat(2, true);
        second->setValue(34);
        std::vector<std::unique_ptr<CGCFieldBase>> fields;
        fields.push_back(std::move(hemisphere));
        fields.push_back(std::move(first));
        fields.push_back(std::move(second));
        // Only separators that fall between two fields appear in the text, so the third one never
        // shows.
        m_text.setFields(std::move(fields), U"(", {U" ", U":", U"unused"}, U")");
    }

    MultiFieldText m_text;
};

TEST_F(MultiFieldTextTest, LaysOutPrefixFieldsSeparatorsAndSuffix) {
    EXPECT_EQ(m_text.text(), U"(N 12:34)");
    // Ranges are half-open. "(" is index 0, "N" is 1..2, the space is 2, "12" is 3..5, ":" is 5,
    // "34" is 6..8 and ")" is 8. An index past the last field gives an empty FieldRange.
    EXPECT_EQ(m_text.range(0), (FieldRange{1, 2}));
    EXPECT_EQ(m_text.range(1), (FieldRange{3, 5}));
    EXPECT_EQ(m_text.range(2), (FieldRange{6, 8}));
    EXPECT_EQ(m_text.range(3), FieldRange{});
    EXPECT_EQ(m_text.currentField(), 0);
}

TEST_F(MultiFieldTextTest, RelayoutFollowsAChangedField) {
    m_text.field(1)->stepUp();
    EXPECT_EQ(m_text.text(), U"(N 12:34)");  // not yet rendered
    m_text.relayout();
    EXPECT_EQ(m_text.text(), U"(N 13:34)");
}

TEST_F(MultiFieldTextTest, AClickSelectsTheFieldItLandsOnOrFollows) {
    struct Case {
        int position;
        int field;
    };
    // "(N 12:34)": the prefix goes with the first field, a separator with the field before it,
    // the suffix and anything beyond with the last.
    const Case cases[] = {{-3, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 1},
                          {5, 1},  {6, 2}, {7, 2}, {8, 2}, {40, 2}};
    // Streaming the position labels a failing case with the click that caused it.
    for (const Case& c : cases)
        EXPECT_EQ(m_text.fieldAt(c.position), c.field) << c.position;
}

TEST_F(MultiFieldTextTest, ArrowsAndSpaceWrapAround) {
    // Left from the first field wraps to the last, and Right from the last wraps to the first.
    // Space moves like Right, while Up is not a navigation key and leaves the current field alone.
    EXPECT_EQ(m_text.navigate(EntryKey::Left), KeyOutcome::Taken);
    EXPECT_EQ(m_text.currentField(), 2);
    EXPECT_EQ(m_text.navigate(EntryKey::Right), KeyOutcome::Taken);
    EXPECT_EQ(m_text.currentField(), 0);
    EXPECT_EQ(m_text.navigate(EntryKey::Space), KeyOutcome::Taken);
    EXPECT_EQ(m_text.currentField(), 1);
    EXPECT_EQ(m_text.navigate(EntryKey::Up), KeyOutcome::NotHandled);
    EXPECT_EQ(m_text.currentField(), 1);
}

TEST_F(MultiFieldTextTest, LeavingAFieldEndsItsTypingRun) {
    // Typing '5' starts a run in field 1. Moving away and back ends that run, so '6' replaces the
    // value instead of being appended to it.
    m_text.setCurrentField(1);
    m_text.field(1)->typeChar(U'5');
    m_text.navigate(EntryKey::Right);
    m_text.navigate(EntryKey::Left);
    m_text.field(1)->typeChar(U'6');
    m_text.relayout();
    EXPECT_EQ(m_text.text(), U"(N 06:34)");  // not 56
}

TEST(MultiFieldText, WithoutFieldsThereIsNoCurrentField) {
    MultiFieldText text;
    // With no fields there is nothing to separate, so the separator list is ignored and every
    // lookup reports -1 or null.
    text.setFields({}, U"<", {U"x"}, U">");
    EXPECT_EQ(text.text(), U"<>");
    EXPECT_EQ(text.currentField(), -1);
    EXPECT_EQ(text.fieldAt(0), -1);
    EXPECT_EQ(text.navigate(EntryKey::Right), KeyOutcome::NotHandled);
    EXPECT_EQ(text.field(0), nullptr);
}

TEST(MultiFieldText, Utf8ConvertsBothWays) {
    EXPECT_EQ(toU32("N 60\u00B030'"), U"N 60\u00B030'");
    EXPECT_EQ(toUtf8(U"60\u00B0"), "60\u00B0");
    // A broken sequence becomes a replacement character, not a crash or a lost character.
    EXPECT_EQ(toU32("a\xC3"), U"a\uFFFD");
    // A stray continuation byte also becomes a single replacement character, and the character
    // after it survives.
    EXPECT_EQ(toU32("\x80z"), U"\uFFFDz");
}

}  // namespace
}  // namespace orvento::app
