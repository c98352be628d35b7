/*
 * Implements three editable field types: integers, numbers with fixed decimals, and a choice from
 * a list of texts. Each keeps a value and a typing buffer. A typed character extends the buffer
 * while the result stays valid; otherwise typing restarts with that character alone, and a
 * character that cannot start a valid entry clears the buffer and is refused. Stepping wraps to
 * the other end of the range. reset, stepping, select and setValue clear the buffer and any
 * pending minus, so the next typed character starts afresh.
 */
#include "app/GCFieldBase.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Text.h"

namespace orvento::app {

namespace {

bool isDigit(char32_t ch) {
    return ch >= U'0' && ch <= U'9';
}

// Decimals a typing buffer holds after its point.
int decimalsOf(const std::string& typing) {
    // Example: 12.34 gives 2, 12. gives 0 and 12 gives 0.
    const auto point = typing.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(typing.size() - point - 1);
}

}  // namespace

// --- CGCIntegerField -------------------------------------------------------------------------

CGCIntegerField::CGCIntegerField(int minimum, int maximum, int step)
    : m_minimum(minimum),
      m_maximum(maximum < minimum ? minimum : maximum),
      m_step(step < 1 ? 1 : step),
      m_value(minimum),
      m_minimumBelowZero(minimum < 0) {}

std::string CGCIntegerField::text() const {
    char buffer[32];
    // m_width is the minimum width: width 2 prints 5 as 05 with leading zeros, or as a space and
    // 5.
    if (m_leadingZeros)
        std::snprintf(buffer, sizeof buffer, "%0*d", m_width, m_value);
    else
        std::snprintf(buffer, sizeof buffer, "%*d", m_width, m_value);
    return buffer;
}

bool CGCIntegerField::typeChar(char32_t ch) {
    if (ch == U'-') {
        // A minus is taken only when the field allows negatives and the negated value still lies
        // in range.
        if (!m_minimumBelowZero || !inRange(-static_cast<long long>(m_value))) return false;
        // The digits typed next make a negative number when the value turns negative (or, at
        // zero, when it was not meant negative yet).
        m_signTyped = m_value == 0 ? !m_signTyped : m_value > 0;
        m_value = -m_value;
        return true;
    }
    if (!isDigit(ch)) return false;
    const int digit = static_cast<int>(ch - U'0');
    const int sign = m_signTyped ? -1 : 1;
    // The buffer's number never leaves the range, so it stays far from overflowing.
    long long number = 0;
    for (const char c : m_typing)
        number = number * 10 + (c - '0');
    // Example for a 0 to 90 field: 9 then 0 gives 90; a further 1 would make 901, so typing
    // restarts at 1.
    long long candidate = sign * (number * 10 + digit);
    if (inRange(candidate)) {
        if (number == 0) m_typing.clear();  // no leading zeros pile up
        m_typing += static_cast<char>('0' + digit);
    } else {
        candidate = sign * digit;
        // In a 10 to 20 field a lone 3 is out of range, so the buffer clears and the value is
        // kept.
        if (!inRange(candidate)) {
            m_typing.clear();
            return false;
        }
        m_typing.assign(1, static_cast<char>('0' + digit));
    }
    m_value = static_cast<int>(candidate);
    return true;
}

void CGCIntegerField::reset() {
    m_value = m_minimum;
    clearTyping();
}

void CGCIntegerField::stepUp() {
    const long long next = static_cast<long long>(m_value) + m_step;
    // long long keeps a step past INT_MAX from overflowing; past the maximum the value wraps to
    // the minimum, so 59 stepped up in a 0 to 59 field gives 0.
    m_value = next > m_maximum ? m_minimum : static_cast<int>(next);
    clearTyping();
}

void CGCIntegerField::stepDown() {
    const long long next = static_cast<long long>(m_value) - m_step;
    // Below the minimum the value wraps to the maximum, so 0 stepped down in a 0 to 59 field gives
    // 59.
    m_value = next < m_minimum ? m_maximum : static_cast<int>(next);
    clearTyping();
}

void CGCIntegerField::clearTyping() {
    m_typing.clear();
    m_signTyped = false;
}

bool CGCIntegerField::setValue(int value) {
    // An out-of-range value is refused, and the field keeps its value and buffer.
    if (!inRange(value)) return false;
    m_value = value;
    clearTyping();
    return true;
}

// --- CGCDoubleField --------------------------------------------------------------------------

CGCDoubleField::CGCDoubleField(double minimum, double maximum, int decimals, double step)
    : m_minimum(minimum),
      m_maximum(maximum < minimum ? minimum : maximum),
      m_decimals(decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals)),
      m_step(step > 0 ? step : 1),
      m_value(rounded(minimum, m_decimals)),
      m_minimumBelowZero(minimum < 0) {}

double CGCDoubleField::rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // Rounds halves upward: 59.9996 at 3 decimals gives floor(59999.6 + 0.5) / 1000 = 60.0, and
    // -1.2345 gives -1.234.
    return std::floor(value * scale + 0.5) / scale;
}

std::string CGCDoubleField::text() const {
    char buffer[64];
    if (m_leadingZeros)
        std::snprintf(buffer, sizeof buffer, "%0*.*f", m_width, m_decimals, m_value);
    else
        std::snprintf(buffer, sizeof buffer, "%*.*f", m_width, m_decimals, m_value);
    return buffer;
}

