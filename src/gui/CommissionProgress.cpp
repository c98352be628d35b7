/*
 * Shows a modal progress window for a commissioning run by polling the run. A 50 ms timer calls
 * update, which copies the percent and its text and accepts the dialog once the result is no
 * longer Running. run does one update first, so a run that has already ended never opens the
 * window. reject, which the Abort button, Escape and the close button all reach, calls the abort
 * function only while the run is still going.
 */
#include "gui/CommissionProgress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orvento::gui {

using Result = commissioning::CCommissionDlg::Result;

CommissionProgress::CommissionProgress(const commissioning::CCommissionDlg& progress,
                                       std::function<void()> abort, QWidget* parent)
    : QDialog(parent), m_progress(progress), m_abortRun(std::move(abort)) {
    setObjectName(QStringLiteral("commissionProgress"));
    setWindowTitle(tr("Commissioning"));
    setModal(true);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(260);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("percent"));
    // The label is given the width of "100 %" at the start, so the layout does not shift as the
    // numbers grow.
    m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
    m_abort = new QPushButton(tr("Abort"), this);
    m_abort->setObjectName(QStringLiteral("abortButton"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_bar, 1);
    row->addWidget(m_text);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Writing the values into the unit..."), this));
    layout->addLayout(row);
    layout->addWidget(m_abort, 0, Qt::AlignHCenter);
    connect(m_abort, &QPushButton::clicked, this, &CommissionProgress::reject);
    m_timer = new QTimer(this);
    m_timer->setInterval(kPollInterval);
    connect(m_timer, &QTimer::timeout, this, &CommissionProgress::update);
    // Shows the values at once, before the first timer tick.
    update();
}

int CommissionProgress::percent() const {
    return m_bar->value();
}

QString CommissionProgress::percentText() const {
    return m_text->text();
}

void CommissionProgress::update() {
    m_bar->setValue(m_progress.percent());
    m_text->setText(QString::fromStdString(m_progress.percentText()));
    // While the window is not shown (during construction or in run before exec), an ended run is
    // left to run to notice.
    if (m_progress.result() != Result::Running && isVisible()) accept();
}

void CommissionProgress::run() {
    update();
    // An ended run returns here without exec, so no window flashes up.
    if (m_progress.result() != Result::Running) return;
    m_timer->start();
    exec();
    m_timer->stop();
}

void CommissionProgress::reject() {
    // An ended run is not aborted, and a missing abort function is skipped.
    if (m_progress.result() == Result::Running && m_abortRun) m_abortRun();
    QDialog::reject();
}

}  // namespace orvento::gui
