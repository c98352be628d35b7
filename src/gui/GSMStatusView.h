#pragma once

#include <QColor>
#include <QTableWidget>
#include <optional>
#include <vector>

#include "monitor/GSMStatusModel.h"

namespace orvento::gui {

// The platform colour a model colour stands for: Window and WindowText are the palette's own (so
// that a dark theme stays readable), the others are the monitoring lists' fixed colours.
QColor qtColour(monitor::Colour colour, const QPalette& palette);

// The GSM status list: 16 fixed rows ("Ref", "N1".."N15") and the ten columns of the GSM table,
// grid lines, whole rows selected. Columns 4 and 7 draw the RSSI and drift bars with their
// threshold lines; neighbour rows carry a mark in the first column. It renders the model and
// reports right-clicks; it changes nothing itself.
class CGSMStatusView final : public QTableWidget {
    Q_OBJECT
public:
    explicit CGSMStatusView(const monitor::GSMStatusModel& model, QWidget* parent = nullptr);

    // Takes the model's texts, colours and marks again.
    void showModel();

    // Column widths in pixels, in column order, for saving; applying ignores a list of another
    // length and widths that are not positive.
    std::vector<std::int32_t> columnWidths() const;
    void setColumnWidths(const std::vector<std::int32_t>& widths);
    // The widths the columns start with: 1.5 times their sample text in the list's font, or the
    // fixed widths of the bar columns.
    std::vector<std::int32_t> defaultColumnWidths() const;

signals:
    // A right-click at pos (viewport coordinates) on row, or outside the rows.
    void contextMenuAt(const QPoint& globalPos, std::optional<int> row);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class BarDelegate;
    const monitor::GSMStatusModel& m_model;
};

}  // namespace orvento::gui
