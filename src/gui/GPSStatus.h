#pragma once

#include <QLabel>
#include <array>
#include <memory>

#include "core/StringTable.h"
#include "gui/MonitorFrame.h"
#include "monitor/GpsStatusModel.h"

class QStatusBar;

namespace orvento::gui {

class CGPSStatusView;
class SkyPlot;
class Cn0HistoryGraph;

// The GPS Status window: the channel list, beside it the sky plot over the C/N0 history, and below
// a status bar with the position, the altitude and the UTC time. Polls every 4.5 s while visible.
class CGPSStatus final : public ModelFrame {
    Q_OBJECT
public:
    // Status-bar panes.
    enum Pane {
        PositionLabel,
        LatitudePane,
        LongitudePane,
        AltitudePane,
        TimeLabel,
        TimePane,
        FillPane,
        kPaneCount
    };

    CGPSStatus(core::MessageLoop& loop, const core::StringTable& strings,
               settings::SettingsStore& store, int cascadeIndex, QWidget* parent = nullptr);
    ~CGPSStatus() override;

    monitor::GpsStatusModel& model() const { return *m_model; }
    CGPSStatusView& view() const { return *m_view; }
    SkyPlot& skyPlot() const { return *m_sky; }
    Cn0HistoryGraph& history() const { return *m_history; }
    QString paneText(int pane) const { return m_panes.at(static_cast<std::size_t>(pane))->text(); }

protected:
    void render() override;
    QTableWidget* list() const override;

private:
    monitor::GpsStatusModel* m_model = nullptr;
    CGPSStatusView* m_view = nullptr;
    SkyPlot* m_sky = nullptr;
    Cn0HistoryGraph* m_history = nullptr;
    QStatusBar* m_statusBar = nullptr;
    std::array<QLabel*, kPaneCount> m_panes{};
};

}  // namespace orvento::gui
