/*
 * Lays out a box made of several entry fields as one string of code points, and tracks which field
 * the user is on. setFields takes the fields and the fixed texts around them, then relayout
 * rebuilds m_text and one range per field. field, range and fieldAt read those ranges, so they
 * reflect the field texts only as of the last relayout. The navigation keys move the current
 * field, and a field that is left forgets what was typed into it. The two converters turn the
 * fields' UTF-8 text into code points for the layout, and back.
 */
#include "app/MultiFieldText.h"

namespace orvento::app {

// Decodes leniently: a malformed sequence yields U+FFFD instead of failing, and overlong forms and
// surrogates are not checked, so they come through as the code points they spell.
std::u32string toU32(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t ch = lead;
        if (lead >= 0xF0) {
            extra = 3;
            ch = lead & 0x07;
        } else if (lead >= 0xE0) {
            extra = 2;
            ch = lead & 0x0F;
        } else if (lead >= 0xC0) {
            extra = 1;
            ch = lead & 0x1F;
        } else if (lead >= 0x80) {
            ch = U'\uFFFD';  // a stray continuation byte
        }
        ++i;
        for (int k = 0; k < extra; ++k, ++i) {
            // A missing or wrong continuation byte ends the sequence with U+FFFD. The byte that
            // broke it is not consumed and is decoded again as the next lead: 0xC3 followed by 'A'
            // gives U+FFFD, then 'A'.
            if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
                ch = U'\uFFFD';
                break;
            }
            // Each continuation byte adds six bits: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
            ch = (ch << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        }
        out += ch;
    }
    return out;
}

// Encodes by value range into one to four bytes. Values are not checked, so anything at or above
// 0x10000 takes the four-byte form.
std::string toUtf8(std::u32string_view text) {
    std::string out;
    for (const char32_t ch : text) {
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else if (ch < 0x800) {
            out += static_cast<char>(0xC0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        } else if (ch < 0x10000) {
            out += static_cast<char>(0xE0 | (ch >> 12));
            out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (ch >> 18));
            out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

void MultiFieldText::setFields(std::vector<std::unique_ptr<CGCFieldBase>> fields,
                               std::u32string prefix, std::vector<std::u32string> separators,
                               std::u32string suffix) {
    m_fields = std::move(fields);
    m_prefix = std::move(prefix);
    m_suffix = std::move(suffix);
    m_separators = std::move(separators);
    // Separators are cut or padded with empty strings to exactly one fewer than the fields, so
    // relayout can index them by field: three fields with one separator get an empty second
    // separator.
    m_separators.resize(m_fields.empty() ? 0 : m_fields.size() - 1);
    // With no fields the current field is -1, for which field returns null and range an empty
    // range.
    m_current = m_fields.empty() ? -1 : 0;
    relayout();
}

CGCFieldBase* MultiFieldText::field(int index) const {
    if (index < 0 || index >= fieldCount()) return nullptr;
    return m_fields[static_cast<std::size_t>(index)].get();
}

FieldRange MultiFieldText::range(int index) const {
    if (index < 0 || index >= fieldCount()) return {};
    return m_ranges[static_cast<std::size_t>(index)];
}

void MultiFieldText::setCurrentField(int index) {
    if (index < 0 || index >= fieldCount() || index == m_current) return;
    // The field being left has its typing cleared before the switch. Moving to the field already
    // current returns early and clears nothing.
    if (CGCFieldBase* left = field(m_current)) left->clearTyping();
    m_current = index;
}

// Starts at field 0 and takes the last field whose first character is at or before position, which
// relies on the ranges rising in order. Prefix "(", fields "12" and "34" and separator ":" give
// ranges 1–3 and 4–6, so positions 0 to 3 map to field 0, and 4 on to field 1.
int MultiFieldText::fieldAt(int position) const {
    int found = 0;
    for (int i = 1; i < fieldCount(); ++i)
        if (m_ranges[static_cast<std::size_t>(i)].first <= position) found = i;
    return fieldCount() == 0 ? -1 : found;
}

KeyOutcome MultiFieldText::navigate(EntryKey key) {
    const int count = fieldCount();
    if (count == 0) return KeyOutcome::NotHandled;
    switch (key) {
        case EntryKey::Right:
        case EntryKey::Space:
            // The modulo wraps around: with three fields, Right from field 2 goes to 0, and Left
            // from 0 goes to (0 + 3 - 1) % 3 = 2.
            setCurrentField((m_current + 1) % count);
            return KeyOutcome::Taken;
        case EntryKey::Left:
            setCurrentField((m_current + count - 1) % count);
            return KeyOutcome::Taken;
        default:
            return KeyOutcome::NotHandled;
    }
}

// Field texts are UTF-8 and are converted here, so the ranges count code points, not bytes.
void MultiFieldText::relayout() {
    m_text = m_prefix;
    m_ranges.clear();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        FieldRange range;
        range.first = static_cast<int>(m_text.size());
        m_text += toU32(m_fields[i]->text());
        range.end = static_cast<int>(m_text.size());
        m_ranges.push_back(range);
        if (i < m_separators.size()) m_text += m_separators[i];
    }
    m_text += m_suffix;
}

}  // namespace orvento::app
