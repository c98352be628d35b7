#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/GCFieldBase.h"
#include "app/MultiFieldText.h"

namespace orvento::app {

// Style bits of a coordinate box. They come in groups, and exactly one member of each group is
// set (the degrees-minutes-seconds bit is a group of its own that is either set or not).
namespace coordinate_style {
// How the numbers are separated.
inline constexpr unsigned kColon = 0x0001;
inline constexpr unsigned kSpace = 0x0002;
inline constexpr unsigned kAngleSymbols = 0x0004;
inline constexpr unsigned kUnitLetters = 0x2000;
// How the hemisphere is shown.
inline constexpr unsigned kLetters = 0x0008;
inline constexpr unsigned kSigns = 0x0010;
// Seconds with decimals or whole.
inline constexpr unsigned kDecimalSeconds = 0x0020;
inline constexpr unsigned kWholeSeconds = 0x0040;
// Numbers filled to their width with zeros or spaces.
inline constexpr unsigned kLeadingZeros = 0x0080;
inline constexpr unsigned kLeadingSpaces = 0x0100;
// Degrees, minutes and seconds shown; without it the box holds only the hemisphere.
inline constexpr unsigned kDegreesMinutesSeconds = 0x0400;
// The hemisphere in front of the numbers or behind them.
inline constexpr unsigned kHemisphereFront = 0x0800;
inline constexpr unsigned kHemisphereBehind = 0x1000;

// Colon, letters, decimal seconds, leading zeros, degrees-minutes-seconds, hemisphere in front.
inline constexpr unsigned kInitial = 0x0CA9;
}  // namespace coordinate_style

enum class CoordinateKind { Latitude, Longitude };
enum class CoordinatePart { Hemisphere, Degrees, Minutes, Seconds };

// An item of the coordinate box's context menu: its command and the number of its text.
struct CoordinateMenuItem {
    int command = 0;
    std::uint32_t textId = 0;
    bool operator==(const CoordinateMenuItem&) const = default;
};

// A latitude or longitude as hemisphere, degrees, minutes and seconds, each a field the user
// changes on its own: what a coordinate box shows and how it reacts to keys, without the widget.
//
// Degrees run from 0 to 90 (latitude) or 180 (longitude); at that maximum the minutes and seconds
// are 0 and stay 0: reaching it clears them, and typing or stepping them is refused meanwhile.
// Numeric fields wrap around when stepped past either end. A read-only box still moves between
// fields but changes nothing.
class CoordinateModel {
public:
    static constexpr int kResetAllCommand = 1;
    static constexpr int kResetFieldCommand = 2;

    explicit CoordinateModel(CoordinateKind kind);

    CoordinateKind kind() const { return m_kind; }
    int maxDegrees() const { return m_kind == CoordinateKind::Latitude ? 90 : 180; }

    unsigned style() const { return m_style; }
    // Replaces, for each group that bits names, that group's member; other groups keep theirs.
    // Bits outside every group, or two members of one group, are refused (false, no change).
    // The fields are rebuilt; the value and the current part are kept.
    bool setStyle(unsigned bits);
    // Sets the whole style: one member of every group, the degrees-minutes-seconds bit optional.
    bool replaceStyle(unsigned bits);

    // Decimal degrees, negative for the southern or western hemisphere. A value that is not a
    // number or lies beyond the maximum degrees is refused (false) and the box keeps its value.
    // Seconds are rounded to the shown decimals; seconds that round up to 60 carry into the
    // minutes, and those into the degrees.
    bool setValue(double degrees);
    // 0 when degrees, minutes and seconds are not shown.
    double value() const;
    bool isNegative() const;

    const MultiFieldText& layout() const { return m_layout; }
    const std::u32string& text() const { return m_layout.text(); }
    std::optional<CoordinatePart> currentPart() const;
    std::string partText(CoordinatePart part) const;
    // Number of the part's name in the string table.
    static std::uint32_t partNameId(CoordinatePart part);

    // Moves to a part; false when the box does not show it.
    bool selectPart(CoordinatePart part);
    // A click on the character at position.
    void selectFieldAt(int position) { m_layout.setCurrentField(m_layout.fieldAt(position)); }

    // Navigation, H/D/M/X, Up and Down (step), Backspace and Delete (reset the current field).
    KeyOutcome pressKey(EntryKey key);
    // A typed character, for the current field (letters are taken in upper case).
    KeyOutcome typeChar(char32_t ch);

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // Every field to its start: the first hemisphere and zero.
    void resetAll();
    // Reset Latitude/Longitude, then Reset followed by the current part's name.
    std::vector<CoordinateMenuItem> contextMenu() const;
    // False for an unknown command or a read-only box.
    bool runMenuCommand(int command);

private:
    void rebuild();
    CGCFieldBase* fieldOf(CoordinatePart part) const;
    CGCIntegerField* integerField(CoordinatePart part) const;
    bool atMaxDegrees() const;
    // Reaching the maximum degrees clears minutes and seconds.
    void applyMaxDegrees();
    bool blockedByMaxDegrees() const;
    bool setSeconds(double seconds);

    CoordinateKind m_kind;
    unsigned m_style = coordinate_style::kInitial;
    bool m_readOnly = false;
    MultiFieldText m_layout;
    // The field index of each part, -1 when the part is not shown.
    std::array<int, 4> m_fieldOf{-1, -1, -1, -1};
};

}  // namespace orvento::app
