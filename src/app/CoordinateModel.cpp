/*
 * Models a latitude or longitude entry box as a row of editable fields held in a MultiFieldText
 * layout. The row is a hemisphere list and, when the degrees-minutes-seconds style bit is set,
 * integer degrees and minutes plus integer or decimal seconds. setStyle and replaceStyle check the
 * bit groups and call rebuild, which recreates the fields and separators, maps each CoordinatePart
 * to its field index in m_fieldOf, and carries the previous value, sign and current part across.
 * Keys and typed characters edit the current field, then enforce the maximum-degrees rule before
 * relayout. value and setValue convert between decimal degrees and the fields.
 */
#include "app/CoordinateModel.h"

#include <bit>
#include <cmath>

#include "core/StringTable.h"

namespace orvento::app {

namespace style = coordinate_style;

namespace {

// Each group holds style bits of which at most one may be set; setStyle and replaceStyle walk
// kGroups, and kAllBits is their union, so any bit outside it is refused.
constexpr unsigned kSeparatorGroup =
    style::kColon | style::kSpace | style::kAngleSymbols | style::kUnitLetters;
constexpr unsigned kHemisphereGroup = style::kLetters | style::kSigns;
constexpr unsigned kSecondsGroup = style::kDecimalSeconds | style::kWholeSeconds;
constexpr unsigned kFillGroup = style::kLeadingZeros | style::kLeadingSpaces;
constexpr unsigned kDmsGroup = style::kDegreesMinutesSeconds;
constexpr unsigned kPositionGroup = style::kHemisphereFront | style::kHemisphereBehind;
constexpr std::array<unsigned, 6> kGroups = {kSeparatorGroup, kHemisphereGroup, kSecondsGroup,
                                             kFillGroup,      kDmsGroup,        kPositionGroup};
constexpr unsigned kAllBits =
    kSeparatorGroup | kHemisphereGroup | kSecondsGroup | kFillGroup | kDmsGroup | kPositionGroup;

// Decimal seconds carry three decimals and stop at 59.999, so 60 is never shown; setValue rounds
// to this many decimals before carrying.
constexpr int kSecondDecimals = 3;
constexpr double kMaxDecimalSeconds = 59.999;

// Part enumerators double as indices into m_fieldOf and kResetPart.
std::size_t indexOf(CoordinatePart part) {
    return static_cast<std::size_t>(part);
}

// The marks after degrees, minutes and seconds for a separator style.
struct Marks {
    std::u32string degrees;
    std::u32string minutes;
    std::u32string seconds;
};

// Checked in this priority order, so angle symbols win over the others and colon is the fallback.
// With angle symbols a value reads 12°34'56.789"; with space or colon the seconds get no mark.
Marks marksFor(unsigned styleBits) {
    if (styleBits & style::kAngleSymbols) return {U"\u00B0", U"'", U"\""};
    if (styleBits & style::kUnitLetters) return {U"d", U"m", U"s"};
    if (styleBits & style::kSpace) return {U" ", U" ", U""};
    return {U":", U":", U""};
}

// Only ASCII a to z are raised, so hemisphere letters typed in lower case match N, S, E and W.
char32_t upper(char32_t ch) {
    return ch >= U'a' && ch <= U'z' ? ch - U'a' + U'A' : ch;
}

}  // namespace

CoordinateModel::CoordinateModel(CoordinateKind kind) : m_kind(kind) {
    rebuild();
}

bool CoordinateModel::setStyle(unsigned bits) {
    if (bits & ~kAllBits) return false;
    unsigned next = m_style;
    for (const unsigned group : kGroups) {
        const unsigned named = bits & group;
        // A group that bits says nothing about keeps its current member, so setStyle can set the
        // degrees-minutes-seconds bit but never clear it; replaceStyle can.
        if (named == 0) continue;
        // Returning here leaves m_style untouched because all changes were made only in next.
        if (std::popcount(named) > 1) return false;
        next = (next & ~group) | named;
    }
    m_style = next;
    rebuild();
    return true;
}

bool CoordinateModel::replaceStyle(unsigned bits) {
    if (bits & ~kAllBits) return false;
    for (const unsigned group : kGroups)
        if (group != kDmsGroup && std::popcount(bits & group) != 1) return false;
    m_style = bits;
    rebuild();
    return true;
}

void CoordinateModel::rebuild() {
    // Keep what the box showed across the new fields.
    const bool hadFields = m_layout.fieldCount() > 0;
    const double previous = hadFields ? value() : 0.0;
    const bool negative = hadFields && isNegative();
    const std::optional<CoordinatePart> part = hadFields ? currentPart() : std::nullopt;

    const bool zeros = (m_style & style::kLeadingZeros) != 0;
    const bool letters = (m_style & style::kLetters) != 0;
    const bool wholeSeconds = (m_style & style::kWholeSeconds) != 0;
    const bool dms = (m_style & style::kDegreesMinutesSeconds) != 0;
    const bool behind = (m_style & style::kHemisphereBehind) != 0;

    std::vector<std::string> hemispheres;
    // Index 0 is the positive hemisphere and index 1 the negative one; isNegative, setValue and
    // rebuild rely on that order.
    if (!letters)
        hemispheres = {"+", "-"};
    else if (m_kind == CoordinateKind::Latitude)
        hemispheres = {"N", "S"};
    else
        hemispheres = {"E", "W"};
    auto hemisphere = std::make_unique<CGCStringListField>(std::move(hemispheres));

    std::vector<std::unique_ptr<CGCFieldBase>> fields;
    std::vector<std::u32string> separators;
    std::u32string suffix;
    m_fieldOf = {-1, -1, -1, -1};
    // Without degrees, minutes and seconds the box is the hemisphere field alone at index 0, and
    // the other parts stay -1.
    if (!dms) {
        fields.push_back(std::move(hemisphere));
        m_fieldOf[indexOf(CoordinatePart::Hemisphere)] = 0;
    } else {
        auto degrees = std::make_unique<CGCIntegerField>(0, maxDegrees(), 1);
        // Latitude degrees are two characters wide and longitude three, matching maxima of 90 and
        // 180.
        degrees->setFormat(m_kind == CoordinateKind::Latitude ? 2 : 3, zeros);
        auto minutes = std::make_unique<CGCIntegerField>(0, 59, 1);
        minutes->setFormat(2, zeros);
        std::unique_ptr<CGCNumBase> seconds;
        if (wholeSeconds) {
            seconds = std::make_unique<CGCIntegerField>(0, 59, 1);
            seconds->setFormat(2, zeros);
        } else {
            seconds =
                std::make_unique<CGCDoubleField>(0.0, kMaxDecimalSeconds, kSecondDecimals, 0.001);
            // Six characters hold two digits, the point and three decimals, e.g. 05.500.
            seconds->setFormat(6, zeros);
        }
        const Marks marks = marksFor(m_style);
        // Hemisphere in front gives fields H, D, M, S with separators space, degree mark and
        // minute mark, plus the seconds mark as suffix: N 12°34'56.789". Behind gives D, M, S, H,
        // with the seconds mark and a space before the hemisphere: 12°34'56.789" N.
        if (!behind) {
            fields.push_back(std::move(hemisphere));
            separators.push_back(U" ");
        }
        const int first = static_cast<int>(fields.size());
        fields.push_back(std::move(degrees));
        fields.push_back(std::move(minutes));
        fields.push_back(std::move(seconds));
        separators.push_back(marks.degrees);
        separators.push_back(marks.minutes);
        if (behind) {
            separators.push_back(marks.seconds + U" ");
            fields.push_back(std::move(hemisphere));
        } else {
            suffix = marks.seconds;
        }
        m_fieldOf[indexOf(CoordinatePart::Degrees)] = first;
        m_fieldOf[indexOf(CoordinatePart::Minutes)] = first + 1;
        m_fieldOf[indexOf(CoordinatePart::Seconds)] = first + 2;
        m_fieldOf[indexOf(CoordinatePart::Hemisphere)] = behind ? first + 3 : 0;
    }
    // Resetting first gives each new field its start state: the first hemisphere entry and each
    // number's minimum.
    for (auto& field : fields)
        field->reset();
    m_layout.setFields(std::move(fields), U"", std::move(separators), std::move(suffix));

    if (hadFields) {
        // setValue relayouts itself. The sign is restored separately because a zero value, or one
        // lost when the old style showed no numbers, cannot carry it: -0.0 is not below zero, so
        // setValue picks index 0.
        setValue(previous);
        if (negative)
            static_cast<CGCStringListField*>(fieldOf(CoordinatePart::Hemisphere))->select(1);
        // The current part comes back only if the new layout shows it; selectPart returns false
        // otherwise.
        if (part) selectPart(*part);
        m_layout.relayout();
    }
}

CGCFieldBase* CoordinateModel::fieldOf(CoordinatePart part) const {
    return m_layout.field(m_fieldOf[indexOf(part)]);
}

CGCIntegerField* CoordinateModel::integerField(CoordinatePart part) const {
    // Null for decimal seconds, which are a CGCDoubleField, so this also tells whole seconds from
    // decimal ones and, on degrees, whether numbers are shown at all.
    return dynamic_cast<CGCIntegerField*>(fieldOf(part));
}

std::optional<CoordinatePart> CoordinateModel::currentPart() const {
    const int current = m_layout.currentField();
    // Unshown parts hold -1 and never match, and no part is returned while the layout reports no
    // current field.
    for (std::size_t i = 0; i < m_fieldOf.size(); ++i)
        if (current >= 0 && m_fieldOf[i] == current) return static_cast<CoordinatePart>(i);
    return std::nullopt;
}

std::string CoordinateModel::partText(CoordinatePart part) const {
    const CGCFieldBase* field = fieldOf(part);
    // Empty text when fieldOf yields no field.
    return field ? field->text() : std::string();
}

std::uint32_t CoordinateModel::partNameId(CoordinatePart part) {
    switch (part) {
        case CoordinatePart::Hemisphere:
            return core::strings::kHemisphereName;
        case CoordinatePart::Degrees:
            return core::strings::kDegreesName;
        case CoordinatePart::Minutes:
            return core::strings::kMinutesName;
        case CoordinatePart::Seconds:
            return core::strings::kSecondsName;
    }
    // Reached only for a value outside the four enumerators.
    return 0;
}

bool CoordinateModel::selectPart(CoordinatePart part) {
    const int index = m_fieldOf[indexOf(part)];
    if (index < 0) return false;
    m_layout.setCurrentField(index);
    return true;
}

bool CoordinateModel::isNegative() const {
    const auto* hemisphere =
        static_cast<const CGCStringListField*>(fieldOf(CoordinatePart::Hemisphere));
    // Index 1 is the south, west or minus entry.
    return hemisphere && hemisphere->index() == 1;
}

double CoordinateModel::value() const {
    const auto* degrees = dynamic_cast<const CGCNumBase*>(fieldOf(CoordinatePart::Degrees));
    const auto* minutes = dynamic_cast<const CGCNumBase*>(fieldOf(CoordinatePart::Minutes));
    const auto* seconds = dynamic_cast<const CGCNumBase*>(fieldOf(CoordinatePart::Seconds));
    if (!degrees || !minutes || !seconds) return 0.0;
    // Example: 12, 30 and 36.0 give 12 + 0.5 + 0.01 = 12.51, negated when the hemisphere is at
    // index 1.
    const double magnitude = degrees->value() + minutes->value() / 60.0 + seconds->value() / 3600.0;
    return isNegative() ? -magnitude : magnitude;
}

bool CoordinateModel::setSeconds(double seconds) {
    if (auto* whole = integerField(CoordinatePart::Seconds))
        return whole->setValue(static_cast<int>(seconds));
    return static_cast<CGCDoubleField*>(fieldOf(CoordinatePart::Seconds))->setValue(seconds);
}

bool CoordinateModel::setValue(double degrees) {
    if (!std::isfinite(degrees)) return false;
    const bool negative = degrees < 0;
    const double magnitude = std::fabs(degrees);
    // A coarse first limit; the exact check against the maximum comes after the carries below.
    if (magnitude > maxDegrees() + 1.0) return false;
    auto* hemisphere = static_cast<CGCStringListField*>(fieldOf(CoordinatePart::Hemisphere));
    CGCIntegerField* degreesField = integerField(CoordinatePart::Degrees);
    // Hemisphere-only style: only the sign is stored.
    if (!degreesField) {
        hemisphere->select(negative ? 1 : 0);
        m_layout.relayout();
        return true;
    }

    // Example 12.51: whole 12, fraction 0.51, minutes floor(30.6) = 30, seconds (0.51 - 0.5) *
    // 3600 = 36.0 after rounding.
    int whole = static_cast<int>(std::floor(magnitude));
    const double fraction = magnitude - whole;
    int minutes = static_cast<int>(std::floor(fraction * 60.0));
    const int secondDecimals = integerField(CoordinatePart::Seconds) ? 0 : kSecondDecimals;
    double seconds = CGCDoubleField::rounded((fraction - minutes / 60.0) * 3600.0, secondDecimals);
    if (seconds < 0) seconds = 0;  // rounding noise just below a whole minute
    // Example 10.9999999: minutes 59 and seconds 59.99964, which rounds to 60.000, so seconds
    // become 0, minutes 60 and then 0, and degrees 11.
    if (seconds >= 60.0) {
        seconds -= 60.0;
        ++minutes;
    }
    if (minutes >= 60) {
        minutes -= 60;
        ++whole;
    }
    // Latitude example: 90.0001 passes the coarse test and gives 90° 0' 0.36". With decimal
    // seconds it is refused; whole seconds round 0.36 to 0 and accept it as 90.
    if (whole > maxDegrees() || (whole == maxDegrees() && (minutes > 0 || seconds > 0)))
        return false;

    // Fields are written only after every check has passed, so a refused value leaves the box as
    // it was.
    hemisphere->select(negative ? 1 : 0);
    degreesField->setValue(whole);
    integerField(CoordinatePart::Minutes)->setValue(minutes);
    setSeconds(seconds);
    m_layout.relayout();
    return true;
}

bool CoordinateModel::atMaxDegrees() const {
    const CGCIntegerField* degrees = integerField(CoordinatePart::Degrees);
    // False when degrees are not shown.
    return degrees && degrees->intValue() == maxDegrees();
}

void CoordinateModel::applyMaxDegrees() {
    // Minutes and seconds reset to their minimum 0. Stepping latitude degrees from 89 to 90 with
    // 30 minutes clears the 30.
    if (!atMaxDegrees()) return;
    fieldOf(CoordinatePart::Minutes)->reset();
    fieldOf(CoordinatePart::Seconds)->reset();
}

bool CoordinateModel::blockedByMaxDegrees() const {
    const auto part = currentPart();
    // Hemisphere and degrees stay editable at the maximum; only minutes and seconds are held.
    return atMaxDegrees() && (part == CoordinatePart::Minutes || part == CoordinatePart::Seconds);
}

KeyOutcome CoordinateModel::pressKey(EntryKey key) {
    // The layout gets the key first; only keys it does not take as navigation reach the switch
    // below.
    if (m_layout.navigate(key) == KeyOutcome::Taken) {
        m_layout.relayout();
        return KeyOutcome::Taken;
    }
    // Checked for null below because the layout may have no current field.
    CGCFieldBase* field = m_layout.field(m_layout.currentField());
    switch (key) {
        case EntryKey::Hemisphere:
            // Part keys only move the selection and are refused when the style does not show that
            // part.
            return selectPart(CoordinatePart::Hemisphere) ? KeyOutcome::Taken : KeyOutcome::Refused;
        case EntryKey::Degrees:
            return selectPart(CoordinatePart::Degrees) ? KeyOutcome::Taken : KeyOutcome::Refused;
        case EntryKey::Minutes:
            return selectPart(CoordinatePart::Minutes) ? KeyOutcome::Taken : KeyOutcome::Refused;
        case EntryKey::Seconds:
            return selectPart(CoordinatePart::Seconds) ? KeyOutcome::Taken : KeyOutcome::Refused;
        case EntryKey::Up:
        case EntryKey::Down:
            if (m_readOnly || !field || blockedByMaxDegrees()) return KeyOutcome::Refused;
            if (key == EntryKey::Up)
                field->stepUp();
            else
                field->stepDown();
            break;
        case EntryKey::Backspace:
        case EntryKey::Delete:
            // Reset is allowed at the maximum degrees because it returns minutes or seconds to 0,
            // which keeps the rule.
            if (m_readOnly || !field) return KeyOutcome::Refused;
            field->reset();
            break;
        default:
            return KeyOutcome::NotHandled;
    }
    // Runs after an edit of the degrees so that reaching the maximum clears minutes and seconds;
    // degrees at the maximum stepped up wrap to 0 and leave them alone.
    if (currentPart() == CoordinatePart::Degrees) applyMaxDegrees();
    m_layout.relayout();
    return KeyOutcome::Taken;
}

KeyOutcome CoordinateModel::typeChar(char32_t ch) {
    CGCFieldBase* field = m_layout.field(m_layout.currentField());
    if (m_readOnly || !field || blockedByMaxDegrees()) return KeyOutcome::Refused;
    // Raised to upper case so lower-case n, s, e and w pick the hemisphere; digits and the point
    // pass unchanged.
    if (!field->typeChar(upper(ch))) {
        m_layout.relayout();  // a refused character may still have ended a typing run
        return KeyOutcome::Refused;
    }
    // Typing 9 then 0 into latitude degrees reaches 90, and minutes and seconds are cleared here.
    if (currentPart() == CoordinatePart::Degrees) applyMaxDegrees();
    m_layout.relayout();
    return KeyOutcome::Taken;
}

void CoordinateModel::resetAll() {
    // No read-only check here; runMenuCommand makes it before calling.
    for (int i = 0; i < m_layout.fieldCount(); ++i)
        m_layout.field(i)->reset();
    m_layout.relayout();
}

std::vector<CoordinateMenuItem> CoordinateModel::contextMenu() const {
    std::vector<CoordinateMenuItem> items;
    // The reset-all item always comes first; the part item follows only while a part is current.
    items.push_back({kResetAllCommand, m_kind == CoordinateKind::Latitude
                                           ? core::strings::kResetLatitude
                                           : core::strings::kResetLongitude});
    if (const auto part = currentPart()) {
        // Indexed by CoordinatePart, so this order must follow the enum: hemisphere, degrees,
        // minutes, seconds.
        static constexpr std::array<std::uint32_t, 4> kResetPart = {
            core::strings::kResetHemisphere, core::strings::kResetDegrees,
            core::strings::kResetMinutes, core::strings::kResetSeconds};
        items.push_back({kResetFieldCommand, kResetPart[indexOf(*part)]});
    }
    return items;
}

bool CoordinateModel::runMenuCommand(int command) {
    if (m_readOnly) return false;
    if (command == kResetAllCommand) {
        resetAll();
        return true;
    }
    // Goes through the Delete key path, so it has the same refusals and resets only the current
    // field.
    if (command == kResetFieldCommand) return pressKey(EntryKey::Delete) == KeyOutcome::Taken;
    return false;
}

}  // namespace orvento::app
