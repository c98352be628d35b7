#pragma once

#include <QMdiSubWindow>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/FrameView.h"
#include "core/Prompt.h"
#include "core/StringTable.h"
#include "gui/MonitorFrame.h"
#include "link/CommHandler.h"
#include "monitor/GSMStatusModel.h"
#include "settings/SettingsStore.h"

class QLabel;
class QMenu;
class QSplitter;

namespace orvento::gui {

class CGSMStatusView;
class CRssiHistoryGraph;

// "GSM Status": the monitoring window of the GSM receiver in the main window's MDI area. It holds
// the list of the 16 cells (CGSMStatusView), the RSSI history graph under it and a one-pane status
// bar; it renders GSMStatusModel and forwards the user's commands to it: the context menu's
// Refresh, Select Band, Show Selected Neighbours, Copy To Clipboard and BER Measurement. Created
// hidden and never destroyed before the main window; closing it only hides it. Its placement and
// column widths are kept under "GSMStatusWnd".
class CGSMStatus final : public MonitorFrame, private monitor::GSMStatusModel::View {
    Q_OBJECT
public:
    // Room for all ten columns and the graph; made to fit a smaller work area when restored.
    static constexpr QSize kDefaultSize{1090, 640};
    // Commands of the context menu (menu 178).
    static constexpr int kRefresh = 32805;
    static constexpr int kSelectBand = 32807;
    static constexpr int kShowNeighbours = 32808;
    static constexpr int kCopy = 57634;
    static constexpr int kBerMeasurement = 32816;

    CGSMStatus(core::MessageLoop& loop, const core::StringTable& strings, core::Prompt& prompt,
               settings::SettingsStore& store, int cascadeIndex = 0, QWidget* parent = nullptr);
    ~CGSMStatus() override;

    // The message handler the model talks through, set once the main frame has made it; nullptr
    // (or none yet) is a link that is down.
    void setHandler(link::CCommHandler* handler) override;
    bool started() const override { return m_started; }
    // Another link for the model, for tests; nullptr goes back to the handler.
    void setLink(monitor::ViewLink* link);

    monitor::GSMStatusModel& model() { return *m_model; }
    CGSMStatusView& view() const { return *m_view; }
    CRssiHistoryGraph& graph() const { return *m_graph; }
    QString statusText() const;

    // The commands, as the context menu and the main frame issue them.
    void command(int id);
    void runBerMeasurement();
    void selectBand();
    void showNeighbours();
    void copyToClipboard();
    // The context menu as it would show for a right-click on row (none: outside the rows); the
    // caller owns it.
    QMenu* contextMenu(std::optional<int> row);

    // What a work order hands over: its bands (850/1900 MHz or 900/1800 MHz) and its neighbour
    // list as channel, BSIC pairs.
    void setWorkOrderBand(bool americanBands) { m_model->setWorkOrderBand(americanBands); }
    void setWorkOrderNeighbours(std::span<const std::uint16_t> channelBsicPairs) {
        m_model->setWorkOrderNeighbours(channelBsicPairs);
    }

    // app::MonitorWindow
    void start() override;
    void stop() override;
    void refresh() override;
    void reset() override;
    void savePlacement() override;
    void restorePlacement() override;
    void bringToTop() override;
    void hide() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class ForwardingLink;

    // GSMStatusModel::View
    void changed() override;
    void askLeaveMeasurementMode() override;

    void saveColumns();
    void restoreColumns();

    const core::StringTable& m_strings;
    core::Prompt& m_prompt;
    settings::SettingsStore& m_store;
    std::unique_ptr<ForwardingLink> m_link;
    std::unique_ptr<monitor::GSMStatusModel> m_model;
    CGSMStatusView* m_view = nullptr;
    CRssiHistoryGraph* m_graph = nullptr;
    QLabel* m_status = nullptr;
    QSplitter* m_splitter = nullptr;
    int m_cascadeIndex = 0;
    bool m_berOpen = false;
    bool m_started = false;
};

}  // namespace orvento::gui
