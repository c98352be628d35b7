#pragma once

#include "core/StringTable.h"
#include "gui/MonitorFrame.h"
#include "monitor/InstallStatusModel.h"

namespace orvento::gui {

// The Installation Status window: the five installation checks, each with its coloured state.
// Polls every 5 s while visible.
class CInstallStatus final : public ModelFrame {
    Q_OBJECT
public:
    static constexpr int kStatusColumnWidth = 100;

    CInstallStatus(core::MessageLoop& loop, const core::StringTable& strings,
                   settings::SettingsStore& store, int cascadeIndex, QWidget* parent = nullptr);

    monitor::InstallStatusModel& model() const { return *m_model; }
    QTableWidget* list() const override { return m_list; }

protected:
    void render() override;

private:
    monitor::InstallStatusModel* m_model = nullptr;
    QTableWidget* m_list = nullptr;
};

}  // namespace orvento::gui
