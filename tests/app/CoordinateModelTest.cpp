/*
 * Checks CoordinateModel, the editing model behind a latitude or longitude entry box. The tests
 * cover how a signed value is laid out as hemisphere, degrees, minutes and seconds in a chosen
 * style, which style bits are accepted, and how keys, typed characters, clicks and context-menu
 * commands change the current field. Most tests start from programBox, which merges the
 * angle-symbol separators into the initial style. The value reads back as signed degrees with
 * south and west negative, and text is compared as UTF-8, so expected strings spell the degree
 * sign as an escape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/CoordinateModel.h"
#include "core/StringTable.h"

namespace orvento::app {
namespace {

namespace style = coordinate_style;

// The model with the program's style: angle symbols in place of the initial colons.
CoordinateModel programBox(CoordinateKind kind) {
    CoordinateModel model(kind);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value; a refused style is still reported.
    EXPECT_TRUE(model.setStyle(style::kAngleSymbols));
    return model;
}

std::string textOf(const CoordinateModel& model) {
    // Converts the model's text to UTF-8 so it compares with ordinary string literals.
    return toUtf8(model.text());
}

void typeKeys(CoordinateModel& model, std::u32string_view keys) {
    // Feeds each character through typeChar and ignores the outcomes, so the checks rest on the
    // text alone.
    for (const char32_t ch : keys)
        model.typeChar(ch);
}

// One layout row: the kind, style bits merged through setStyle, a signed value and the exact text
// it must show.
struct LayoutCase {
    const char* name;
    CoordinateKind kind;
    unsigned styleBits;  // merged into the program's style
    double value;
    const char* text;
};

class CoordinateLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CoordinateLayout, ShowsTheValueInTheStyle) {
    const LayoutCase& c = GetParam();
    CoordinateModel model = programBox(c.kind);
    // setStyle merges, changing only the groups present in the bits, so a row with 0 keeps the
    // program's style unchanged.
    ASSERT_TRUE(model.setStyle(c.styleBits));
    ASSERT_TRUE(model.setValue(c.value));
    EXPECT_EQ(textOf(model), c.text);
}

constexpr auto kLat = CoordinateKind::Latitude;
constexpr auto kLon = CoordinateKind::Longitude;

// Latitude degrees show two digits and longitude three. Seconds are traced from 12.3456789: the
// fraction 0.3456789 times 60 is 20.7407 minutes, and 0.7407 times 60 is 44.444 seconds, shown to
// three decimals or rounded to 44 with whole seconds. LeadingSpaces pads 5, 3 and 7.25 with spaces
// instead of zeros.
INSTANTIATE_TEST_SUITE_P(
    Styles, CoordinateLayout,
    ::testing::Values(
        LayoutCase{"LatitudeZero", kLat, 0, 0.0, "N 00\u00B000'00.000\""},
        LayoutCase{"LatitudeSouth", kLat, 0, -33.5, "S 33\u00B030'00.000\""},
        LayoutCase{"LatitudeNorth", kLat, 0, 60.5, "N 60\u00B030'00.000\""},
        LayoutCase{"LongitudeEast", kLon, 0, 24.25, "E 024\u00B015'00.000\""},
        LayoutCase{"LongitudeWest", kLon, 0, -179.0, "W 179\u00B000'00.000\""},
        LayoutCase{"Seconds", kLat, 0, 12.3456789, "N 12\u00B020'44.444\""},
        LayoutCase{"Colons", kLat, style::kColon, 60.5, "N 60:30:00.000"},
        LayoutCase{"Spaces", kLat, style::kSpace, 60.5, "N 60 30 00.000"},
        LayoutCase{"UnitLetters", kLat, style::kUnitLetters, 60.5, "N 60d30m00.000s"},
        LayoutCase{"SignCharacters", kLat, style::kSigns, -33.5, "- 33\u00B030'00.000\""},
        LayoutCase{"LeadingSpaces", kLon, style::kLeadingSpaces, 5.0 + 3.0 / 60 + 7.25 / 3600,
                   "E   5\u00B0 3' 7.250\""},
        LayoutCase{"WholeSeconds", kLat, style::kWholeSeconds, 12.3456789, "N 12\u00B020'44\""},
        LayoutCase{"HemisphereBehind", kLat, style::kHemisphereBehind, -33.5,
                   "33\u00B030'00.000\" S"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(CoordinateModel, InitialStyleUsesColonsAndTheProgramsStyleAngleSymbols) {
    CoordinateModel model(kLat);
    EXPECT_EQ(model.style(), style::kInitial);
    // Before any setStyle the separators are colons.
    EXPECT_EQ(textOf(model), "N 00:00:00.000");
    ASSERT_TRUE(model.setStyle(style::kAngleSymbols));
    // Only the separator group changed.
    EXPECT_EQ(model.style(), 0x0CACu);
}

TEST(CoordinateModel, StylesWithUnknownBitsOrTwoMembersOfAGroupAreRefused) {
    CoordinateModel model = programBox(kLat);
    ASSERT_TRUE(model.setValue(-33.5));
    // Bits the model does not know, or two members of one group, are refused.
    EXPECT_FALSE(model.setStyle(0x0200));
    EXPECT_FALSE(model.setStyle(style::kColon | style::kSpace));
    // replaceStyle, unlike setStyle, needs a member of every group, so a single bit is refused.
    EXPECT_FALSE(model.replaceStyle(style::kLetters));  // most groups missing
    // Each refused call leaves both the style and the shown text as they were.
    EXPECT_EQ(model.style(), 0x0CACu);
    EXPECT_EQ(textOf(model), "S 33\u00B030'00.000\"");
}

TEST(CoordinateModel, AStyleChangeKeepsTheValueAndTheField) {
    CoordinateModel model = programBox(kLat);
    ASSERT_TRUE(model.setValue(-12.3456789));
    ASSERT_TRUE(model.selectPart(CoordinatePart::Minutes));
    // Changing style lays out the same value again: the selected field survives, and the value
    // reads back within half the last shown digit of seconds.
    ASSERT_TRUE(model.setStyle(style::kColon | style::kHemisphereBehind));
    EXPECT_EQ(textOf(model), "12:20:44.444 S");
    EXPECT_EQ(model.currentPart(), CoordinatePart::Minutes);
    EXPECT_NEAR(model.value(), -12.3456789, 0.0005 / 3600);
}

TEST(CoordinateModel, WithoutDegreesOnlyTheHemisphereIsShown) {
    CoordinateModel model(kLon);
    // With this replaced style only the hemisphere is shown. setValue still takes the sign, so -10
    // switches to W, but the magnitude reads back as 0 and the degrees key is refused.
    ASSERT_TRUE(model.replaceStyle(style::kAngleSymbols | style::kLetters | style::kDecimalSeconds |
                                   style::kLeadingZeros | style::kHemisphereFront));
    EXPECT_EQ(textOf(model), "E");
    EXPECT_TRUE(model.setValue(-10.0));
    EXPECT_EQ(textOf(model), "W");
    EXPECT_EQ(model.value(), 0.0);
    EXPECT_EQ(model.pressKey(EntryKey::Degrees), KeyOutcome::Refused);
}

struct RoundTripCase {
    CoordinateKind kind;
    double value;
};

class CoordinateRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CoordinateRoundTrip, ReadsBackWithinTheShownPrecision) {
    CoordinateModel model = programBox(GetParam().kind);
    ASSERT_TRUE(model.setValue(GetParam().value));
    // 0.0005/3600 degrees is half of the shown 0.001 seconds, so rounding to three decimals may be
    // the only loss.
    EXPECT_NEAR(model.value(), GetParam().value, 0.0005 / 3600);
}

// Both limits are included. The tiny longitude -0.000001 is 0.0036 seconds, shown as 00.004, which
// stays within the tolerance.
INSTANTIATE_TEST_SUITE_P(Values, CoordinateRoundTrip,
                         ::testing::Values(RoundTripCase{kLat, -33.5}, RoundTripCase{kLat, 60.5},
                                           RoundTripCase{kLat, 0.1}, RoundTripCase{kLat, -90.0},
                                           RoundTripCase{kLon, 24.25}, RoundTripCase{kLon, 180.0},
                                           RoundTripCase{kLon, -0.000001},
                                           RoundTripCase{kLon, 123.456789}));

TEST(CoordinateModel, SecondsThatRoundToSixtyCarryIntoMinutesAndDegrees) {
    CoordinateModel model = programBox(kLat);
    // 10.99999999 degrees is 59 minutes 59.99996 seconds; the seconds round to 60 and carry
    // through minutes into 11 degrees.
    ASSERT_TRUE(model.setValue(10.99999999));
    EXPECT_EQ(textOf(model), "N 11\u00B000'00.000\"");
    ASSERT_TRUE(model.setValue(89.9999999));
    EXPECT_EQ(textOf(model), "N 90\u00B000'00.000\"");

    ASSERT_TRUE(model.setStyle(style::kWholeSeconds));
    // With whole seconds, 59.7 rounds up in the same way, and the carry keeps the southern sign.
    ASSERT_TRUE(model.setValue(-(10 + 59.0 / 60 + 59.7 / 3600)));
    EXPECT_EQ(textOf(model), "S 11\u00B000'00\"");
}

TEST(CoordinateModel, ValuesBeyondTheMaximumOrNotNumbersAreRefused) {
    CoordinateModel latitude = programBox(kLat);
    ASSERT_TRUE(latitude.setValue(45.5));
    // The range is inclusive at the kind's maximum, so 90.01 is out while 90 and -180 are
    // accepted; NaN and infinity are refused too.
    const double refused[] = {90.01, -90.5, 1e300, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
    for (const double value : refused)
        EXPECT_FALSE(latitude.setValue(value)) << value;
    // A refused value leaves the previous one shown.
    EXPECT_EQ(textOf(latitude), "N 45\u00B030'00.000\"");

    CoordinateModel longitude = programBox(kLon);
    EXPECT_TRUE(longitude.setValue(-180.0));
    EXPECT_FALSE(longitude.setValue(180.001));
    EXPECT_EQ(textOf(longitude), "W 180\u00B000'00.000\"");
}

TEST(CoordinateModel, DegreesUpFromTheMaximumWrapToZero) {
    CoordinateModel model = programBox(kLat);
    ASSERT_TRUE(model.setValue(90.0));
    ASSERT_TRUE(model.selectPart(CoordinatePart::Degrees));
    // Stepping degrees up past the kind's maximum wraps to 0 rather than stopping.
    EXPECT_EQ(model.pressKey(EntryKey::Up), KeyOutcome::Taken);
    EXPECT_EQ(textOf(model), "N 00\u00B000'00.000\"");
}

TEST(CoordinateModel, MinutesDownFromZeroWrapToFiftyNine) {
    CoordinateModel model = programBox(kLat);
    ASSERT_TRUE(model.selectPart(CoordinatePart::Minutes));
    // Down from 0 wraps to 59 without borrowing from the degrees, which stay 00.
    EXPECT_EQ(model.pressKey(EntryKey::Down), KeyOutcome::Taken);
    EXPECT_EQ(textOf(model), "N 00\u00B059'00.000\"");
}

TEST(CoordinateModel, ReachingTheMaximumDegreesClearsMinutesAndSeconds) {
    // By typing 9 then 0, and by stepping down from 0 (which wraps to the maximum).
    CoordinateModel typed = programBox(kLat);
    ASSERT_TRUE(typed.setValue(12 + 34.0 / 60 + 56.789 / 3600));
    ASSERT_TRUE(typed.selectPart(CoordinatePart::Degrees));
    // Typed digits fill the field from the right: 9 gives 09, then 0 gives 90.
    typeKeys(typed, U"9");
    EXPECT_EQ(textOf(typed), "N 09\u00B034'56.789\"");
    typeKeys(typed, U"0");
    // 90 is the latitude maximum, so the minutes and seconds are cleared to keep the value within
    // range.
    EXPECT_EQ(textOf(typed), "N 90\u00B000'00.000\"");

    CoordinateModel stepped = programBox(kLon);
    ASSERT_TRUE(stepped.setValue(0.5));
    ASSERT_TRUE(stepped.selectPart(CoordinatePart::Degrees));
    // Down from 0 wraps to 180, the longitude maximum, which clears the 30 minutes that 0.5
    // degrees held.
    EXPECT_EQ(stepped.pressKey(EntryKey::Down), KeyOutcome::Taken);
    EXPECT_EQ(textOf(stepped), "E 180\u00B000'00.000\"");
}

TEST(CoordinateModel, AtTheMaximumDegreesMinutesAndSecondsDoNotChange) {
    CoordinateModel model = programBox(kLat);
    ASSERT_TRUE(model.setValue(-90.0));
    // At ±90 the minutes and seconds are locked: stepping or typing there is Refused and nothing
    // changes.
    for (const CoordinatePart part : {CoordinatePart::Minutes, CoordinatePart::Seconds}) {
        ASSERT_TRUE(model.selectPart(part));
        EXPECT_EQ(model.pressKey(EntryKey::Up), KeyOutcome::Refused);
        EXPECT_EQ(model.pressKey(EntryKey::Down), KeyOutcome::Refused);
        EXPECT_EQ(model.typeChar(U'5'), KeyOutcome::Refused);
    }
    EXPECT_EQ(textOf(model), "S 90\u00B000'00.000\"");
    // Below the maximum they work again.
    ASSERT_TRUE(model.selectPart(CoordinatePart::Degrees));
    // A digit typed into a full field starts it again, so 90 becomes 08; the southern hemisphere
    // is kept.
    model.typeChar(U'8');
    ASSERT_TRUE(model.selectPart(CoordinatePart::Minutes));
    EXPECT_EQ(model.pressKey(EntryKey::Up), KeyOutcome::Taken);
    EXPECT_EQ(textOf(model), "S 08\u00B001'00.000\"");
}

TEST(CoordinateModel, TypingOneTwoThreeIntoMinutesGivesTwelveThenThree) {
    CoordinateModel model = programBox(kLat);
    ASSERT_TRUE(model.selectPart(CoordinatePart::Minutes));
    // Two digits fill the field; a third starts it over with just that digit rather than shifting
    // to 23.
    typeKeys(model, U"12");
    EXPECT_EQ(textOf(model), "N 00\u00B012'00.000\"");
    typeKeys(model, U"3");
    EXPECT_EQ(textOf(model), "N 00\u00B003'00.000\"");
}

TEST(CoordinateModel, TwoDecimalPointsInSecondsKeepOne) {
    CoordinateModel model = programBox(kLat);
    ASSERT_TRUE(model.selectPart(CoordinatePart::Seconds));
    // 4, a point and 2 give 4.2 seconds, padded to 04.200; the second point is refused.
    EXPECT_EQ(model.typeChar(U'4'), KeyOutcome::Taken);
    EXPECT_EQ(model.typeChar(U'.'), KeyOutcome::Taken);
    EXPECT_EQ(model.typeChar(U'.'), KeyOutcome::Refused);
    EXPECT_EQ(model.typeChar(U'2'), KeyOutcome::Taken);
    EXPECT_EQ(textOf(model), "N 00\u00B000'04.200\"");
}

TEST(CoordinateModel, TypingALetterChoosesTheHemisphere) {
    CoordinateModel model = programBox(kLat);
    ASSERT_TRUE(model.setValue(33.5));
    // A letter naming one of the kind's hemispheres switches to it, in either case; E is not a
    // latitude hemisphere and is refused.
    EXPECT_EQ(model.typeChar(U's'), KeyOutcome::Taken);  // lower case too
    EXPECT_DOUBLE_EQ(model.value(), -33.5);
    EXPECT_EQ(model.typeChar(U'E'), KeyOutcome::Refused);
    // Up flips the hemisphere back, restoring the positive value.
    EXPECT_EQ(model.pressKey(EntryKey::Up), KeyOutcome::Taken);
    EXPECT_DOUBLE_EQ(model.value(), 33.5);
}

TEST(CoordinateModel, LettersHDMXGoToTheirFields) {
    CoordinateModel model = programBox(kLon);
    ASSERT_TRUE(model.setStyle(style::kHemisphereBehind));
    // The keys are pressed out of field order to show that each one jumps straight to its field.
    const std::pair<EntryKey, CoordinatePart> cases[] = {
        {EntryKey::Seconds, CoordinatePart::Seconds},
        {EntryKey::Hemisphere, CoordinatePart::Hemisphere},
        {EntryKey::Minutes, CoordinatePart::Minutes},
        {EntryKey::Degrees, CoordinatePart::Degrees}};
    for (const auto& [key, part] : cases) {
        EXPECT_EQ(model.pressKey(key), KeyOutcome::Taken);
        EXPECT_EQ(model.currentPart(), part);
    }
    // With the hemisphere behind, Left from the degrees wraps to it.
    EXPECT_EQ(model.pressKey(EntryKey::Left), KeyOutcome::Taken);
    EXPECT_EQ(model.currentPart(), CoordinatePart::Hemisphere);
}

TEST(CoordinateModel, BackspaceAndDeleteResetOnlyTheCurrentField) {
    CoordinateModel model = programBox(kLat);
    ASSERT_TRUE(model.setValue(-12 - 34.0 / 60 - 56.5 / 3600));
    ASSERT_TRUE(model.selectPart(CoordinatePart::Minutes));
    // Backspace zeroes only the minutes; degrees and seconds keep their values.
    EXPECT_EQ(model.pressKey(EntryKey::Backspace), KeyOutcome::Taken);
    EXPECT_EQ(textOf(model), "S 12\u00B000'56.500\"");
    ASSERT_TRUE(model.selectPart(CoordinatePart::Hemisphere));
    // Delete on the hemisphere resets it to N, the positive side, leaving the numbers alone.
    EXPECT_EQ(model.pressKey(EntryKey::Delete), KeyOutcome::Taken);
    EXPECT_EQ(textOf(model), "N 12\u00B000'56.500\"");
}

TEST(CoordinateModel, AClickSelectsTheFieldUnderIt) {
    CoordinateModel model = programBox(kLat);
    // "N 00°00'00.000"": N at 0, degrees 2-3, minutes 5-6, seconds 8-13, the mark at 14.
    const std::pair<int, CoordinatePart> cases[] = {
        {0, CoordinatePart::Hemisphere}, {1, CoordinatePart::Hemisphere},
        {3, CoordinatePart::Degrees},    {4, CoordinatePart::Degrees},
        {6, CoordinatePart::Minutes},    {9, CoordinatePart::Seconds},
        {14, CoordinatePart::Seconds},   {99, CoordinatePart::Seconds}};
    // A position on a separator goes to the field on its left, and any position past the seconds,
    // even 99, stays on the seconds.
    for (const auto& [position, part] : cases) {
        model.selectFieldAt(position);
        EXPECT_EQ(model.currentPart(), part) << position;
    }
}

TEST(CoordinateModel, ReadOnlyMovesButChangesNothing) {
    CoordinateModel model = programBox(kLat);
    ASSERT_TRUE(model.setValue(10.0));
    model.setReadOnly(true);
    // Right still moves the selection while read-only, landing on Degrees.
    EXPECT_EQ(model.pressKey(EntryKey::Right), KeyOutcome::Taken);
    EXPECT_EQ(model.currentPart(), CoordinatePart::Degrees);
    EXPECT_EQ(model.typeChar(U'5'), KeyOutcome::Refused);
    EXPECT_EQ(model.pressKey(EntryKey::Up), KeyOutcome::Refused);
    EXPECT_EQ(model.pressKey(EntryKey::Delete), KeyOutcome::Refused);
    // Read-only refuses every edit, the reset commands included, so the value stays 10.
    EXPECT_FALSE(model.runMenuCommand(CoordinateModel::kResetAllCommand));
    EXPECT_DOUBLE_EQ(model.value(), 10.0);
}

TEST(CoordinateModel, ContextMenuNamesTheKindAndTheCurrentField) {
    struct Case {
        CoordinateKind kind;
        EntryKey go;
        std::uint32_t whole;
        std::uint32_t field;
    };
    namespace s = core::strings;
    // The menu always has two items: reset everything, named by the kind, and reset the current
    // field, named by that field.
    const Case cases[] = {{kLat, EntryKey::Hemisphere, s::kResetLatitude, s::kResetHemisphere},
                          {kLat, EntryKey::Degrees, s::kResetLatitude, s::kResetDegrees},
                          {kLon, EntryKey::Minutes, s::kResetLongitude, s::kResetMinutes},
                          {kLon, EntryKey::Seconds, s::kResetLongitude, s::kResetSeconds}};
    for (const Case& c : cases) {
        CoordinateModel model = programBox(c.kind);
        // Pressing the field key first makes that field current, which picks the second item's
        // text.
        model.pressKey(c.go);
        const std::vector<CoordinateMenuItem> expected = {
            {CoordinateModel::kResetAllCommand, c.whole},
            {CoordinateModel::kResetFieldCommand, c.field}};
        EXPECT_EQ(model.contextMenu(), expected);
    }
    const core::StringTable strings;
    // These pin the English texts behind the string ids used by the menu and its failure message.
    EXPECT_EQ(strings.text(s::kResetLatitude), "Reset Latitude");
    EXPECT_EQ(strings.text(s::kResetSeconds), "Reset Seconds");
    EXPECT_EQ(strings.text(s::kContextMenuFailed), "Unable to display context menu!");
}

TEST(CoordinateModel, MenuCommandsResetTheWholeValueOrTheCurrentField) {
    CoordinateModel model = programBox(kLon);
    ASSERT_TRUE(model.setValue(-24.25));
    ASSERT_TRUE(model.selectPart(CoordinatePart::Degrees));
    // Resetting the field zeroes only the degrees and keeps W and the 15 minutes.
    EXPECT_TRUE(model.runMenuCommand(CoordinateModel::kResetFieldCommand));
    EXPECT_EQ(textOf(model), "W 000\u00B015'00.000\"");
    // An unknown command id returns false and changes nothing.
    EXPECT_FALSE(model.runMenuCommand(3));
    EXPECT_TRUE(model.runMenuCommand(CoordinateModel::kResetAllCommand));
    // Resetting everything returns to E and zero while the selection stays on Degrees.
    EXPECT_EQ(textOf(model), "E 000\u00B000'00.000\"");
    EXPECT_EQ(model.currentPart(), CoordinatePart::Degrees);
}

}  // namespace
}  // namespace orvento::app
