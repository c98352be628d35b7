/*
 * Implements the model-backed monitoring window and the table helpers its derived windows use. A
 * ModelFrame owns its model and re-renders through the change callback that ready() installs. Show
 * and hide events tell the model whether it is visible, and closing only hides the frame.
 * Placement and column widths go to the settings store under the placement name. Without a stored
 * placement, restorePlacement cascades the window by its index, then fits the result into the MDI
 * viewport.
 */
#include "gui/MonitorFrame.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QStyle>
#include <QTableWidget>

#include "gui/WindowPlacement.h"
#include "settings/Registry.h"

namespace orvento::gui {

// Only WindowText is taken from the palette passed in; every other colour is a fixed RGB value
// from the monitor layer.
QColor qtColour(monitor::CellColour colour, const QPalette& palette) {
    if (colour == monitor::CellColour::WindowText) return palette.color(QPalette::Text);
    const monitor::Rgb c = monitor::rgb(colour);
    return QColor(c.red, c.green, c.blue);
}

// Column 0 gets one item per row, with the label background and black text. setCell later reuses
// these items and changes only their text and foreground, so the background stays.
void setUpReportList(QTableWidget& table, const QStringList& headings, int rows) {
    table.setColumnCount(static_cast<int>(headings.size()));
    table.setRowCount(rows);
    table.setHorizontalHeaderLabels(headings);
    table.verticalHeader()->hide();
    table.setShowGrid(true);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.horizontalHeader()->setHighlightSections(false);
    const monitor::Rgb label = monitor::kLabelBackground;
    for (int row = 0; row < rows; ++row) {
        auto* item = new QTableWidgetItem;
        item->setBackground(QColor(label.red, label.green, label.blue));
        item->setForeground(Qt::black);
        table.setItem(row, 0, item);
    }
}

void setCell(QTableWidget& table, int row, int column, const QString& text, const QColor& colour) {
    QTableWidgetItem* item = table.item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        table.setItem(row, column, item);
    }
    item->setText(text);
    // An invalid colour, which is the default argument, falls back to the table palette's text
    // colour.
    item->setForeground(colour.isValid() ? colour : table.palette().color(QPalette::Text));
}

ModelFrame::ModelFrame(std::unique_ptr<monitor::MonitorModel> model, const QString& caption,
                       std::string placementName, settings::SettingsStore& store, int cascadeIndex,
                       QSize defaultSize, QWidget* parent)
    : MonitorFrame(parent),
      m_model(std::move(model)),
      m_placementName(std::move(placementName)),
      m_store(store),
      m_cascadeIndex(cascadeIndex),
      m_defaultSize(defaultSize) {
    setWindowTitle(caption);
    setObjectName(QString::fromStdString(m_placementName));
    resize(m_defaultSize);
}

// Clears the callback so the model cannot call render() on a window that is being destroyed.
ModelFrame::~ModelFrame() {
    m_model->setChangeCallback({});
}

void ModelFrame::ready() {
    // The callback captures this, which is why the destructor removes it; reset() follows so the
    // first state is built with the callback in place.
    m_model->setChangeCallback([this] { render(); });
    m_model->reset();
    QMdiSubWindow::hide();
}

void ModelFrame::setHandler(link::CCommHandler* handler) {
    if (handler == nullptr) {
        m_model->attach(nullptr, {});
        return;
    }
    // The predicate keeps the handler pointer and asks for its link level on every call, so the
    // handler must stay alive while attached; with no handler, the model gets an empty predicate.
    m_model->attach(handler, [handler] { return link::isCommissioning(handler->linkLevel()); });
}

void ModelFrame::savePlacement() {
    gui::savePlacement(m_store, m_placementName, *this);
    // Widths are saved in column order, and only for windows whose list() returns a table.
    if (const QTableWidget* table = list()) {
        std::vector<std::int32_t> widths;
        for (int c = 0; c < table->columnCount(); ++c)
            widths.push_back(table->columnWidth(c));
        settings::CRegistry registry(m_store);
        registry.saveColumns(m_placementName, widths);
    }
}

void ModelFrame::restorePlacement() {
    // A window that was hidden before restoring is hidden again at the end, whatever the placement
    // calls did to it.
    const bool wasVisible = isVisible();
    if (hasStoredPlacement(m_store, m_placementName)) {
        gui::restorePlacement(m_store, m_placementName, *this);
    } else {
        // Without a stored place the windows open cascaded, a title bar apart.
        const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        // For example, with a 24 px title bar, cascade index 2 opens at (48, 48) at the default
        // size.
        setGeometry(QRect(QPoint(m_cascadeIndex * step, m_cascadeIndex * step), m_defaultSize));
    }
    if (QTableWidget* table = list()) {
        settings::CRegistry registry(m_store);
        std::vector<std::int32_t> widths;
        // Only columns present in both the table and the stored list are set, and non-positive
        // widths are skipped. For example, three stored widths for a five-column table set columns
        // 0 to 2 only.
        if (registry.restoreColumns(m_placementName, widths))
            for (int c = 0; c < table->columnCount() && c < static_cast<int>(widths.size()); ++c)
                if (widths[static_cast<std::size_t>(c)] > 0)
                    table->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    }
    // Skipped while there is no MDI area or its viewport has no size yet. Otherwise the geometry
    // is fitted into a rectangle at the origin with the viewport's size.
    if (const QMdiArea* area = mdiArea(); area != nullptr && !area->viewport()->size().isEmpty()) {
        const QRect room(QPoint(0, 0), area->viewport()->size());
        setGeometry(fittedPlacement(room, geometry(), minimumSizeHint(), QMargins()));
    }
    if (!wasVisible) QMdiSubWindow::hide();
}

void ModelFrame::bringToTop() {
    show();
    raise();
    // The window is activated only when it sits in an MDI area.
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

void ModelFrame::showEvent(QShowEvent* event) {
    // The model learns of its visibility before the base class handles the event.
    m_model->setVisible(true);
    MonitorFrame::showEvent(event);
}

void ModelFrame::hideEvent(QHideEvent* event) {
    m_model->setVisible(false);
    MonitorFrame::hideEvent(event);
}

void ModelFrame::closeEvent(QCloseEvent* event) {
    // Closing a monitoring window only hides it.
    event->ignore();
    QMdiSubWindow::hide();
}

}  // namespace orvento::gui
