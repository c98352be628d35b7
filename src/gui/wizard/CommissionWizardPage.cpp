/*
 * Base of each commissioning wizard page. It lays out the picture at the left and the introduction
 * and grid at the right. It names fields with controlName so that field() can find them again by
 * findChild. Focus-out checks and failure reports all go through one FieldFocusChecks per page,
 * whose predicate exempts the wizard's own buttons.
 */
#include "gui/wizard/CommissionWizardPage.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>
#include <QWizard>

#include "gui/SmartEdit.h"
#include "gui/wizard/FieldFocusChecks.h"

namespace orvento::gui {

namespace {
constexpr QSize kPictureSize{120, 180};
}

QString controlName(int control, int row) {
    // For example, control 1012 gives "control1012" at row 0 and "control1012_3" at row 3. Row 0
    // never gets a suffix.
    return row == 0 ? QStringLiteral("control%1").arg(control)
                    : QStringLiteral("control%1_%2").arg(control).arg(row);
}

CommissionWizardPage::CommissionWizardPage(WizardPageContext context, commissioning::WizardPage id,
                                           const QString& title, const QString& picture,
                                           QWidget* parent)
    : QWizardPage(parent), m_context(context), m_id(id) {
    setTitle(title);
    auto* outer = new QHBoxLayout(this);
    auto* image = new QLabel;
    image->setObjectName(QStringLiteral("picture"));
    // The picture is scaled through QIcon to the fixed 120x180 size.
    image->setPixmap(QIcon(picture).pixmap(kPictureSize));
    image->setFixedSize(kPictureSize);
    image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    outer->addWidget(image, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    m_introduction = new QLabel;
    m_introduction->setObjectName(QStringLiteral("introduction"));
    m_introduction->setWordWrap(true);
    // Stays hidden until setIntroduction gets non-empty text.
    m_introduction->hide();
    right->addWidget(m_introduction);
    m_grid = new QGridLayout;
    right->addLayout(m_grid);
    // The stretch keeps the grid at the top of the page.
    right->addStretch(1);
    outer->addLayout(right, 1);
    // The wizard's own buttons (Back, Next, Finish, Cancel) are the ones outside the page.
    m_focusChecks = new FieldFocusChecks(
        m_context.prompt,
        [this](const QWidget* w) {
            // wizard() is null until the page is in a wizard. The isAncestorOf test excludes
            // buttons placed on the page itself.
            return w != nullptr && qobject_cast<const QAbstractButton*>(w) != nullptr &&
                   wizard() != nullptr && wizard()->isAncestorOf(w) && !isAncestorOf(w);
        },
        this);
}

void CommissionWizardPage::showFailure(const commissioning::CheckFailure& failure) {
    // field may return nullptr. report then shows the message without moving the focus.
    m_focusChecks->report(field(failure.control, failure.row), failure);
}

void CommissionWizardPage::checkOnFocusOut(QLineEdit* field,
                                           std::function<commissioning::CheckResult()> check) {
    m_focusChecks->watch(field, std::move(check));
}

void CommissionWizardPage::setIntroduction(const QString& text) {
    m_introduction->setText(text);
    m_introduction->setVisible(!text.isEmpty());
}

QWidget* CommissionWizardPage::field(int control, int row) const {
    // Searches all descendants by object name, so fields in nested layouts or widgets are found as
    // well.
    return findChild<QWidget*>(controlName(control, row));
}

CSmartEdit* CommissionWizardPage::smartEdit(int control, int mode, int row) {
    auto* edit = new CSmartEdit(m_context.strings, this);
    edit->setObjectName(controlName(control, row));
    edit->setMode(mode);
    return edit;
}

QLabel* CommissionWizardPage::unitLabel(const QString& text) {
    return new QLabel(text, this);
}

void CommissionWizardPage::setText(QLineEdit* edit, const std::string& text) {
    // QLineEdit::setText is not virtual, so the cast makes sure that a setText declared by
    // CSmartEdit is the one called.
    if (auto* smart = qobject_cast<CSmartEdit*>(edit))
        smart->setText(QString::fromStdString(text));
    else
        edit->setText(QString::fromStdString(text));
}

std::string CommissionWizardPage::text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

}  // namespace orvento::gui
