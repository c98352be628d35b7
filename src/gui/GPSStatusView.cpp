/*
 * Shows the GPS model's channels as a fixed table and draws the C/N0 column as a bar. The
 * constructor sizes the columns from the font, fills the row-label column once and creates
 * right-aligned items for the other columns. render() then only rewrites item text, colours and
 * the bar column's two data roles, which Cn0BarDelegate reads when it paints. listSize() adds up
 * those widths and row heights for a window that wants to fit the whole list.
 */
#include "gui/GPSStatusView.h"

#include <QHeaderView>
#include <QPainter>

#include "gui/MonitorFrame.h"

namespace orvento::gui {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CGPSStatusView::CGPSStatusView(const monitor::GpsStatusModel& model, QWidget* parent)
    : QTableWidget(parent), m_model(model) {
    setObjectName("gpsStatusList");
    // The first heading is empty because that column holds only the row labels.
    setUpReportList(*this,
                    {QString(), tr("ID"), tr("C/No"), tr("dBHz"), tr("Elevation"), tr("Azimuth")},
                    monitor::GpsStatusModel::kChannels);
    setItemDelegateForColumn(BarColumn, new Cn0BarDelegate(this));
    const QFontMetrics metrics(font());
    // Each text column is its sample's width plus half; for example, a sample 40 pixels wide gives
    // a 60-pixel column. The bar column uses a fixed width instead.
    auto widthOf = [&](const char* sample) {
        return metrics.horizontalAdvance(QString::fromLatin1(sample)) * 3 / 2;
    };
    setColumnWidth(RowColumn, widthOf("XX"));
    setColumnWidth(IdColumn, widthOf("XXXXX"));
    setColumnWidth(Cn0Column, widthOf("XXXXXXXXXX"));
    setColumnWidth(BarColumn, kBarColumnWidth);
    setColumnWidth(ElevationColumn, widthOf("XXXXXXXXXX"));
    setColumnWidth(AzimuthColumn, widthOf("XXXXXXXXXX"));
    for (int row = 0; row < monitor::GpsStatusModel::kChannels; ++row) {
        item(row, RowColumn)->setText(qs(m_model.rowText(row)));
        for (int column = IdColumn; column <= AzimuthColumn; ++column) {
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(row, column, cell);
        }
    }
    // Rows are the font's height plus 6 pixels, which leaves room for the bar's 2-pixel insets.
    verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
}

void CGPSStatusView::render() {
    // Updates are switched off while every cell changes, so the table repaints once at the end
    // instead of once per cell.
    setUpdatesEnabled(false);
    const QPalette& p = palette();
    for (int row = 0; row < monitor::GpsStatusModel::kChannels; ++row) {
        setCell(*this, row, IdColumn, qs(m_model.idCell(row).text));
        const monitor::Cell cn0 = m_model.cn0Cell(row);
        setCell(*this, row, Cn0Column, qs(cn0.text), qtColour(cn0.colour, p));
        // The bar cell holds no text; its percent and colour travel as item data for the delegate
        // to read.
        item(row, BarColumn)->setData(kBarPercentRole, m_model.barPercent(row));
        item(row, BarColumn)->setData(kBarColourRole, qtColour(m_model.barColour(row), p));
        setCell(*this, row, ElevationColumn, qs(m_model.elevationCell(row).text));
        setCell(*this, row, AzimuthColumn, qs(m_model.azimuthCell(row).text));
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

QSize CGPSStatusView::listSize() const {
    int width = 0;
    for (int c = 0; c < columnCount(); ++c)
        width += columnWidth(c);
    const int height = horizontalHeader()->height() +
                       monitor::GpsStatusModel::kChannels * verticalHeader()->defaultSectionSize();
    // The frame lies on both sides in each direction, so twice its width is added.
    return {width + 2 * frameWidth(), height + 2 * frameWidth()};
}

QRect Cn0BarDelegate::barRect(const QRect& cell, int percent) {
    // Example: a cell 150 wide and 20 high at 40 percent gives a bar 60 wide and 16 high, inset 2
    // pixels at top and bottom.
    const QRect inner = cell.adjusted(0, 2, 0, -2);
    return QRect(inner.left(), inner.top(), percent * inner.width() / 100, inner.height());
}

void Cn0BarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    // The background is always cleared first, so a cell whose percent drops to zero loses its old
    // bar.
    painter->fillRect(option.rect, option.palette.color(QPalette::Base));
    const int percent = index.data(CGPSStatusView::kBarPercentRole).toInt();
    const QColor colour = index.data(CGPSStatusView::kBarColourRole).value<QColor>();
    // Nothing more is drawn for a zero or negative percent, or when the cell has no valid colour,
    // as before the first render().
    if (percent > 0 && colour.isValid()) painter->fillRect(barRect(option.rect, percent), colour);
}

}  // namespace orvento::gui
