#pragma once

#include <QLineEdit>
#include <QString>

#include "app/SmartEditRules.h"
#include "core/StringTable.h"

namespace orvento::gui {

// A single-line edit box that takes only the characters of its mode (see app::SmartEditRules):
// a typed character outside the set, and a paste or drop with any such character, are refused as
// a whole with the system beep. Backspace and Delete always work. Text the owner sets, or that a
// change of mode leaves behind, is checked when the user leaves the box: the box beeps, says which
// characters it takes (tool tip, screen readers, textRefused) until the text is put right.
class CSmartEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CSmartEdit(const core::StringTable& strings, QWidget* parent = nullptr);

    // See app::SmartEditRules::setMode; false leaves the mode as it was.
    bool setMode(int mode, const QString& custom = {});
    int mode() const { return m_rules.mode(); }
    // Whether the text holds only characters of the mode.
    bool textAllowed() const;
    // The owner's text, taken without a beep (it is checked on leaving like any other). Call it
    // on the CSmartEdit: QLineEdit's own setText would be judged as if the user had typed it.
    void setText(const QString& text);

signals:
    // A typed character, paste or drop was refused.
    void inputRefused();
    // The user left the box while its text holds characters the mode does not take.
    void textRefused(const QString& message);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    class ChangeFilter;
    // Whether the edit from the last accepted text to text adds only allowed characters; beeps and
    // signals when not.
    bool acceptChange(const QString& text);

    const core::StringTable& m_strings;
    app::SmartEditRules m_rules;
    QString m_accepted;          // the text after the last change the box took
    bool m_settingText = false;  // the owner's setText() is running
    QString m_ownDescription;    // the refusal message this box put up, if any
};

}  // namespace orvento::gui
