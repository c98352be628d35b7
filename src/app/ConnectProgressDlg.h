#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/MessageWindow.h"
#include "link/CommHandler.h"

namespace orvento::app {

// The Connecting dialog the handler shows while a driver opens its link: a bar that keeps moving
// (ten steps a second for four seconds, then half as fast every further four seconds) and a Cancel
// button that abandons the connection. The model runs on the loop's timer; the widget comes from
// the view factory when the dialog is first shown (no factory: the model runs without a widget).
class CConnectProgressDlg final : public core::MessageWindow, public link::ConnectProgress {
public:
    // The widget side.
    class View {
    public:
        virtual ~View() = default;
        // Creates and shows the modeless dialog: Cancel enabled, bar 0..100 at 0.
        virtual void open() = 0;
        virtual void setPosition(int position) = 0;
        // Hides and destroys the dialog window.
        virtual void destroy() = 0;
    };
    using ViewFactory = std::function<std::unique_ptr<View>(CConnectProgressDlg&)>;

    static constexpr unsigned kTimerId = 0x2053;
    static constexpr std::chrono::milliseconds kTickInterval{100};
    static constexpr int kTicksPerStage = 40;  // ticks at one speed before the bar slows down
    static constexpr int kRange = 100;         // the bar runs 0..kRange

    CConnectProgressDlg(core::MessageLoop& loop, core::WindowHandle mainWindow,
                        core::WindowHandle handler, ViewFactory views);
    ~CConnectProgressDlg() override;

    // Opens the dialog with the bar at 0. Showing it again while it shows starts it afresh.
    void show() override;
    bool isShowing() const override { return m_showing; }
    // Asks the dialog to close: posts WM_CLOSE_PROGRESS to this window. A close still queued when
    // the dialog is shown again does not close the new one.
    void close() override;

    // The Cancel button: tells the main window (LinkEvent::Cancelled) and the handler
    // (DriverEvent::Failed) and closes the dialog. Nothing happens when the dialog is not showing.
    void cancel();

    int position() const { return m_position; }
    // Whether the dialog last shown was cancelled.
    bool cancelled() const { return m_cancelled; }

    core::LResult onMessage(core::Message& msg) override;

private:
    void onTick();
    void closeDialog();

    core::WindowHandle m_mainWindow;
    core::WindowHandle m_handler;
    ViewFactory m_views;
    std::unique_ptr<View> m_view;

    bool m_showing = false;
    bool m_cancelled = false;
    int m_position = 0;  // 0..kRange
    int m_ticks = 0;     // ticks since the bar last slowed down
    int m_divisor = 1;   // the bar advances on every m_divisor-th tick
    // Counts the times the dialog was shown; a close request carries the count it was made for.
    core::WParam m_opening = 0;
};

}  // namespace orvento::app
