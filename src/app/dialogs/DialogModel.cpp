/*
 * Carries the generic dialog logic: user edits land in the control list through the public
 * setters, which call the subclass hooks. ok() runs range checks, validate() and accept() in that
 * order, stopping at the first outcome that is not None. Controls are found by linear search on
 * id, and unknown ids fall back to a spare control so callers need no null checks. The integer,
 * range and text-limit helpers build error outcomes with the message text filled in.
 */
#include "app/dialogs/DialogModel.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/Text.h"

namespace orvento::app {

Outcome DialogModel::ok() {
    // A disabled OK, as during a record write, makes the button do nothing.
    if (!okEnabled()) return Outcome::none();
    for (const RangeCheck& check : rangeChecks())
        if (Outcome failed = checkInteger(check); !failed.isNone()) return failed;
    if (Outcome failed = validate(); !failed.isNone()) return failed;
    return accept();
}

void DialogModel::setText(int control, std::string text) {
    DialogControl& c = at(control);
    // Id 0 marks the spare from at(), so unknown controls and unchanged texts never reach
    // textChanged.
    if (c.id == 0 || !c.enabled || c.text == text) return;
    c.text = std::move(text);
    textChanged(control);
}

void DialogModel::click(int control) {
    DialogControl& c = at(control);
    if (c.id == 0 || !c.enabled) return;
    if (c.kind == ControlKind::Check) c.checked = !c.checked;
    // Clicking a radio only sets it; no other radio is cleared here.
    if (c.kind == ControlKind::Radio) c.checked = true;
    clicked(control);
}

void DialogModel::select(int control, int index) {
    DialogControl& c = at(control);
    if (c.id == 0 || !c.enabled) return;
    c.selection = index;
}

void DialogModel::setDate(int control, std::optional<CalendarDate> date) {
    DialogControl& c = at(control);
    if (c.id == 0 || !c.enabled) return;
    c.date = date;
}

Outcome DialogModel::focusLost(int control) {
    const DialogControl* c = find(control);
    if (c == nullptr || !c->enabled) return Outcome::none();
    return checkFocusLost(control);
}

const DialogControl* DialogModel::find(int control) const {
    for (const DialogControl& c : m_controls)
        if (c.id == control) return &c;
    return nullptr;
}

const std::string& DialogModel::text(int control) const {
    const DialogControl* c = find(control);
    return c != nullptr ? c->text : m_spare.text;
}

bool DialogModel::isEnabled(int control) const {
    const DialogControl* c = find(control);
    return c != nullptr && c->enabled;
}

DialogControl& DialogModel::add(DialogControl control) {
    m_controls.push_back(std::move(control));
    return m_controls.back();
}

DialogControl& DialogModel::at(int control) {
    for (DialogControl& c : m_controls)
        if (c.id == control) return c;
    // The spare is reset on every miss, so anything written to an unknown id is dropped at the
    // next lookup and never shown.
    m_spare = {};
    return m_spare;
}

void DialogModel::setEnabled(std::initializer_list<int> controls, bool enabled) {
    for (int id : controls)
        at(id).enabled = enabled;
}

void DialogModel::changed() {
    if (m_view != nullptr) m_view->refresh();
}

void DialogModel::act(const Outcome& outcome) {
    if (m_view != nullptr) m_view->act(outcome);
}

std::optional<std::int64_t> DialogModel::integerIn(int control) const {
    const std::string_view text = core::trimmed(this->text(control));
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // E.g. " +42 " trims to "+42" and gives 42. "12a" stops early, so end differs from last and
    // gives none. A value beyond int64 fails with an error and also gives none.
    if (first != last && *first == '+') ++first;  // from_chars takes a minus sign only
    if (first == last || (*first == '-' && last - first == 1)) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

Outcome DialogModel::checkInteger(const RangeCheck& check) const {
    const auto value = integerIn(check.control);
    // A non-integer and an out-of-range value give the same message, which shows the range's
    // bounds.
    if (value && withinRange(*value, check.range)) return Outcome::none();
    return Outcome::error(core::strings::kEnterInteger,
                          message(core::strings::kEnterInteger,
                                  {boundText(check.range.min), boundText(check.range.max)}),
                          check.control);
}

std::string DialogModel::message(std::uint32_t id,
                                 std::initializer_list<std::string_view> values) const {
    return core::fillIn(m_strings.text(id), values);
}

Outcome DialogModel::checkTextLimit(int control) const {
    const DialogControl* c = find(control);
    if (c == nullptr || c->textLimit == 0 ||
        c->text.size() <= static_cast<std::size_t>(c->textLimit))
        return Outcome::none();
    return Outcome::error(core::strings::kTextTooLong,
                          message(core::strings::kTextTooLong, {std::to_string(c->textLimit)}),
                          control);
}

bool withinRange(std::int64_t value, const records::ValueRange& range) {
    const auto v = static_cast<double>(value);
    return v >= range.min && v <= range.max;
}

std::string boundText(double bound) {
    // llround rounds half away from zero: 2.5 shows as 3, and -2.5 as -3.
    return std::to_string(static_cast<std::int64_t>(std::llround(bound)));
}

std::string twoDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.02f", value);
    return text;
}

}  // namespace orvento::app
