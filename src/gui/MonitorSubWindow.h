#pragma once

#include <memory>
#include <string>

#include "core/MessageWindow.h"
#include "gui/MonitorFrame.h"
#include "link/CommHandler.h"
#include "settings/SettingsStore.h"

class QLabel;

namespace orvento::gui {

// One of the four monitoring windows: a frame in the main window's MDI area, created hidden and
// never destroyed before the main window; closing it only hides it. It registers with the
// handler while started. What it shows arrives with its view; until then it says so.
class MonitorSubWindow final : public MonitorFrame {
    Q_OBJECT
public:
    // The size of a window without a stored placement.
    static constexpr QSize kDefaultSize{420, 260};

    // cascadeIndex: the window's place among its siblings, for where it first opens.
    MonitorSubWindow(core::MessageLoop& loop, const QString& caption, std::string placementName,
                     settings::SettingsStore& store, int cascadeIndex = 0,
                     QWidget* parent = nullptr);
    ~MonitorSubWindow() override;

    // The handler the window registers with; set once the main frame has made it.
    void setHandler(link::CCommHandler* handler) override { m_handler = handler; }

    void start() override;
    void stop() override;
    void refresh() override;
    void reset() override;
    void savePlacement() override;
    void restorePlacement() override;
    void bringToTop() override;
    void hide() override { QMdiSubWindow::hide(); }
    bool isVisible() const override { return QMdiSubWindow::isVisible(); }

    bool started() const override { return m_started; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Receiver;

    std::unique_ptr<Receiver> m_receiver;
    link::CCommHandler* m_handler = nullptr;
    std::string m_placementName;
    settings::SettingsStore& m_store;
    QLabel* m_note = nullptr;
    int m_cascadeIndex = 0;
    bool m_started = false;
};

}  // namespace orvento::gui
