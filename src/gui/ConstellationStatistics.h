#pragma once

#include <QLabel>
#include <array>

#include "core/StringTable.h"
#include "gui/MonitorFrame.h"
#include "monitor/ConstellationStatisticsModel.h"

class QStatusBar;

namespace orvento::gui {

// The GPS Constellation Statistics window: seconds spent with 0 to 12 visible satellites, and a
// status bar with the total time and the quality on its colour. Polls every 5 s while visible.
class CConstellationStatistics final : public ModelFrame {
    Q_OBJECT
public:
    enum Pane { TotalLabel, TotalPane, QualityLabel, QualityPane, FillPane, kPaneCount };
    static constexpr int kQualityPaneWidth = 55;

    CConstellationStatistics(core::MessageLoop& loop, const core::StringTable& strings,
                             settings::SettingsStore& store, int cascadeIndex,
                             QWidget* parent = nullptr);

    monitor::ConstellationStatisticsModel& model() const { return *m_model; }
    QTableWidget* list() const override { return m_list; }
    QLabel& pane(int pane) const { return *m_panes.at(static_cast<std::size_t>(pane)); }

protected:
    void render() override;

private:
    monitor::ConstellationStatisticsModel* m_model = nullptr;
    QTableWidget* m_list = nullptr;
    QStatusBar* m_statusBar = nullptr;
    std::array<QLabel*, kPaneCount> m_panes{};
};

}  // namespace orvento::gui
