/*
 * Lets the user pick one Halde unit from a list and hands back its position in the given vector.
 * Each row stores its unit's index, chosen reads that index back from the selection, and both the
 * OK button's state and accept depend on chosen. lmuChooser wraps the dialog in a HaldeChooser
 * that runs it on the GUI thread, whichever thread asks.
 */
#include "gui/LmuSelectionDlg.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace orvento::gui {

namespace {

// Item data role holding the row's index into the units vector.
constexpr int kIndexRole = Qt::UserRole;

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

LmuSelectionDlg::LmuSelectionDlg(const std::vector<link::HaldeUnit>& units, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Select LMU"));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("unitList"));
    m_list->setHeaderLabels({tr("Name"), tr("Address"), tr("Description")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    for (std::size_t i = 0; i < units.size(); ++i) {
        auto* row = new QTreeWidgetItem(
            m_list, {text(units[i].name), text(units[i].address), text(units[i].description)});
        // The row keeps its unit's index, so that sorting the list cannot change the answer.
        row->setData(0, kIndexRole, QVariant::fromValue<qulonglong>(i));
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* layout = new QVBoxLayout(this);
    // With no units the list stays empty and OK can never be enabled, so only Cancel closes the
    // dialog; the note says why.
    if (units.empty()) {
        auto* note = new QLabel(tr("The Halde service offers no units."), this);
        note->setObjectName(QStringLiteral("noUnitsNote"));
        layout->addWidget(note);
    }
    layout->addWidget(m_list);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &LmuSelectionDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LmuSelectionDlg::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &LmuSelectionDlg::updateOk);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &LmuSelectionDlg::accept);
    layout->addWidget(buttons);
    // Run once here so that OK starts disabled, as no row is selected yet.
    updateOk();
    // Wide enough for the usual names and descriptions without cutting them.
    resize(std::max(sizeHint().width(), 600), 320);
}

std::optional<std::size_t> LmuSelectionDlg::chosen() const {
    const auto selected = m_list->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    // Only the first selected item counts; single selection allows at most one.
    return static_cast<std::size_t>(selected.front()->data(0, kIndexRole).toULongLong());
}

void LmuSelectionDlg::accept() {
    // Return reaches here too, even while OK is disabled.
    if (!chosen()) return;
    QDialog::accept();
}

void LmuSelectionDlg::updateOk() {
    m_ok->setEnabled(chosen().has_value());
}

HaldeChooser lmuChooser(std::function<QWidget*()> parent, DialogRunner run) {
    if (!run) run = [](QDialog& dialog) { return dialog.exec(); };
    return [parent = std::move(parent), run = std::move(run)](
               const std::vector<link::HaldeUnit>& units, std::size_t& chosen) {
        if (qApp == nullptr) return false;  // no GUI to ask on
        bool picked = false;
        // choose captures picked, chosen and units by reference; that holds across threads because
        // the blocking call does not return until choose has run. chosen is written only when the
        // dialog was accepted with a row selected, so on Cancel the caller's value is left as it
        // was.
        const auto choose = [&] {
            LmuSelectionDlg dialog(units, parent ? parent() : nullptr);
            if (run(dialog) != QDialog::Accepted) return;
            if (const auto index = dialog.chosen()) {
                chosen = *index;
                picked = true;
            }
        };
        // Widgets live on the GUI thread only; a caller elsewhere waits for the answer there.
        if (QThread::currentThread() == qApp->thread())
            choose();
        else
            QMetaObject::invokeMethod(qApp, choose, Qt::BlockingQueuedConnection);
        return picked;
    };
}

}  // namespace orvento::gui
