#include "gui/wizard/FieldFocusChecks.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace orvento::gui {

FieldFocusChecks::FieldFocusChecks(core::Prompt& prompt, IsNavigation isNavigation, QObject* parent)
    : QObject(parent), m_prompt(prompt), m_isNavigation(std::move(isNavigation)) {}

void FieldFocusChecks::watch(QLineEdit* field, Check check) {
    m_checks[field] = std::move(check);
    field->installEventFilter(this);
    connect(field, &QObject::destroyed, this, [this, field] { m_checks.erase(field); });
}

void FieldFocusChecks::report(QWidget* field, const commissioning::CheckFailure& failure) {
    // Showing the message and moving the focus make other fields lose the focus: those are not
    // the user's doing and are not checked.
    const bool wasReporting = m_reporting;
    m_reporting = true;
    m_prompt.inform(failure.message, failure.icon);
    if (field != nullptr) {
        field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    }
    m_reporting = wasReporting;
}

bool FieldFocusChecks::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusOut || m_reporting) return false;
    const auto it = m_checks.find(watched);
    if (it == m_checks.end()) return false;
    auto* field = qobject_cast<QLineEdit*>(watched);
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
        reason == Qt::MenuBarFocusReason)
        return false;
    if (field == nullptr || !field->isVisible() || !field->isEnabled()) return false;
    // By the time the field hears of it, the focus is already where the user put it.
    if (reason == Qt::MouseFocusReason && m_isNavigation &&
        m_isNavigation(QApplication::focusWidget()))
        return false;
    // The check runs once the field has finished losing the focus, so that putting the focus
    // back is not undone by the rest of the focus change.
    QTimer::singleShot(0, this, [this, target = QPointer<QLineEdit>(field)] { check(target); });
    return false;
}

void FieldFocusChecks::check(QLineEdit* field) {
    // The page may have been left or the field greyed in the meantime.
    if (field == nullptr || m_reporting || !field->isVisible() || !field->isEnabled()) return;
    const auto it = m_checks.find(field);
    if (it == m_checks.end()) return;
    const Check check = it->second;
    if (const commissioning::CheckResult failed = check()) report(field, *failed);
}

}  // namespace orvento::gui