bool CGCDoubleField::valueOf(const std::string& typing, double& value) const {
    // More decimals than the field shows are refused rather than rounded away, so a fourth decimal
    // makes typing restart.
    if (decimalsOf(typing) > m_decimals) return false;
    // A lone point reads as 0 so typing can begin with the point.
    const double number = typing == "." ? 0.0 : std::strtod(typing.c_str(), nullptr);
    const double candidate = rounded(m_signTyped ? -number : number, m_decimals);
    if (!inRange(candidate)) return false;
    value = candidate;
    return true;
}

bool CGCDoubleField::typeChar(char32_t ch) {
    if (ch == U'-') {
        if (!m_minimumBelowZero || !inRange(-m_value)) return false;
        m_signTyped = m_value == 0 ? !m_signTyped : m_value > 0;
        m_value = m_value == 0 ? 0.0 : -m_value;  // never "-0.000"
        return true;
    }
    if (!isDigit(ch) && ch != U'.') return false;
    // A second point is refused without touching the buffer.
    if (ch == U'.' && m_typing.find('.') != std::string::npos) return false;
    const char c = static_cast<char>(ch);
    double value = 0;
    // Example for 0 to 59.999: 5, 9, point, 9, 9, 9 builds 59.999. Another 9 would make four
    // decimals, so typing restarts at 9. Typing 6 then 0 makes 60, which is out of range, so
    // typing restarts at 0.
    if (valueOf(m_typing + c, value)) {
        m_typing += c;
    } else if (valueOf(std::string(1, c), value)) {
        m_typing.assign(1, c);
    } else {
        m_typing.clear();
        return false;
    }
    m_value = value;
    return true;
}

void CGCDoubleField::reset() {
    m_value = rounded(m_minimum, m_decimals);
    clearTyping();
}

void CGCDoubleField::stepUp() {
    const double next = rounded(m_value + m_step, m_decimals);
    // Rounding after adding keeps repeated 0.001 steps from drifting. 59.999 stepped up gives
    // 60.0, above the maximum, so the value wraps to the minimum.
    m_value = next > m_maximum ? rounded(m_minimum, m_decimals) : next;
    clearTyping();
}

void CGCDoubleField::stepDown() {
    const double next = rounded(m_value - m_step, m_decimals);
    // Below the minimum the value wraps to the maximum, rounded to the shown decimals.
    m_value = next < m_minimum ? rounded(m_maximum, m_decimals) : next;
    clearTyping();
}

void CGCDoubleField::clearTyping() {
    m_typing.clear();
    m_signTyped = false;
}

bool CGCDoubleField::setValue(double value) {
    // Non-finite input is refused. The range check uses the rounded value, so 59.9996 against a
    // 59.999 maximum rounds to 60.0 and is refused.
    if (!std::isfinite(value)) return false;
    const double candidate = rounded(value, m_decimals);
    if (!inRange(candidate)) return false;
    m_value = candidate;
    clearTyping();
    return true;
}

// --- CGCStringListField ----------------------------------------------------------------------

CGCStringListField::CGCStringListField(std::vector<std::string> texts)
    : m_texts(std::move(texts)) {}

std::string CGCStringListField::text() const {
    // Index -1, used for an empty list, shows as empty text.
    return m_index < 0 ? std::string() : m_texts[static_cast<std::size_t>(m_index)];
}

// Returns the index of the first text that begins with start, ignoring case, or -1.
int CGCStringListField::find(const std::string& start) const {
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const std::string& candidate = m_texts[i];
        if (candidate.size() >= start.size() &&
            core::equalsIgnoringCase(std::string_view(candidate).substr(0, start.size()), start))
            return static_cast<int>(i);
    }
    return -1;
}

bool CGCStringListField::typeChar(char32_t ch) {
    // The texts are plain ASCII; anything else can never match.
    if (ch < 0x20 || ch > 0x7E) {
        m_typing.clear();
        return false;
    }
    const char c = static_cast<char>(ch);
    // First tries the buffer plus c as a prefix, then c alone. In an N/S list, N then S selects N
    // and then S, since no text begins with NS.
    int found = find(m_typing + c);
    if (found >= 0) {
        m_typing += c;
    } else {
        found = find(std::string(1, c));
        if (found < 0) {
            m_typing.clear();
            return false;
        }
        m_typing.assign(1, c);
    }
    m_index = found;
    return true;
}

void CGCStringListField::reset() {
    // An empty list has no selection, so its index is -1.
    m_index = m_texts.empty() ? -1 : 0;
    clearTyping();
}

void CGCStringListField::stepUp() {
    // Wraps from the last entry to the first; from -1 it moves to 0.
    if (!m_texts.empty()) m_index = (m_index + 1) % static_cast<int>(m_texts.size());
    clearTyping();
}

void CGCStringListField::stepDown() {
    if (!m_texts.empty()) {
        const int count = static_cast<int>(m_texts.size());
        // From the first entry, or from -1, it moves to the last.
        m_index = m_index <= 0 ? count - 1 : m_index - 1;
    }
    clearTyping();
}

bool CGCStringListField::select(int index) {
    // An index outside the list is refused and the selection kept.
    if (index < 0 || index >= static_cast<int>(m_texts.size())) return false;
    m_index = index;
    clearTyping();
    return true;
}

}  // namespace orvento::app
