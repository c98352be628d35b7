#include "gui/PasswordDlg.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvento::gui {

namespace {

// The number of code units that hold the first count characters of text, so that a cut never
// splits a character made of a surrogate pair.
qsizetype unitsOfFirstCharacters(const QString& text, int count) {
    qsizetype units = 0;
    for (int c = 0; c < count && units < text.size(); ++c)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return units;
}

}  // namespace

CPasswordDlg::CPasswordDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Enter Password"));

    auto* label = new QLabel(tr("Enter Password to change appearance:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("passwordEdit"));
    m_edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(m_edit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPasswordDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPasswordDlg::reject);
    connect(m_edit, &QLineEdit::textChanged, this, &CPasswordDlg::onTextChanged);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

void CPasswordDlg::accept() {
    // Return in the edit reaches here too, even while OK is disabled.
    if (m_edit->text().isEmpty()) return;
    QDialog::accept();
}

std::string CPasswordDlg::password() const {
    return m_edit->text().toStdString();
}

// Every change, typed or pasted, is cut to the first kMaxLength characters.
void CPasswordDlg::onTextChanged(const QString& text) {
    const qsizetype keep = unitsOfFirstCharacters(text, kMaxLength);
    if (keep < text.size()) {
        const qsizetype cursor = m_edit->cursorPosition();
        m_edit->setText(text.left(keep));  // comes back here with the short text
        m_edit->setCursorPosition(static_cast<int>(std::min(cursor, keep)));
        return;
    }
    m_ok->setEnabled(!text.isEmpty());
}

}  // namespace orvento::gui
