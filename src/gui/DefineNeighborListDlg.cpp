/*
 * Runs the neighbour list dialog. The constructor shows the current list as text, with the BSIC
 * box ticked when the list has BSICs; a validator keeps out stray characters as they are typed or
 * pasted; accept() parses the text and closes only when it reads as a list. m_list keeps the list
 * passed in until an accepted OK replaces it.
 */
#include "gui/DefineNeighborListDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QValidator>

namespace orvento::gui {

namespace {

// Lets through only the characters a neighbour list is written with, typed or pasted.
class NeighbourCharacters final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // Any character above 0x7F is refused before the narrowing cast, so a non-ASCII character
        // can never pass as an allowed one.
        for (const QChar c : input)
            if (c.unicode() > 0x7F || !monitor::isNeighbourListChar(static_cast<char>(c.unicode())))
                return Invalid;
        // Acceptable only means every character is allowed; whether the text forms a list is
        // decided in accept().
        return Acceptable;
    }
};

}  // namespace

CDefineNeighborListDlg::CDefineNeighborListDlg(const monitor::NeighbourList& list,
                                               const core::StringTable& strings,
                                               core::Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_strings(strings), m_prompt(prompt), m_list(list) {
    setWindowTitle(QString::fromStdString(strings.text(core::strings::kNeighboursCaption)));
    // The format follows the list itself: a list with any BSICs is written as channel,BSIC pairs
    // and the box starts ticked.
    const bool withBsic = !list.bsics.empty();
    m_edit =
        new QLineEdit(QString::fromStdString(monitor::formatNeighbourList(list, withBsic)), this);
    m_edit->setObjectName(QStringLiteral("neighbourList"));
    m_edit->setValidator(new NeighbourCharacters(m_edit));
    m_edit->setMinimumWidth(320);
    m_bsic = new QCheckBox(tr("BSIC Information Is Included"), this);
    m_bsic->setObjectName(QStringLiteral("bsicIncluded"));
    m_bsic->setChecked(withBsic);
    auto* label = new QLabel(tr("Neighbour channels (for example 10-12,20):"), this);
    label->setBuddy(m_edit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to the overridden accept, so the text is parsed before the dialog closes; Cancel
    // leaves m_list as it was passed in.
    connect(buttons, &QDialogButtonBox::accepted, this, &CDefineNeighborListDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(m_bsic);
    layout->addWidget(buttons);
}

void CDefineNeighborListDlg::accept() {
    const auto parsed =
        monitor::parseNeighbourList(m_edit->text().toStdString(), m_bsic->isChecked());
    if (!parsed) {
        m_prompt.inform(monitor::neighbourListError(m_strings), core::PromptIcon::Warning);
        m_edit->setFocus();
        // With the whole text selected, the user can retype the list at once; the dialog stays
        // open because QDialog::accept is not reached.
        m_edit->selectAll();
        return;
    }
    m_list = *parsed;
    QDialog::accept();
}

}  // namespace orvento::gui
