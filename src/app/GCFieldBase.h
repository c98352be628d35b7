#pragma once

#include <string>
#include <vector>

namespace orvento::app {

// One field of a multi-field entry box: a part of the box's text that the user changes on its own
// with the keyboard. A field draws its text, takes typed characters one at a time (already turned
// to upper case), resets, and steps up and down. Typing collects characters in a buffer so that
// several digits make one number; the buffer is cleared by reset, by stepping and when the user
// leaves the field, so a new typing run always starts afresh.
class CGCFieldBase {
public:
    virtual ~CGCFieldBase() = default;

    virtual std::string text() const = 0;
    // Whether the character was taken (false: the field is unchanged).
    virtual bool typeChar(char32_t ch) = 0;
    virtual void reset() = 0;
    virtual void stepUp() = 0;
    virtual void stepDown() = 0;
    virtual void clearTyping() = 0;
};

// A field holding a number between a minimum and a maximum, shown right-aligned in a fixed width
// filled with leading zeros or spaces.
class CGCNumBase : public CGCFieldBase {
public:
    virtual double value() const = 0;
    void setFormat(int width, bool leadingZeros) {
        m_width = width;
        m_leadingZeros = leadingZeros;
    }

protected:
    int m_width = 0;
    bool m_leadingZeros = true;
};

// A whole number from minimum to maximum, stepped by step. Digits typed build the number; one that
// would take it past the limits starts a new number with that digit. "-" changes the sign when the
// minimum is below zero.
class CGCIntegerField final : public CGCNumBase {
public:
    // minimum > maximum or step < 1 are taken as an empty range at minimum and a step of 1.
    CGCIntegerField(int minimum, int maximum, int step);

    std::string text() const override;
    bool typeChar(char32_t ch) override;
    void reset() override;
    void stepUp() override;
    void stepDown() override;
    void clearTyping() override;
    double value() const override { return m_value; }

    int intValue() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // A value outside the range is refused and the field keeps its value.
    bool setValue(int value);

private:
    bool inRange(long long value) const { return value >= m_minimum && value <= m_maximum; }

    int m_minimum = 0;
    int m_maximum = 0;
    int m_step = 1;
    int m_value = 0;
    bool m_signTyped = false;  // "-" was typed: the digits make a negative number
    bool m_minimumBelowZero = false;
    std::string m_typing;  // digits typed, without the sign
};

// A number with a fixed count of decimals from minimum to maximum, stepped by step and rounded to
// its decimals after every change. Digits and one "." build the number; a character that would
// take it past the limits or past its decimals starts a new number with that character.
class CGCDoubleField final : public CGCNumBase {
public:
    CGCDoubleField(double minimum, double maximum, int decimals, double step);

    std::string text() const override;
    bool typeChar(char32_t ch) override;
    void reset() override;
    void stepUp() override;
    void stepDown() override;
    void clearTyping() override;
    double value() const override { return m_value; }

    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    int decimals() const { return m_decimals; }
    // Rounded to the field's decimals first; a value outside the range (or not a number) is refused
    // and the field keeps its value.
    bool setValue(double value);

    // value rounded half up to decimals places.
    static double rounded(double value, int decimals);

private:
    bool inRange(double value) const { return value >= m_minimum && value <= m_maximum; }
    // The value of a typing buffer, or false when it is out of range or has too many decimals.
    bool valueOf(const std::string& typing, double& value) const;

    double m_minimum = 0;
    double m_maximum = 0;
    int m_decimals = 0;
    double m_step = 1;
    double m_value = 0;
    bool m_signTyped = false;
    bool m_minimumBelowZero = false;
    std::string m_typing;
};

// One text out of a list. Typing selects the first text that begins with what was typed (case
// does not matter); when none does, the search starts again from the last character alone.
// Stepping moves through the list and wraps around.
class CGCStringListField final : public CGCFieldBase {
public:
    explicit CGCStringListField(std::vector<std::string> texts);

    std::string text() const override;
    bool typeChar(char32_t ch) override;
    void reset() override;
    void stepUp() override;
    void stepDown() override;
    void clearTyping() override { m_typing.clear(); }

    // -1 while no text is selected (a new field, or an empty list).
    int index() const { return m_index; }
    // An index outside the list is refused.
    bool select(int index);
    const std::vector<std::string>& texts() const { return m_texts; }

private:
    int find(const std::string& start) const;

    std::vector<std::string> m_texts;
    int m_index = -1;
    std::string m_typing;
};

}  // namespace orvento::app
