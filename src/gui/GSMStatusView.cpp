/*
 * Shows the GSM model as a table of kGsmRows by kColumns read-only items, and paints the two bar
 * columns and the neighbour marks through one delegate. showModel() copies each cell's text and
 * colours from the model. The delegate asks the model directly for bars and marks at paint time,
 * so both read the model's current state. Column widths start from the layout table's samples or
 * fixed widths, and the whole set can be read and replaced as a list for saving. A right-click
 * selects the row under the pointer and emits contextMenuAt for the window to show its menu.
 */
#include "gui/GSMStatusView.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace orvento::gui {

namespace {

using monitor::Colour;
using monitor::Column;

constexpr int kBarInset = 2;  // pixels left free above and below a bar

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The mark of a row that belongs to the neighbour list: a small filled diamond.
void paintNeighbourMark(QPainter& painter, const QRect& cell, const QColor& colour) {
    // The diamond is at most 10 pixels and shrinks to leave 3 pixels above and below in short
    // rows. For example, a 12-pixel row gives 6, and a row 6 pixels or less high gets no mark.
    const int size = std::min(10, cell.height() - 6);
    if (size <= 0) return;
    // The centre sits one size in from the cell's right edge, so the diamond ends half a size
    // short of that edge.
    const QPoint centre(cell.right() - size, cell.center().y());
    const int half = size / 2;
    const QPolygon diamond(
        {QPoint(centre.x(), centre.y() - half), QPoint(centre.x() + half, centre.y()),
         QPoint(centre.x(), centre.y() + half), QPoint(centre.x() - half, centre.y())});
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(diamond);
}

}  // namespace

// Window and WindowText follow the palette so they match the theme; every other colour comes from
// the model's fixed RGB table.
QColor qtColour(Colour colour, const QPalette& palette) {
    switch (colour) {
        case Colour::Window:
            return palette.color(QPalette::Base);
        case Colour::WindowText:
            return palette.color(QPalette::Text);
        default:
            break;
    }
    const monitor::Rgb rgb = monitor::rgb(colour);
    return {rgb.red, rgb.green, rgb.blue};
}

// Draws the bar columns and the neighbour marks; the other cells are ordinary items whose colours
// the view sets.
class CGSMStatusView::BarDelegate final : public QStyledItemDelegate {
public:
    BarDelegate(const monitor::GSMStatusModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto column = static_cast<Column>(index.column());
        // Non-bar columns paint as normal items, and the label column then gets the neighbour mark
        // on top.
        if (column != Column::RssiBar && column != Column::DriftBar) {
            QStyledItemDelegate::paint(painter, option, index);
            if (column == Column::Label && m_model.isMarked(index.row()))
                paintNeighbourMark(*painter, option.rect, qtColour(Colour::Good, option.palette));
            return;
        }
        const std::optional<monitor::Bar> bar = m_model.bar(index.row(), column);
        painter->save();
        QRect cell = option.rect.adjusted(0, kBarInset, 0, -kBarInset);
        // The whole cell, insets included, is cleared to the window colour before the bar is
        // drawn.
        painter->fillRect(option.rect, qtColour(Colour::Window, option.palette));
        // A bar with no percent, or with zero or less, gets no fill but can still show its mark
        // line.
        if (bar && bar->percent && *bar->percent > 0) {
            // Percent is capped at 100. For example, in a 120-pixel cell 150 percent fills all 120
            // pixels and 40 percent fills 48.
            const int width = cell.width() * std::min(*bar->percent, 100) / 100;
            painter->fillRect(QRect(cell.left(), cell.top(), width, cell.height()),
                              qtColour(bar->colour, option.palette));
        }
        if (bar) {
            QPen line(qtColour(Colour::Good, option.palette));
            line.setStyle(Qt::DotLine);
            painter->setPen(line);
            // The dotted mark line runs the full cell height, unlike the inset bar, at markPercent
            // of the inset width; it is drawn for any bar the model returns.
            const int x = cell.left() + cell.width() * bar->markPercent / 100;
            painter->drawLine(x, option.rect.top(), x, option.rect.bottom());
        }
        painter->restore();
    }

private:
    const monitor::GSMStatusModel& m_model;
};

