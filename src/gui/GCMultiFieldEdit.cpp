/*
 * Base widget that draws a field-structured text like a line edit and leaves the model to
 * subclasses through pure virtual hooks. keyPressEvent maps keys to EntryKey, falls back to a
 * printable character, and otherwise passes the key to QWidget. mousePressEvent maps x to a
 * character index. Each action that reaches the model goes through afterAction, which beeps on
 * Refused, calls fieldsChanged and refreshes. refresh repaints, syncs the accessible description
 * and, when the text changes, updates the geometry and sends a value-change event. A process-wide
 * accessibility factory gives screen readers an editable-text interface over text().
 */
#include "gui/GCMultiFieldEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <optional>

namespace orvento::gui {

namespace {

// What screen readers see of a multi-field box: an editable text whose value is the box's text
// and whose description names the current field.
class MultiFieldAccessible final : public QAccessibleWidget {
public:
    explicit MultiFieldAccessible(CGCMultiFieldEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QString text(QAccessible::Text kind) const override {
        const auto* edit = static_cast<const CGCMultiFieldEdit*>(widget());
        // Only the Value text is overridden; name and description come from the widget as usual.
        if (kind == QAccessible::Value) return edit->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // editable is always the inverse of readOnly, so a subclass's isReadOnly shows in both
        // flags.
        state.readOnly = static_cast<const CGCMultiFieldEdit*>(widget())->isReadOnly();
        state.editable = !state.readOnly;
        return state;
    }
};

QAccessibleInterface* accessibleFor(const QString& /*className*/, QObject* object) {
    // Returning nullptr for other objects lets Qt try its other factories.
    if (auto* edit = qobject_cast<CGCMultiFieldEdit*>(object))
        return new MultiFieldAccessible(edit);
    return nullptr;
}

std::optional<app::EntryKey> entryKeyOf(int key) {
    // Key codes ignore case, so h and H both map to Hemisphere; other letters and digits fall
    // through to forwardChar.
    switch (key) {
        case Qt::Key_Left:
            return app::EntryKey::Left;
        case Qt::Key_Right:
            return app::EntryKey::Right;
        case Qt::Key_Space:
            return app::EntryKey::Space;
        case Qt::Key_Up:
            return app::EntryKey::Up;
        case Qt::Key_Down:
            return app::EntryKey::Down;
        case Qt::Key_Backspace:
            return app::EntryKey::Backspace;
        case Qt::Key_Delete:
            return app::EntryKey::Delete;
        case Qt::Key_H:
            return app::EntryKey::Hemisphere;
        case Qt::Key_D:
            return app::EntryKey::Degrees;
        case Qt::Key_M:
            return app::EntryKey::Minutes;
        case Qt::Key_X:
            return app::EntryKey::Seconds;
        default:
            return std::nullopt;
    }
}

// Pixels kept inside the frame on each side, used by both textRect and sizeHint so they agree.
constexpr int kHorizontalMargin = 2;

}  // namespace

CGCMultiFieldEdit::CGCMultiFieldEdit(QWidget* parent) : QWidget(parent) {
    // Qt creates screen-reader interfaces through factories registered for the whole process;
    // this one is registered once, by the first box.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&accessibleFor);
        return true;
    }();
    (void)factoryInstalled;
    setFocusPolicy(Qt::StrongFocus);
    // With input methods off, characters arrive as key presses with text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setCursor(Qt::ArrowCursor);
    // The height stays fixed, as a line edit's does.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString CGCMultiFieldEdit::text() const {
    return QString::fromStdU32String(fieldText().text());
}

QRect CGCMultiFieldEdit::textRect() const {
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    // The same contents rect a QLineEdit would use, so the text lines up with the dialog's line
    // edits.
    const QRect inner = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return inner.adjusted(kHorizontalMargin, 0, -kHorizontalMargin, 0);
}

QRect CGCMultiFieldEdit::fieldRect(int index) const {
    const app::MultiFieldText& fields = fieldText();
    if (index < 0 || index >= fields.fieldCount()) return {};
    const app::FieldRange range = fields.range(index);
    const QString all = text();
    const QFontMetrics metrics(font());
    const QRect area = textRect();
    // For a range with first 3 and end 6, left is the width of the first 3 characters and width is
    // that of characters 3 to 5.
    const int left = area.left() + metrics.horizontalAdvance(all.left(range.first));
    const int width = metrics.horizontalAdvance(all.mid(range.first, range.end - range.first));
    return QRect(left, area.top(), width, area.height());
}

int CGCMultiFieldEdit::positionAt(int x) const {
    const QString all = text();
    const QFontMetrics metrics(font());
    const int left = textRect().left();
    if (x < left) return -1;
    for (int i = 0; i < all.size(); ++i)
        if (x < left + metrics.horizontalAdvance(all.left(i + 1))) return i;
    return static_cast<int>(all.size());
}

QSize CGCMultiFieldEdit::sizeHint() const {
    const QFontMetrics metrics(font());
    // Room for the text and a little more, as a line edit of that text would have.
    const int width =
        metrics.horizontalAdvance(text() + QStringLiteral("  ")) + 2 * kHorizontalMargin;
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    const QSize contents(width, metrics.height() + 2);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, this);
}

