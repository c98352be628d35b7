#pragma once

#include <QMdiSubWindow>
#include <QSize>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameView.h"
#include "link/CommHandler.h"
#include "monitor/MonitorModel.h"
#include "settings/SettingsStore.h"

class QTableWidget;

namespace orvento::gui {

// A monitoring window as the main window holds it: a frame in the MDI area that the main frame
// drives (start, stop, refresh, placement) and that learns the handler once it exists.
class MonitorFrame : public QMdiSubWindow, public app::MonitorWindow {
    Q_OBJECT
public:
    using QMdiSubWindow::QMdiSubWindow;

    virtual void setHandler(link::CCommHandler* handler) = 0;
    virtual bool started() const = 0;
    void hide() override { QMdiSubWindow::hide(); }
    bool isVisible() const override { return QMdiSubWindow::isVisible(); }
};

// A monitoring window that shows a model of the monitor layer: the model polls and parses, the
// window renders it after every change. Created hidden; closing it only hides it; its placement
// and its list's column widths are kept in the settings under its name.
class ModelFrame : public MonitorFrame {
    Q_OBJECT
public:
    ModelFrame(std::unique_ptr<monitor::MonitorModel> model, const QString& caption,
               std::string placementName, settings::SettingsStore& store, int cascadeIndex,
               QSize defaultSize, QWidget* parent = nullptr);
    ~ModelFrame() override;

    void setHandler(link::CCommHandler* handler) override;
    bool started() const override { return m_model->started(); }
    void start() override { m_model->start(); }
    void stop() override { m_model->stop(); }
    void refresh() override { m_model->refresh(); }
    void reset() override { m_model->reset(); }
    void savePlacement() override;
    void restorePlacement() override;
    void bringToTop() override;

    const std::string& placementName() const { return m_placementName; }

protected:
    // Shows the model as it is now.
    virtual void render() = 0;
    // The list whose column widths are saved; none by default.
    virtual QTableWidget* list() const { return nullptr; }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // To be called by the derived window once its widgets exist.
    void ready();

    monitor::MonitorModel& baseModel() const { return *m_model; }

private:
    std::unique_ptr<monitor::MonitorModel> m_model;
    std::string m_placementName;
    settings::SettingsStore& m_store;
    int m_cascadeIndex = 0;
    QSize m_defaultSize;
};

// The Qt colour of a cell colour; WindowText: the palette's text colour.
QColor qtColour(monitor::CellColour colour, const QPalette& palette);

// A report list: grid lines, whole-row selection, no editing, no row numbers; column 0 is drawn
// on light yellow with black text.
void setUpReportList(QTableWidget& table, const QStringList& headings, int rows);
// Sets a cell's text and text colour, creating its item when needed.
void setCell(QTableWidget& table, int row, int column, const QString& text,
             const QColor& colour = QColor());

}  // namespace orvento::gui