CGSMStatusView::CGSMStatusView(const monitor::GSMStatusModel& model, QWidget* parent)
    : QTableWidget(monitor::kGsmRows, monitor::kColumns, parent), m_model(model) {
    setObjectName(QStringLiteral("gsmStatusList"));
    // One delegate serves every column; it picks the bar or normal painting by column index.
    setItemDelegate(new BarDelegate(m_model, this));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    QStringList headings;
    for (const monitor::ColumnLayout& layout : monitor::kColumnLayout)
        headings << QString::fromUtf8(layout.heading.data(),
                                      static_cast<qsizetype>(layout.heading.size()));
    setHorizontalHeaderLabels(headings);
    for (int row = 0; row < monitor::kGsmRows; ++row)
        for (int column = 0; column < monitor::kColumns; ++column) {
            auto* item = new QTableWidgetItem;
            // Items are enabled and selectable but never editable.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(row, column, item);
        }
    // Defaults are applied first; stored widths restored later by the window replace them.
    setColumnWidths(defaultColumnWidths());
    showModel();
}

std::vector<std::int32_t> CGSMStatusView::defaultColumnWidths() const {
    const QFontMetrics metrics(font());
    std::vector<std::int32_t> widths;
    for (const monitor::ColumnLayout& layout : monitor::kColumnLayout) {
        // A layout without a sample uses its fixed width; otherwise the width is the sample's text
        // width plus half.
        if (layout.sample.empty()) {
            widths.push_back(layout.fixedWidth);
            continue;
        }
        const QString sample =
            QString::fromUtf8(layout.sample.data(), static_cast<qsizetype>(layout.sample.size()));
        widths.push_back(metrics.horizontalAdvance(sample) * 3 / 2);
    }
    return widths;
}

std::vector<std::int32_t> CGSMStatusView::columnWidths() const {
    std::vector<std::int32_t> widths;
    for (int column = 0; column < columnCount(); ++column)
        widths.push_back(columnWidth(column));
    return widths;
}

void CGSMStatusView::setColumnWidths(const std::vector<std::int32_t>& widths) {
    // A list of the wrong length is ignored as a whole, and zero or negative entries keep the
    // column's current width, so a bad stored setting cannot collapse a column.
    if (widths.size() != static_cast<std::size_t>(columnCount())) return;
    for (int column = 0; column < columnCount(); ++column)
        if (const std::int32_t width = widths[static_cast<std::size_t>(column)]; width > 0)
            setColumnWidth(column, width);
}

void CGSMStatusView::showModel() {
    setUpdatesEnabled(false);
    for (int row = 0; row < monitor::kGsmRows; ++row) {
        for (int c = 0; c < monitor::kColumns; ++c) {
            const auto column = static_cast<Column>(c);
            QTableWidgetItem* cell = item(row, c);
            const bool bar = column == Column::RssiBar || column == Column::DriftBar;
            // Bar columns show no text because the delegate draws them.
            cell->setText(bar ? QString() : qs(m_model.cellText(row, column)));
            // The label column keeps black text on its light yellow in any theme.
            cell->setForeground(column == Column::Label
                                    ? QColor(Qt::black)
                                    : qtColour(m_model.textColour(row, column), palette()));
            cell->setBackground(qtColour(m_model.background(column), palette()));
            // The label column keeps the item's default alignment.
            if (column != Column::Label) cell->setTextAlignment(Qt::AlignCenter);
        }
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

void CGSMStatusView::contextMenuEvent(QContextMenuEvent* event) {
    // The event comes from the viewport or from a header; the pointer tells where it is.
    const QPoint inViewport = viewport()->mapFromGlobal(event->globalPos());
    // The row is -1 when the pointer is outside the viewport, as over a header, or below the last
    // row; then nothing is selected and the menu gets no row.
    const int row = viewport()->rect().contains(inViewport) ? rowAt(inViewport.y()) : -1;
    std::optional<int> hit;
    if (row >= 0) {
        hit = row;
        selectRow(row);
    }
    // The view only reports the click; showing the menu is left to the window that connects to
    // this signal.
    emit contextMenuAt(event->globalPos(), hit);
    event->accept();
}

}  // namespace orvento::gui
