#pragma once

#include <string>
#include <string_view>

namespace orvento::app {

// Which characters a smart edit box takes. The owner picks one of ten character-set modes:
//   0 any character              5 digits and "."
//   1 digits                     6 digits, "." and "+-"
//   2 digits and "+-"            7 digits, "." and ","
//   3 digits and ","             8 digits, ".", "+-" and ","
//   4 digits, "+-" and ","       9 a set the owner gives
// Every way text gets into the box is checked against the set: a typed character, and a paste or
// a drop as a whole (one character outside the set refuses all of it). Removing text is always
// allowed, so Backspace works in any mode and text the box holds already can be cleaned up.
class SmartEditRules {
public:
    static constexpr int kAnyMode = 0;
    static constexpr int kCustomMode = 9;

    // Chooses the mode; custom is the set for mode 9 and is ignored by the others. An unknown mode
    // (or mode 9 with an empty set, which would take every character) leaves the rules as they
    // were and returns false.
    bool setMode(int mode, std::u32string_view custom = {});
    int mode() const { return m_mode; }
    // The allowed characters; empty when every character is allowed.
    const std::u32string& allowed() const { return m_allowed; }

    bool allows(char32_t ch) const;
    // Whether every character of text is allowed.
    bool allowsAll(std::u32string_view text) const;
    // A typed character: Backspace (U+0008) always goes through, everything else must be allowed.
    bool acceptsTyped(char32_t ch) const;
    // Whether an edit that turns before into after adds only allowed characters. The added part
    // is what lies between the common beginning and the common end of the two texts.
    bool acceptsChange(std::u32string_view before, std::u32string_view after) const;

    // The message for a box whose text holds characters outside the set, from the text with the
    // place of the allowed characters marked "%1".
    std::string refusalMessage(std::string_view textTemplate) const;

private:
    int m_mode = kAnyMode;
    std::u32string m_allowed;
};

// The part of after that an edit from before added (empty for a pure removal).
std::u32string_view insertedText(std::u32string_view before, std::u32string_view after);

}  // namespace orvento::app