QSize CGCMultiFieldEdit::minimumSizeHint() const {
    // The minimum equals the preferred size, so layouts never squeeze the text.
    return sizeHint();
}

void CGCMultiFieldEdit::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    // Sunken and, when read-only, ReadOnly states make the panel look like a QLineEdit's.
    option.state |= QStyle::State_Sunken;
    if (isReadOnly()) option.state |= QStyle::State_ReadOnly;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);

    const QRect area = textRect();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, QPalette::Text));
    // The full text is drawn first, and the current field is painted over it below.
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text());

    // The current field, highlighted as a selection while the box has the focus.
    if (hasFocus()) {
        const int current = currentField();
        const QRect field = fieldRect(current);
        if (!field.isEmpty()) {
            const app::FieldRange range = fieldText().range(current);
            painter.fillRect(field, palette().color(group, QPalette::Highlight));
            painter.setPen(palette().color(group, QPalette::HighlightedText));
            painter.drawText(field, Qt::AlignLeft | Qt::AlignVCenter,
                             text().mid(range.first, range.end - range.first));
        }
    }
}

void CGCMultiFieldEdit::keyPressEvent(QKeyEvent* event) {
    // Shortcuts with Ctrl, Alt or Meta belong to the window.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // The base handler ignores the event, so the window's shortcuts receive it.
        QWidget::keyPressEvent(event);
        return;
    }
    app::KeyOutcome outcome = app::KeyOutcome::NotHandled;
    // A named key wins: pressing d tries Degrees first, and only a NotHandled result falls back to
    // the character.
    if (const auto key = entryKeyOf(event->key())) outcome = forwardKey(*key);
    const QString typed = event->text();
    // Tab, Return and Escape carry control characters that are not printable, so they reach the
    // window.
    if (outcome == app::KeyOutcome::NotHandled && typed.size() == 1 && typed.at(0).isPrint())
        outcome = forwardChar(typed.at(0).unicode());
    if (outcome == app::KeyOutcome::NotHandled) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    afterAction(outcome);
}

void CGCMultiFieldEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Other buttons are accepted without changing the field.
        event->accept();
        return;
    }
    const int position = positionAt(static_cast<int>(event->position().x()));
    // A click left of the text selects position 0.
    forwardClick(position < 0 ? 0 : position);
    event->accept();
    afterAction(app::KeyOutcome::Taken);
}

// Double clicks and drags would select text across fields: the box takes them without effect.
void CGCMultiFieldEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
void CGCMultiFieldEdit::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void CGCMultiFieldEdit::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Refreshing on focus-in redraws the highlight and updates the description.
    refresh();
}

void CGCMultiFieldEdit::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Repaints without the highlight.
    update();
}

void CGCMultiFieldEdit::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // sizeHint depends on font and style metrics, so layouts must ask again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
}

void CGCMultiFieldEdit::afterAction(app::KeyOutcome outcome) {
    // A refused action still calls fieldsChanged and refreshes.
    if (outcome == app::KeyOutcome::Refused) QApplication::beep();
    fieldsChanged();
    refresh();
}

void CGCMultiFieldEdit::refresh() {
    update();
    const QString description = currentFieldDescription();
    // Set only when it changes, so screen readers are not told the same description twice.
    if (accessibleDescription() != description) setAccessibleDescription(description);
    const QString now = text();
    // m_announcedText starts empty, so the first refresh with any text announces it.
    if (now != m_announcedText) {
        m_announcedText = now;
        updateGeometry();  // a new style may have made the text longer or shorter
        QAccessibleValueChangeEvent change(this, now);
        QAccessible::updateAccessibility(&change);
    }
}

}  // namespace orvento::gui
