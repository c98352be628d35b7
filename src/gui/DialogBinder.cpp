/*
 * Ties dialog widgets to a DialogModel by control id, with changes flowing both ways. bind records
 * the widget and connects its user signals to the model's setText, setDate, select and click, or
 * to buttonClicked for push buttons. It then copies the control's current state into the widget,
 * and apply later copies every control again. The m_applying flag marks the binder's own writes,
 * so picker changes it causes are not sent back. Line edits also get this object as event filter,
 * so leaving one calls focusLost, and a non-empty outcome reaches the handler on a later
 * event-loop turn.
 */
#include "gui/DialogBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "gui/GCLatLongAbstractBase.h"
#include "gui/SmartEdit.h"

namespace orvento::gui {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Maps a picker value back to the model: an invalid value and the noDate sentinel both mean no
// date, so a blank picker round-trips as nullopt.
std::optional<app::CalendarDate> calendarDate(const QDateTime& value) {
    if (!value.isValid() || value == DialogBinder::noDate()) return std::nullopt;
    const QDate d = value.date();
    return app::CalendarDate{d.year(), d.month(), d.day()};
}

// A line edit's text, set only when it differs so that the caret stays where the user left it.
void setEditText(QLineEdit& edit, const QString& text) {
    if (edit.text() == text) return;
    // Calling through the CSmartEdit pointer reaches its own setText, which a call through
    // QLineEdit& would not, as QLineEdit::setText is not virtual.
    if (auto* smart = qobject_cast<CSmartEdit*>(&edit))
        smart->setText(text);
    else
        edit.setText(text);
}

}  // namespace

DialogBinder::DialogBinder(app::DialogModel& model, OutcomeHandler onOutcome, QObject* parent)
    : QObject(parent), m_model(&model), m_onOutcome(std::move(onOutcome)) {}

DialogBinder::~DialogBinder() {
    // Removes this object as event filter from every bound widget and makes every connected
    // handler return early from now on.
    detach();
}

QDateTime DialogBinder::noDate() {
    // A fixed sentinel: bind makes it each picker's minimum, and Qt shows specialValueText while a
    // picker sits at its minimum, so this value displays as a blank.
    return QDateTime(QDate(1752, 9, 14), QTime(0, 0));
}

void DialogBinder::bind(int control, QWidget* widget) {
    if (widget == nullptr) return;
    // Binding the same id again replaces the stored widget.
    m_widgets[control] = widget;
    // For example, control 12 gets the object name "control12".
    widget->setObjectName(QStringLiteral("control%1").arg(control));
    if (auto* picker = qobject_cast<QDateTimeEdit*>(widget)) {
        picker->setMinimumDateTime(noDate());
        // A single space rather than an empty string, because an empty special text turns the
        // blank display off.
        picker->setSpecialValueText(QStringLiteral(" "));
    }
    // Connections exist before the first fill, and m_applying around applyControl keeps the
    // picker's dateTimeChanged from calling setDate with the value just applied.
    connectWidget(control, widget);
    if (m_model == nullptr) return;
    // A widget whose id the model lacks keeps its own state; apply reaches it only if the model
    // later lists that id.
    if (const app::DialogControl* c = m_model->find(control)) {
        m_applying = true;
        applyControl(*c, widget);
        m_applying = false;
    }
}

void DialogBinder::connectWidget(int control, QWidget* widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // textEdited comes from the user only, never from setText.
        connect(edit, &QLineEdit::textEdited, this, [this, control](const QString& text) {
            if (m_model == nullptr || m_applying) return;
            m_model->setText(control, text.toStdString());
        });
        // The filter is what lets eventFilter see FocusOut; widgets of other kinds never report a
        // focus loss.
        edit->installEventFilter(this);
    } else if (auto* picker = qobject_cast<QDateTimeEdit*>(widget)) {
        connect(picker, &QDateTimeEdit::dateTimeChanged, this,
                [this, control](const QDateTime& value) {
                    // Unlike textEdited, dateTimeChanged also fires on setDateTime from
                    // applyControl, so this check is what stops a write-back.
                    if (m_model == nullptr || m_applying) return;
                    m_model->setDate(control, calendarDate(value));
                });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        connect(combo, &QComboBox::activated, this, [this, control](int index) {
            if (m_model == nullptr) return;
            // activated fires only on a user choice; apply afterwards refreshes every widget,
            // since a selection may change other controls.
            m_model->select(control, index);
            apply();
        });
    } else if (qobject_cast<QCheckBox*>(widget) != nullptr ||
               qobject_cast<QRadioButton*>(widget) != nullptr) {
        // The model decides what is checked; the widget shows that afterwards.
        connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this,
                [this, control] {
                    if (m_model == nullptr) return;
                    // If the model leaves the control unchecked after the click, apply unchecks
                    // the widget again.
                    m_model->click(control);
                    apply();
                });
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        connect(button, &QPushButton::clicked, this, [this, control] {
            // Push buttons change no model state; they only emit while a model is attached.
            if (m_model != nullptr) emit buttonClicked(control);
        });
    }
}

