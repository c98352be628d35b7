/*
 * Keeps the set of characters a smart edit box accepts, and checks typed characters and whole
 * edits against it. setMode fills the set from a fixed table or from the owner's custom set.
 * allows treats an empty set as allowing everything, and every other check builds on allows. An
 * edit is judged only by the text it inserted, found by comparing the text before and after.
 */
#include "app/SmartEditRules.h"

#include "app/MultiFieldText.h"
#include "core/Text.h"

#include <algorithm>
#include <array>

namespace orvento::app {

namespace {

constexpr char32_t kBackspace = U'\b';

// The sets of modes 0 to 8.
constexpr std::array<std::u32string_view, 9> kModeSets = {
    U"",
    U"0123456789",
    U"0123456789+-",
    U"0123456789,",
    U"0123456789+-,",
    U"0123456789.",
    U"0123456789.+-",
    U"0123456789.,",
    U"0123456789.+-,",
};

}  // namespace

// Strips the longest common prefix, then the longest common suffix within what is left of the
// shorter text, so the two never overlap. "1234" to "12x34" gives head 2 and tail 2 and returns
// "x", while "12" to "1" returns an empty view.
std::u32string_view insertedText(std::u32string_view before, std::u32string_view after) {
    std::size_t head = 0;
    const std::size_t shorter = std::min(before.size(), after.size());
    while (head < shorter && before[head] == after[head])
        ++head;
    std::size_t tail = 0;
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return after.substr(head, after.size() - head - tail);
}

bool SmartEditRules::setMode(int mode, std::u32string_view custom) {
    if (mode >= 0 && mode < static_cast<int>(kModeSets.size())) {
        m_allowed = kModeSets[static_cast<std::size_t>(mode)];
    } else if (mode == kCustomMode && !custom.empty()) {
        m_allowed = custom;
    } else {
        return false;
    }
    // The mode changes only on success, together with the allowed set.
    m_mode = mode;
    return true;
}

bool SmartEditRules::allows(char32_t ch) const {
    return m_allowed.empty() || m_allowed.find(ch) != std::u32string::npos;
}

bool SmartEditRules::allowsAll(std::u32string_view text) const {
    return std::all_of(text.begin(), text.end(), [this](char32_t ch) { return allows(ch); });
}

bool SmartEditRules::acceptsTyped(char32_t ch) const {
    return ch == kBackspace || allows(ch);
}

bool SmartEditRules::acceptsChange(std::u32string_view before, std::u32string_view after) const {
    return allowsAll(insertedText(before, after));
}

std::string SmartEditRules::refusalMessage(std::string_view textTemplate) const {
    return core::fillIn(textTemplate, {toUtf8(m_allowed)});
}

}  // namespace orvento::app
