/*
 * Reports work-order reading progress through a QProgressDialog held by a guarded pointer. The
 * constructor sets the dialog up so that it appears only once the read has lasted kShowAfter ms.
 * advance() maps each done/total pair onto kSteps and lets events run, so the dialog paints and
 * Cancel is noticed.
 */
#include "gui/ReadingProgressDlg.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>

namespace orvento::gui {

namespace {

constexpr int kSteps = 1000;
constexpr int kShowAfter = 400;  // ms

}  // namespace

ReadingProgressDlg::ReadingProgressDlg(const core::StringTable& strings, QWidget* parent) {
    m_dialog =
        new QProgressDialog(QString::fromStdString(strings.text(core::strings::kWorkOrderReading)),
                            QString(), 0, kSteps, parent);
    m_dialog->setObjectName(QStringLiteral("workOrderProgress"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(kShowAfter);
    // With auto close and auto reset off, reaching the maximum neither hides nor rewinds the
    // dialog.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setCancelButtonText(QProgressDialog::tr("Cancel"));
}

ReadingProgressDlg::~ReadingProgressDlg() {
    delete m_dialog.data();
}

bool ReadingProgressDlg::advance(std::uint64_t done, std::uint64_t total) {
    // Once the dialog has been deleted elsewhere, the read just carries on.
    if (m_dialog.isNull()) return true;
    if (total > 0) {
        // done is capped at total, so the step stays within 0..kSteps; e.g. 3 of 4 gives 3*1000/4
        // = 750. A total of 0 leaves the bar as it is.
        const auto step = static_cast<int>(std::min<std::uint64_t>(done, total) * kSteps / total);
        m_dialog->setValue(step);
    }
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

}  // namespace orvento::gui