QWidget* DialogBinder::widget(int control) const {
    const auto it = m_widgets.find(control);
    return it == m_widgets.end() ? nullptr : it->second;
}

void DialogBinder::apply() {
    if (m_model == nullptr) return;
    m_applying = true;
    // Only controls that are both in the model and bound are touched; bound widgets with ids the
    // model lacks are left alone.
    for (const app::DialogControl& c : m_model->controls())
        if (QWidget* w = widget(c.id)) applyControl(c, w);
    m_applying = false;
}

// Sets only properties that differ from the model. A widget whose class does not match the
// control's kind gets no kind-specific change, only the enabled and visible handling at the end.
void DialogBinder::applyControl(const app::DialogControl& c, QWidget* w) {
    using app::ControlKind;
    switch (c.kind) {
        case ControlKind::Edit:
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                if (auto* smart = qobject_cast<CSmartEdit*>(edit);
                    smart && smart->mode() != c.entryMode)
                    smart->setMode(c.entryMode);
                // A textLimit of 0 or less leaves the widget's maxLength unchanged.
                if (c.textLimit > 0 && edit->maxLength() != c.textLimit)
                    edit->setMaxLength(c.textLimit);
                setEditText(*edit, qs(c.text));
            }
            break;
        case ControlKind::Label:
            if (auto* label = qobject_cast<QLabel*>(w)) label->setText(qs(c.text));
            break;
        case ControlKind::Check:
        case ControlKind::Radio:
            if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setChecked(c.checked);
            break;
        case ControlKind::Combo:
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                // Items are rebuilt only when the counts differ: 3 entries against 4 model items
                // clears the box and adds all 4.
                if (combo->count() != static_cast<int>(c.items.size())) {
                    combo->clear();
                    for (const std::string& item : c.items)
                        combo->addItem(qs(item));
                }
                combo->setCurrentIndex(c.selection);
            }
            break;
        case ControlKind::Date:
            if (auto* picker = qobject_cast<QDateTimeEdit*>(w)) {
                const QDate date =
                    c.date ? QDate(c.date->year, c.date->month, c.date->day) : QDate();
                // A date the picker cannot hold shows as no date.
                picker->setDateTime(date.isValid() && QDateTime(date, QTime(0, 0)) > noDate()
                                        ? QDateTime(date, QTime(0, 0))
                                        : noDate());
            }
            break;
        case ControlKind::Coordinate:
            if (auto* box = qobject_cast<CGCLatLongAbstractBase*>(w)) {
                // Comparing first spares setValue's announce and refresh when the value is
                // unchanged.
                if (box->value() != c.degrees) box->setValue(c.degrees);
                box->setReadOnly(!c.enabled);
            }
            break;
        case ControlKind::Button:
            // An empty model text keeps the button's own caption.
            if (auto* button = qobject_cast<QAbstractButton*>(w); button && !c.text.empty())
                button->setText(qs(c.text));
            break;
    }
    // A text shown for reading stays readable: labels are never greyed.
    if (c.kind != ControlKind::Label && w->isEnabled() != c.enabled) w->setEnabled(c.enabled);
    // isHidden equal to visible means a mismatch: hidden true while visible is true leads to
    // setVisible(true).
    if (w->isHidden() == c.visible) w->setVisible(c.visible);
}

void DialogBinder::focus(int control) {
    QWidget* w = widget(control);
    if (w == nullptr) return;
    w->setFocus(Qt::OtherFocusReason);
    // Only a line edit gets its text selected; other widgets only receive the focus.
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
}

void DialogBinder::detach() {
    m_model = nullptr;
    for (const auto& [control, w] : m_widgets)
        w->removeEventFilter(this);
}

// Linear search of the bound widgets; returns 0 when watched is not bound, and eventFilter treats
// 0 as unbound.
int DialogBinder::controlOf(const QObject* widget) const {
    for (const auto& [control, w] : m_widgets)
        if (w == widget) return control;
    return 0;
}

bool DialogBinder::eventFilter(QObject* watched, QEvent* event) {
    // The filter never consumes an event: every path ends in the base eventFilter, so the widget
    // still gets its FocusOut.
    if (event->type() != QEvent::FocusOut || m_model == nullptr || m_focusChecksHeld)
        return QObject::eventFilter(watched, event);
    // Switching to another window or opening a menu is no leaving of the box.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return QObject::eventFilter(watched, event);
    if (const int control = controlOf(watched); control != 0) {
        // The outcome is copied into the queued lambda, so it stays valid after this event
        // returns.
        const app::Outcome outcome = m_model->focusLost(control);
        // Acted on after the focus has moved: a message box must not open inside the move.
        if (!outcome.isNone() && m_onOutcome)
            QMetaObject::invokeMethod(
                this, [this, outcome] { m_onOutcome(outcome); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace orvento::gui
