#pragma once

#include <QStyledItemDelegate>
#include <QTableWidget>

#include "monitor/GpsStatusModel.h"

namespace orvento::gui {

// The GPS status list: twelve receiver channels with their satellite, C/N0 as text and as a bar,
// elevation and azimuth. It renders the model; the C/N0 bar column is drawn by its own delegate.
class CGPSStatusView final : public QTableWidget {
    Q_OBJECT
public:
    enum Column { RowColumn = 0, IdColumn, Cn0Column, BarColumn, ElevationColumn, AzimuthColumn };
    static constexpr int kBarColumnWidth = 150;
    // Item data of the bar column: the bar's percent and its colour.
    static constexpr int kBarPercentRole = Qt::UserRole;
    static constexpr int kBarColourRole = Qt::UserRole + 1;

    explicit CGPSStatusView(const monitor::GpsStatusModel& model, QWidget* parent = nullptr);

    // Sets every cell from the model.
    void render();
    // The list's approximate size for its twelve rows.
    QSize listSize() const;

private:
    const monitor::GpsStatusModel& m_model;
};

// Draws a C/N0 cell: the window colour, and from the left a bar of the cell's width times the
// percent, 2 pixels clear of the top and the bottom.
class Cn0BarDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The bar's rectangle in a cell.
    static QRect barRect(const QRect& cell, int percent);
};

}  // namespace orvento::gui
