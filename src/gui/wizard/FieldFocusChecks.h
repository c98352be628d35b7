#pragma once

#include <QObject>
#include <functional>
#include <map>

#include "commissioning/WizardPages.h"
#include "core/Prompt.h"

class QLineEdit;
class QWidget;

namespace orvento::gui {

// The checks a wizard page's fields make when they lose the focus. The check runs just after the
// focus change (from the event loop); a failure is shown through the program's prompt and the
// focus goes back into the field with its text selected. One object per
// page serves all its fields: while it puts the focus back into one field, the field that had just
// got the focus is not checked, so two bad fields cannot send the focus back and forth.
//
// A field is not checked when the focus leaves it for another window (the message itself, a
// menu), when the field is hidden or disabled, or when the user clicks a navigation button (the
// predicate given): those buttons run the page's own checks, or cancel the whole wizard.
class FieldFocusChecks final : public QObject {
    Q_OBJECT

public:
    using Check = std::function<commissioning::CheckResult()>;
    using IsNavigation = std::function<bool(const QWidget*)>;

    FieldFocusChecks(core::Prompt& prompt, IsNavigation isNavigation, QObject* parent);

    void watch(QLineEdit* field, Check check);
    // Shows a failure and puts the focus into field (when there is one), selecting its text.
    void report(QWidget* field, const commissioning::CheckFailure& failure);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check(QLineEdit* field);

    core::Prompt& m_prompt;
    IsNavigation m_isNavigation;
    std::map<QObject*, Check> m_checks;
    bool m_reporting = false;  // a failure is being shown and the focus put back
};

}  // namespace orvento::gui
