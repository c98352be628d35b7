#pragma once

// Models of the parameter dialogs: everything of a dialog but its widgets.
//
// Binding a Qt dialog to its model
// --------------------------------
// A model describes its dialog as a list of controls, each known by its control id (the
// constants of the model class) and each holding what the widget shows: a text, a check mark, a
// combo's entries and selection, a date, a number of degrees, whether it is enabled and visible,
// and for entry boxes the character-set mode of the entry control and the text limit (maximum
// length). The Qt dialog keeps a map from control id to its widget and does three things:
//   1. On construction it creates the model (a DialogContext from the main frame: the record
//      context of the loop, the frame's window, the handler and the gauge factory; fullControl()
//      of the frame), calls setView(this), applies every control once (as refresh does) and calls
//      open(); it acts on the outcome open() returns (a dialog that cannot read closes at once).
//   2. It forwards what the user does: setText(id, text) on every edit by the user (not on texts
//      the dialog sets itself), click(id) for a radio button or check box, select(id, index) for
//      a combo box, setDate(id, date) for a date picker, focusLost(id) when a box loses the focus,
//      ok() for OK and cancel() for Cancel or Escape. ok(), cancel() and focusLost() return an
//      Outcome to act on. The GPS dialog's Advanced button opens a second dialog bound to
//      AdvancedGpsModel(strings, model.setupTarget()).
//   3. It implements View: refresh() copies every control's state into its widget (a text only
//      when it differs, so the caret stays put while the user types); act() carries out an
//      Outcome that arrives later from the message loop (a read or write finishing).
// Acting on an Outcome: None does nothing; Close ends the modal dialog with OK (accepted) or
// Cancel; CloseWithError shows message as an error box and then ends with Cancel; Error shows an
// error box and Warning a warning box, both keep the dialog open and, when focus is not 0, put
// the focus into that control with its text selected. The widget never checks or formats values
// itself and never touches the record. The model lives as long as the dialog (its record with
// it) and, like every message window, is made and destroyed on the user-interface thread.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/StringTable.h"
#include "records/FieldTable.h"

namespace orvento::app {

// The button ids every dialog has.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const CalendarDate&) const = default;
};

enum class ControlKind : std::uint8_t {
    Edit,
    Label,
    Check,
    Radio,
    Combo,
    Date,
    Coordinate,
    Button
};

// What one control of a dialog shows.
struct DialogControl {
    int id = 0;
    ControlKind kind = ControlKind::Edit;
    std::string text{};                  // Edit, Label, Coordinate (as text), Button caption
    double degrees = 0;                  // Coordinate
    bool checked = false;                // Check, Radio
    std::vector<std::string> items{};    // Combo: its entries
    int selection = -1;                  // Combo: the selected entry, -1 none
    std::optional<CalendarDate> date{};  // Date: empty when the picker holds no date
    bool enabled = false;
    bool visible = true;
    int entryMode = 0;  // Edit: the character-set mode of the entry box, 0 a plain box
    int textLimit = 0;  // Edit: characters at most, 0 no limit
};

// What the dialog must do after an event.
struct Outcome {
    enum class Kind : std::uint8_t { None, Close, CloseWithError, Error, Warning };

    Kind kind = Kind::None;
    bool accepted = false;  // Close: with OK (true) or Cancel
    std::uint32_t messageId = 0;
    std::string message;  // the text of the message box, filled in
    int focus = 0;        // Error, Warning: the control that gets the focus back (0 none)

    static Outcome none() { return {}; }
    static Outcome close(bool accepted) { return {Kind::Close, accepted, 0, {}, 0}; }
    static Outcome closeWithError(std::uint32_t id, std::string text) {
        return {Kind::CloseWithError, false, id, std::move(text), 0};
    }
    static Outcome error(std::uint32_t id, std::string text, int focus = 0) {
        return {Kind::Error, false, id, std::move(text), focus};
    }
    static Outcome warning(std::uint32_t id, std::string text, int focus) {
        return {Kind::Warning, false, id, std::move(text), focus};
    }
    bool isNone() const { return kind == Kind::None; }
};

// A box whose text must be an integer within range when OK takes the values.
struct RangeCheck {
    int control = 0;
    records::ValueRange range{};
};

// The widget-free part of a dialog: its controls, the user's actions and the checks.
class DialogModel {
public:
    // The widget side; see the note at the top.
    class View {
    public:
        virtual ~View() = default;
        virtual void refresh() = 0;
        virtual void act(const Outcome& outcome) = 0;
    };

    explicit DialogModel(const core::StringTable& strings) : m_strings(strings) {}
    DialogModel(const DialogModel&) = delete;
    DialogModel& operator=(const DialogModel&) = delete;
    virtual ~DialogModel() = default;

    void setView(View* view) { m_view = view; }

    // The dialog was created: start what it does on opening.
    virtual Outcome open() { return Outcome::none(); }
    // OK: the range checks in order, then the dialog's own checks, then it takes the values. The
    // first failure keeps the dialog open with the focus in that box.
    Outcome ok();
    Outcome cancel() { return Outcome::close(false); }

    // The user's edits. Unknown or disabled controls are left alone.
    void setText(int control, std::string text);
    void click(int control);
    void select(int control, int index);
    void setDate(int control, std::optional<CalendarDate> date);
    Outcome focusLost(int control);

    // The control with this id, or null.
    const DialogControl* find(int control) const;
    // The text of a control (empty for an unknown one).
    const std::string& text(int control) const;
    bool isEnabled(int control) const;
    std::span<const DialogControl> controls() const { return m_controls; }
    bool okEnabled() const { return isEnabled(kIdOk); }

protected:
    DialogControl& add(DialogControl control);
    // The control with this id; an unknown id gives a spare control that nothing shows.
    DialogControl& at(int control);
    void setEnabled(std::initializer_list<int> controls, bool enabled);
    // Tells the view that controls changed, or hands it an outcome.
    void changed();
    void act(const Outcome& outcome);
    const core::StringTable& strings() const { return m_strings; }

    // The integer in a box: optional sign, decimal digits, blanks around; empty otherwise.
    std::optional<std::int64_t> integerIn(int control) const;
    // 61714 with the range's bounds, for the box, unless it holds an integer within the range.
    Outcome checkInteger(const RangeCheck& check) const;
    // The text of message id with values filled in at %1, %2, ...
    std::string message(std::uint32_t id, std::initializer_list<std::string_view> values) const;
    // An error when the box's text is longer than its limit.
    Outcome checkTextLimit(int control) const;

    // Hooks of the dialogs.
    virtual void textChanged(int control) { (void)control; }
    virtual void clicked(int control) { (void)control; }
    virtual Outcome checkFocusLost(int control) {
        (void)control;
        return Outcome::none();
    }
    virtual std::vector<RangeCheck> rangeChecks() const { return {}; }
    virtual Outcome validate() { return Outcome::none(); }
    // The values passed every check: take them. By default the dialog closes with OK.
    virtual Outcome accept() { return Outcome::close(true); }

private:
    const core::StringTable& m_strings;
    View* m_view = nullptr;
    std::vector<DialogControl> m_controls;
    DialogControl m_spare;
};

// A number as "%.02f" gives it.
std::string twoDecimals(double value);
// Whether value lies within range, bounds included.
bool withinRange(std::int64_t value, const records::ValueRange& range);
// A bound of a range as the messages show it: a whole number.
std::string boundText(double bound);

}  // namespace orvento::app
