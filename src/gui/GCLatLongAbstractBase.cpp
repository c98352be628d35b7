/*
 * Coordinate box over a CoordinateModel. Keys, characters and clicks from CGCMultiFieldEdit go
 * straight to the model, while the setters change the model and then call announceValue and
 * refresh. announceValue emits valueChanged only when the value or its sign flag has moved since
 * the last emission. The context menu is built from the model's items and shown through
 * m_menuRunner, and the chosen command runs in the model.
 */
#include "gui/GCLatLongAbstractBase.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <cmath>

namespace orvento::gui {

CGCLatLongAbstractBase::CGCLatLongAbstractBase(app::CoordinateKind kind,
                                               const core::StringTable& strings,
                                               core::Prompt& prompt, QWidget* parent)
    : CGCMultiFieldEdit(parent),
      m_strings(strings),
      m_prompt(prompt),
      m_model(kind),
      m_menuRunner([](QMenu& menu, const QPoint& position) { return menu.exec(position); }) {
    // The program's boxes show the angle-symbol form.
    m_model.setStyle(app::coordinate_style::kAngleSymbols);
    // The accessible name comes from the string table, chosen by the kind.
    setAccessibleName(QString::fromStdString(strings.text(kind == app::CoordinateKind::Latitude
                                                              ? core::strings::kLatitudeName
                                                              : core::strings::kLongitudeName)));
    refresh();
}

bool CGCLatLongAbstractBase::setValue(double degrees) {
    // A refused value leaves the model, the display and the signal untouched.
    if (!m_model.setValue(degrees)) return false;
    announceValue();
    refresh();
    return true;
}

bool CGCLatLongAbstractBase::setCoordinateStyle(unsigned bits) {
    if (!m_model.setStyle(bits)) return false;
    announceValue();
    refresh();
    return true;
}

void CGCLatLongAbstractBase::setReadOnly(bool readOnly) {
    m_model.setReadOnly(readOnly);
    // Marks only readOnly as changed; update then repaints, since paintEvent draws the read-only
    // frame.
    QAccessible::State changed;
    changed.readOnly = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void CGCLatLongAbstractBase::reset() {
    m_model.resetAll();
    announceValue();
    refresh();
}

app::KeyOutcome CGCLatLongAbstractBase::forwardKey(app::EntryKey key) {
    return m_model.pressKey(key);
}

app::KeyOutcome CGCLatLongAbstractBase::forwardChar(char32_t ch) {
    return m_model.typeChar(ch);
}

void CGCLatLongAbstractBase::forwardClick(int position) {
    m_model.selectFieldAt(position);
}

QString CGCLatLongAbstractBase::currentFieldDescription() const {
    const auto part = m_model.currentPart();
    if (!part) return {};
    // "Degrees: 60", read after the box's name and value.
    return QString::fromStdString(m_strings.text(app::CoordinateModel::partNameId(*part))) +
           QStringLiteral(": ") + QString::fromStdString(m_model.partText(*part)).trimmed();
}

void CGCLatLongAbstractBase::fieldsChanged() {
    announceValue();
}

void CGCLatLongAbstractBase::announceValue() {
    const double now = m_model.value();
    const bool negative = m_model.isNegative();
    // The sign flag is compared too, because two values that compare equal, such as 0.0 and -0.0,
    // can differ in it. Starting from 0.0 and false, a new box at zero emits nothing.
    if (now == m_lastValue && negative == m_lastNegative) return;
    m_lastValue = now;
    m_lastNegative = negative;
    emit valueChanged(now);
}

void CGCLatLongAbstractBase::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    QPoint position = event->globalPos();
    if (event->reason() != QContextMenuEvent::Mouse) {
        // From the keyboard: below the current field.
        const QRect field = fieldRect(currentField());
        // With no current field the rect is empty, and the menu opens at the box's centre instead.
        position = mapToGlobal(field.isEmpty() ? rect().center() : field.bottomLeft());
    }
    showContextMenu(position);
}

void CGCLatLongAbstractBase::showContextMenu(const QPoint& globalPosition) {
    QMenu menu(this);
    for (const app::CoordinateMenuItem& item : m_model.contextMenu()) {
        const QString label = QString::fromStdString(m_strings.text(item.textId));
        // One missing text abandons the whole menu before it is shown.
        if (label.isEmpty()) {
            reportMenuFailure();
            return;
        }
        QAction* action = menu.addAction(label);
        action->setData(item.command);
        // A read-only box still lists the items, all disabled.
        action->setEnabled(!m_model.isReadOnly());
    }
    const QAction* chosen = m_menuRunner(menu, globalPosition);
    if (!chosen) return;
    // Command ids travel as the action's int data; the box redraws only when the model reports a
    // change.
    if (m_model.runMenuCommand(chosen->data().toInt())) {
        announceValue();
        refresh();
    }
}

void CGCLatLongAbstractBase::reportMenuFailure() {
    // The user's answer is not used.
    m_prompt.ask(m_strings.text(core::strings::kContextMenuFailed), core::PromptButtons::OkCancel,
                 core::PromptIcon::Warning);
}

}  // namespace orvento::gui
