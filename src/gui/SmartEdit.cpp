/*
 * Wires a QLineEdit to app::SmartEditRules so that each change of the text is judged before the
 * box keeps it. The ChangeFilter validator passes every candidate text to acceptChange, which
 * compares it with m_accepted, the text after the last accepted change; the textChanged handler
 * keeps m_accepted up to date. While the owner's setText runs, m_settingText is raised, so that
 * text passes without being judged. The full text is then checked in focusOutEvent, and the
 * refusal message shown there is taken down by the textChanged handler once textAllowed holds
 * again.
 */
#include "gui/SmartEdit.h"

#include <QApplication>
#include <QValidator>

namespace orvento::gui {

// Sees every change of the text (typing, paste, drop, input methods) before the box keeps it;
// refusing a change makes the box undo it as a whole.
class CSmartEdit::ChangeFilter final : public QValidator {
public:
    explicit ChangeFilter(CSmartEdit& edit) : QValidator(&edit), m_edit(edit) {}

    State validate(QString& input, int& /*position*/) const override {
        return m_edit.acceptChange(input) ? Acceptable : Invalid;
    }

private:
    CSmartEdit& m_edit;
};

CSmartEdit::CSmartEdit(const core::StringTable& strings, QWidget* parent)
    : QLineEdit(parent), m_strings(strings) {
    // The box is the validator's QObject parent, so the filter lives and dies with the box.
    setValidator(new ChangeFilter(*this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_accepted = text;
        // A box put right no longer shows the refusal.
        if (!m_ownDescription.isEmpty() && textAllowed()) {
            // Only a tip or description that still equals this box's own message is cleared, so
            // one the owner set in the meantime stays.
            if (toolTip() == m_ownDescription) setToolTip({});
            if (accessibleDescription() == m_ownDescription) setAccessibleDescription({});
            m_ownDescription.clear();
        }
    });
}

bool CSmartEdit::setMode(int mode, const QString& custom) {
    return m_rules.setMode(mode, custom.toStdU32String());
}

bool CSmartEdit::textAllowed() const {
    return m_rules.allowsAll(text().toStdU32String());
}

void CSmartEdit::setText(const QString& text) {
    m_settingText = true;
    QLineEdit::setText(text);
    m_settingText = false;
}

bool CSmartEdit::acceptChange(const QString& text) {
    if (m_settingText) return true;
    if (m_rules.acceptsChange(m_accepted.toStdU32String(), text.toStdU32String())) return true;
    QApplication::beep();
    emit inputRefused();
    return false;
}

void CSmartEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (textAllowed()) return;
    QApplication::beep();
    const QString message = QString::fromStdString(
        m_rules.refusalMessage(m_strings.text(core::strings::kCharactersRefused)));
    m_ownDescription = message;
    setToolTip(message);
    setAccessibleDescription(message);
    emit textRefused(message);
}

}  // namespace orvento::gui
