#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/MessageWindow.h"
#include "core/StringTable.h"
#include "link/UnitProtocol.h"
#include "monitor/BERMeasurementModel.h"
#include "monitor/GSMTable.h"
#include "monitor/NeighbourList.h"
#include "monitor/ViewLink.h"

namespace orvento::monitor {

// What the unit's GSM receiver hears: the reference cell and up to 15 neighbours in 16 fixed rows.
// The model drives the channel search (with the neighbour list when the unit asks for it), polls
// while it runs, takes the measurement reports' drifts, hands the BER measurement its channels and
// shows its results, and gives the window its cell texts, colours, bars, status text, clipboard
// text and the commissioning report's rows.
class GSMStatusModel final : public core::MessageWindow {
public:
    // The window side.
    class View {
    public:
        virtual ~View() = default;
        // Rows, marks or status text changed: draw again.
        virtual void changed() = 0;
        // The unit measures: ask the user whether to stop its measurements and answer with
        // answerLeaveMeasurementMode().
        virtual void askLeaveMeasurementMode() = 0;
    };

    enum class Phase { None = 0, Measuring = 1, Scanning = 2, MeasuringBer = 3, Ready = 4 };

    // The command 32816's entry in the context menu.
    struct BerMenuItem {
        bool enabled = false;
        std::string text;  // empty: the menu's own text
    };

    static constexpr unsigned kProgressTimerId = 1;
    static constexpr std::chrono::milliseconds kProgressInterval{1500};
    static constexpr int kPollTicks = 4;                   // a search poll every fourth tick
    static constexpr std::size_t kHistoryLength = 240;     // RSSI samples kept per channel
    static constexpr double kDriftPerUnit = 0.0149896229;  // m/s per raw drift step

    GSMStatusModel(core::MessageLoop& loop, ViewLink& link, const core::StringTable& strings);
    ~GSMStatusModel() override;

    void setView(View* view) { m_view = view; }

    // The monitoring window's operations: start registers with the link and searches when the
    // window shows; stop unregisters, stops the progress timer and clears; refresh starts a new
    // search; reset clears; hide (closing the window) stops the progress timer.
    void start(bool visible);
    void stop();
    void refresh();
    void reset();
    void hide();
    // The Refresh command: a new search unless one is in progress.
    void searchCommand();

    // The user's answer to askLeaveMeasurementMode().
    void answerLeaveMeasurementMode(bool stopMeasurements);

    // Band choice of the Select Band dialog (0 unit default, 1 900, 2 1800, 3 both, 4 850/1900).
    int band() const { return m_band; }
    void setBand(int band) { m_band = band; }
    // A work order names the 850/1900 MHz bands or the 900/1800 MHz ones.
    void setWorkOrderBand(bool americanBands) { m_band = americanBands ? 4 : 3; }

    // The Show Selected Neighbours dialog's lists; sent with a search start once the unit asks.
    const NeighbourList& neighbours() const { return m_neighbours; }
    void setNeighbourList(NeighbourList list);
    // A work order's list: channel, BSIC, channel, BSIC, ...
    void setWorkOrderNeighbours(std::span<const std::uint16_t> pairs);
    bool isMarked(int row) const;

    // The table.
    const GSMRow& row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    const GSMRows& rows() const { return m_rows; }
    std::string cellText(int row, Column column) const;
    Colour textColour(int row, Column column) const;
    Colour background(Column column) const;
    std::optional<Bar> bar(int row, Column column) const;
    std::string statusText() const;
    std::string clipboardText() const { return monitor::clipboardText(m_rows); }
    std::vector<ReportRow> reportRows() const { return monitor::reportRows(m_rows); }
    // RSSI of a channel at each search result since the search started, oldest first.
    std::span<const std::int16_t> rssiHistory(std::uint16_t bcch) const;

    // A right-click on a row (none: outside the rows) selects its channel and gives the BER item.
    BerMenuItem contextMenu(std::optional<int> row);
    std::uint16_t selectedChannel() const { return m_selectedChannel; }

    // The BER measurement: opening needs a row with a channel and gives the model the dialog
    // renders; berClosed() when the dialog has ended, before the model is destroyed.
    std::unique_ptr<BERMeasurementModel> openBerMeasurement();
    void berClosed();

    bool measuring() const { return m_measuring; }
    bool berActive() const { return m_berActive; }
    bool sendNeighbourList() const { return m_sendNeighbourList; }
    Phase phase() const { return m_phase; }
    bool progressRunning() const { return m_timerRunning; }
    int ticks() const { return m_ticks; }
    std::int16_t referenceDriftRaw() const { return m_referenceDriftRaw; }

    core::LResult onMessage(core::Message& msg) override;

private:
    void startSearch();
    void onAnswer(const core::LmuMessage& answer);
    void onReceiverMode(std::uint8_t mode);
    void onSearchResult(const core::LmuMessage& answer, std::uint8_t status);
    void onMeasurementReport(const core::LmuMessage& answer);
    void onTick();
    void onFailure(core::LParam identifier);
    void send(link::UnitOp op, std::initializer_list<std::uint8_t> data);
    void sendSearchStartWithList();
    void startProgress();
    void stopProgress();
    void clearAll();
    void changed();
    BERMeasurementModel* ber() const;

    ViewLink& m_link;
    const core::StringTable& m_strings;
    View* m_view = nullptr;

    GSMRows m_rows;
    std::int16_t m_referenceDriftRaw = 0;
    NeighbourList m_neighbours;
    bool m_sendNeighbourList = false;
    int m_band = 0;
    bool m_measuring = false;
    bool m_berActive = false;
    bool m_registered = false;
    bool m_questionPending = false;
    std::uint16_t m_selectedChannel = kEmptyValue;
    BERMeasurementModel* m_ber = nullptr;
    core::WindowId m_berWindow = core::kNoWindow;
    Phase m_phase = Phase::None;
    bool m_timerRunning = false;
    int m_ticks = 0;  // 0..3, also the number of progress dots
    std::map<std::uint16_t, std::vector<std::int16_t>> m_history;
};

}  // namespace orvento::monitor
