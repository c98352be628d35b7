#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/GCFieldBase.h"

namespace orvento::app {

// Where a field's text lies in the box's text: first character and one past the last.
struct FieldRange {
    int first = 0;
    int end = 0;
    bool operator==(const FieldRange&) const = default;
};

// The keys a multi-field box reacts to, beyond typed characters.
enum class EntryKey {
    Left,
    Right,
    Space,
    Up,
    Down,
    Backspace,
    Delete,
    Hemisphere,  // H
    Degrees,     // D
    Minutes,     // M
    Seconds,     // X
};

// What a key or a typed character did: not a key of the box (the window handles it, Tab for
// example), taken (the box may have changed), or refused (nothing changed; the box beeps).
enum class KeyOutcome { NotHandled, Taken, Refused };

// The text of a box made of fields: prefix, field 0, separator 0, field 1, ..., suffix, and the
// field the user is on. Text positions count characters (code points). The current field is -1
// until the first layout with fields, then always a valid index.
class MultiFieldText {
public:
    // Takes the fields and the texts around them; separators beyond fields - 1 are ignored and
    // missing ones are empty. The current field becomes the first one.
    void setFields(std::vector<std::unique_ptr<CGCFieldBase>> fields, std::u32string prefix,
                   std::vector<std::u32string> separators, std::u32string suffix);

    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    CGCFieldBase* field(int index) const;
    const std::u32string& text() const { return m_text; }
    FieldRange range(int index) const;

    int currentField() const { return m_current; }
    // Moves to index (ignored when out of range); the field left forgets what was typed into it.
    void setCurrentField(int index);
    // The field a click on character position lands on: the last field starting at or before it
    // (so a separator belongs to the field it follows), and the first field for anything before.
    int fieldAt(int position) const;

    // Right and Space go to the next field, Left to the previous one, both wrapping around.
    KeyOutcome navigate(EntryKey key);

    // Renders every field again and recomputes the ranges; call after any field changed.
    void relayout();

private:
    std::vector<std::unique_ptr<CGCFieldBase>> m_fields;
    std::vector<std::u32string> m_separators;
    std::u32string m_prefix;
    std::u32string m_suffix;
    std::u32string m_text;
    std::vector<FieldRange> m_ranges;
    int m_current = -1;
};

// An ASCII or UTF-8 text as characters, and back.
std::u32string toU32(const std::string& utf8);
std::string toUtf8(std::u32string_view text);

}  // namespace orvento::app
