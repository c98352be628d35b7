/*
 * Lets the user pick one LMU from a work order's names. Each list row keeps its name's index in
 * distNames, so filtering never changes which LMU a row stands for. applyFilter hides rows,
 * updateOk enables OK only for a visible selection, and accept records the index.
 * WorkOrderLmuChooser builds a fresh dialog on each call, runs it through the injected runner or
 * exec, and returns 0 unless the dialog was accepted.
 */
#include "gui/WorkOrderLmuDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvento::gui {

namespace {

// Holds the row's index into distNames, which accept reads back.
constexpr int kIndexRole = Qt::UserRole;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

CLMUSelectionDlg::CLMUSelectionDlg(const std::vector<std::string>& distNames,
                                   const core::StringTable& strings, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("lmuSelectionDialog"));
    setWindowTitle(qs(strings.text(core::strings::kLmuSelectionCaption)));

    auto* label = new QLabel(qs(strings.text(core::strings::kLmuSelectionLabel)), this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("lmuFilter"));
    m_filter->setPlaceholderText(qs(strings.text(core::strings::kLmuSelectionFilter)));
    m_filter->setClearButtonEnabled(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lmuList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);  // thousands of rows stay quick
    for (std::size_t i = 0; i < distNames.size(); ++i) {
        auto* row = new QListWidgetItem(qs(distNames[i]), m_list);
        row->setData(kIndexRole, QVariant::fromValue<qulonglong>(i));
    }
    // An empty list has no current row, so updateOk leaves OK disabled.
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    label->setBuddy(m_filter);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CLMUSelectionDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLMUSelectionDlg::reject);
    connect(m_filter, &QLineEdit::textChanged, this, &CLMUSelectionDlg::applyFilter);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CLMUSelectionDlg::updateOk);
    // A double click goes through the overridden accept, so it gets the same checks as OK.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CLMUSelectionDlg::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(420, 360);
    // Sets OK's first state after row 0 has been made current.
    updateOk();
}

void CLMUSelectionDlg::applyFilter(const QString& text) {
    QListWidgetItem* firstShown = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        // An empty filter text is contained in every name, so clearing the box shows all rows
        // again.
        const bool shown = item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && firstShown == nullptr) firstShown = item;
    }
    // The current name stays selected while it is shown (again); one the filter hid gives way to
    // the first name still shown.
    QListWidgetItem* current = m_list->currentItem();
    if (current != nullptr && !current->isHidden()) {
        current->setSelected(true);
    } else {
        m_list->clearSelection();
        // When no name matches, nothing stays selected and OK ends disabled.
        if (firstShown != nullptr) m_list->setCurrentItem(firstShown);
    }
    updateOk();
}

void CLMUSelectionDlg::updateOk() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // A selection that the filter hid still counts as selected in the list, so hidden rows are
    // checked too.
    m_ok->setEnabled(!selected.isEmpty() && !selected.front()->isHidden());
}

void CLMUSelectionDlg::accept() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // The guard is repeated because a double click or Enter reaches accept without the OK button.
    if (selected.isEmpty() || selected.front()->isHidden()) return;
    m_chosen = static_cast<std::size_t>(selected.front()->data(kIndexRole).toULongLong());
    QDialog::accept();
}

std::size_t WorkOrderLmuChooser::chooseLmu(const std::vector<std::string>& distNames) {
    CLMUSelectionDlg dialog(distNames, m_strings, m_parent ? m_parent() : nullptr);
    const int result = m_run ? m_run(dialog) : dialog.exec();
    // Cancel, closing the dialog or any other result gives index 0, the first LMU.
    return result == QDialog::Accepted ? dialog.chosenIndex() : 0;
}

}  // namespace orvento::gui
