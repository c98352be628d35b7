#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "monitor/GSMTable.h"

namespace orvento::app {

enum class MonitorKind { Gps = 0, Gsm = 1, Install = 2, Constellation = 3 };
inline constexpr int kMonitorCount = 4;

// A monitoring window as the main frame drives it. All four exist, hidden, for the frame's life.
class MonitorWindow {
public:
    virtual ~MonitorWindow() = default;
    // Registers with the handler, starts its refresh timer and asks for data when visible.
    virtual void start() = 0;
    // Unregisters, stops the timer and clears what it shows.
    virtual void stop() = 0;
    // Asks for data now when the unit is in commissioning mode; otherwise clears.
    virtual void refresh() = 0;
    virtual void reset() = 0;
    virtual void savePlacement() = 0;
    virtual void restorePlacement() = 0;
    // Shows the window on top of the others without moving or resizing it.
    virtual void bringToTop() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
};

// What the main frame's logic asks of the window that shows it.
class FrameView {
public:
    virtual ~FrameView() = default;

    virtual void setTitle(const std::string& title) = 0;
    virtual void setPaneText(int pane, const std::string& text) = 0;
    // The menu model changed: render the menu bar again.
    virtual void menuChanged() = 0;
    virtual void setWaitCursor(bool on) = 0;
    virtual MonitorWindow& monitor(MonitorKind kind) = 0;
    // The commissioning report's rows of the GSM window: its cells whose BSIC is known.
    virtual std::vector<monitor::ReportRow> gsmReportRows() const { return {}; }
    // An opened work order hands the GSM window its bands (nullopt: none named; true: 850/1900 MHz)
    // and its neighbour list as channel, BSIC pairs (empty: none).
    virtual void handWorkOrderToGsm(std::optional<bool> americanBands,
                                    std::span<const std::uint16_t> channelBsicPairs) {
        (void)americanBands;
        (void)channelBsicPairs;
    }

    // Closes the window for good; the frame has agreed to it.
    virtual void closeNow() = 0;
    // Saves the main window's placement.
    virtual void saveMainPlacement() = 0;

    // Questions the driver's worker has asked and the user has not yet answered are answered
    // with No before a driver is stopped (its worker may be waiting for one), and asked again
    // afterwards.
    virtual void holdWorkerQuestions(bool hold) = 0;

    // The password dialog; false when cancelled.
    virtual bool askPassword(std::string& password) = 0;
    // Starts a new instance of the program; false with the system's error code when it failed.
    virtual bool startNewInstance(int& errorCode) = 0;
    // Ends the program once the current message is handled.
    virtual void quit() = 0;
};

}  // namespace orvento::app
