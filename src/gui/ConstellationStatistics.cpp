/*
 * Builds the constellation statistics window on a ModelFrame. The frame owns the model, and the
 * constructor lays out a two-column table with kRows rows and a five-pane status bar, then calls
 * ready(). render() copies the model's duration cells, total and quality verdict into the table
 * and panes each time the frame redraws. The row labels are set once here; afterwards only the
 * duration column and the total and quality panes change.
 */
#include "gui/ConstellationStatistics.h"

#include <QHeaderView>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "monitor/MonitorStrings.h"
#include "monitor/TextPattern.h"
#include "settings/SettingsKeys.h"

namespace orvento::gui {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CConstellationStatistics::CConstellationStatistics(core::MessageLoop& loop,
                                                   const core::StringTable& strings,
                                                   settings::SettingsStore& store, int cascadeIndex,
                                                   QWidget* parent)
    : ModelFrame(std::make_unique<monitor::ConstellationStatisticsModel>(
                     monitor::MonitorContext{loop, nullptr, {}}, strings),
                 qs(strings.text(core::strings::kConstellationCaption)),
                 std::string(settings::kConstellationStatisticsWindow), store, cascadeIndex,
                 QSize(380, 400), parent),
      m_model(&static_cast<monitor::ConstellationStatisticsModel&>(baseModel())) {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_list = new QTableWidget(body);
    m_list->setObjectName("constellationList");
    setUpReportList(*m_list, {tr("No. of visible satellites"), tr("Duration (sec)")},
                    monitor::ConstellationStatisticsModel::kRows);
    const QFontMetrics metrics(m_list->font());
    // Each width is 1.5 times the advance of a run of X's, 18 for the label column and 10 for the
    // value column; with an X 8 pixels wide that is 216 and 120 pixels.
    m_list->setColumnWidth(0, metrics.horizontalAdvance(QString(18, 'X')) * 3 / 2);
    m_list->setColumnWidth(1, metrics.horizontalAdvance(QString(10, 'X')) * 3 / 2);
    for (int row = 0; row < monitor::ConstellationStatisticsModel::kRows; ++row) {
        // The labels are the model's fixed row texts; the value items made below start empty and
        // are filled by render().
        m_list->item(row, 0)->setText(qs(m_model->rowText(row)));
        m_list->item(row, 0)->setTextAlignment(Qt::AlignCenter);
        auto* value = new QTableWidgetItem;
        value->setTextAlignment(Qt::AlignCenter);
        m_list->setItem(row, 1, value);
    }
    layout->addWidget(m_list, 1);

    m_statusBar = new QStatusBar(body);
    m_statusBar->setSizeGripEnabled(false);
    const std::string quality =
        monitor::fillPattern(monitor::text(strings, monitor::strings::kQualityPane), {""});
    // One starting text per pane, in the order of the Pane enum; FillPane holds a single space.
    const QString initial[kPaneCount] = {
        qs(monitor::text(strings, monitor::strings::kTotalTimePane)),
        qs(monitor::text(strings, monitor::strings::kTotalTimeValuePane)),
        qs(monitor::text(strings, monitor::strings::kQualityLabelPane)), qs(quality),
        QStringLiteral(" ")};
    for (int p = 0; p < kPaneCount; ++p) {
        auto* label = new QLabel(initial[p], m_statusBar);
        // Only the two value panes get a sunken frame; their labels stay flat.
        if (p == TotalPane || p == QualityPane)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (p == QualityPane) {
            label->setObjectName("qualityPane");
            label->setAutoFillBackground(true);
            // The pane is at least kQualityPaneWidth wide, and wider when the initializing text
            // needs more room, so that text fits whole.
            label->setMinimumWidth(std::max(
                kQualityPaneWidth, metrics.horizontalAdvance(qs(monitor::text(
                                       strings, monitor::strings::kQualityInitializing)))));
        }
        // FillPane takes stretch 1 and absorbs the spare width, keeping the other panes at their
        // natural size on the left.
        m_statusBar->addWidget(label, p == FillPane ? 1 : 0);
        m_panes[static_cast<std::size_t>(p)] = label;
    }
    layout->addWidget(m_statusBar);
    setWidget(body);
    ready();
}

void CConstellationStatistics::render() {
    // Updates are held off while every row changes, so the table repaints once rather than once
    // per cell.
    m_list->setUpdatesEnabled(false);
    for (int row = 0; row < monitor::ConstellationStatisticsModel::kRows; ++row) {
        const monitor::Cell cell = m_model->durationCell(row);
        setCell(*m_list, row, 1, qs(cell.text), qtColour(cell.colour, m_list->palette()));
    }
    m_list->setUpdatesEnabled(true);
    m_panes[TotalPane]->setText(qs(m_model->totalText()));
    const monitor::Cell quality = m_model->qualityCell();
    QLabel* pane = m_panes[QualityPane];
    pane->setText(qs(quality.text));
    QPalette palette = m_statusBar->palette();
    // WindowText means no verdict colour: the pane then drops its fill and shows the status bar's
    // own background.
    if (quality.colour != monitor::CellColour::WindowText) {
        // Text on the verdict's colour: black reads on gold and green, white on dark red.
        palette.setColor(QPalette::Window, qtColour(quality.colour, palette));
        palette.setColor(QPalette::WindowText,
                         quality.colour == monitor::CellColour::Bad ? Qt::white : Qt::black);
        pane->setAutoFillBackground(true);
    } else {
        pane->setAutoFillBackground(false);
    }
    // The palette is copied from the status bar on each render, so a pane that was coloured
    // returns to the bar's colours when the verdict goes back to WindowText.
    pane->setPalette(palette);
}

}  // namespace orvento::gui
