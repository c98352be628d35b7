#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/MessageWindow.h"
#include "core/StringTable.h"
#include "monitor/ViewLink.h"

namespace orvento::monitor {

// The bit error rate measurement on one channel the GSM receiver has found: start and stop on the
// unit, a poll every 2 s while measuring, the received bit and error counts (per poll or
// cumulative), the BER they give, and the lowest and highest BER seen, which the GSM status model
// copies into its BER column. The dialog that shows it renders this model and forwards its
// controls; the model sends nothing unless the unit is in commissioning mode.
class BERMeasurementModel final : public core::MessageWindow {
public:
    // The dialog side.
    class View {
    public:
        virtual ~View() = default;
        // Counts, BER text, button text or measuring state changed.
        virtual void changed() = 0;
        // The receiver left measurement mode: the dialog closes as its Cancel does.
        virtual void closeDialog() = 0;
    };

    static constexpr unsigned kPollTimerId = 14;
    static constexpr std::chrono::milliseconds kPollInterval{2000};
    static constexpr float kNoBer = 255.0f;  // berMin/berMax before the first result
    static constexpr std::uint16_t kNoChannel = 0xFFFF;
    // All three of these answer flags are set when the counts are valid.
    static constexpr std::uint8_t kCountsValid = 0x0E;

    // channels: the GSM rows' BCCH column (empty rows skipped); channel: the one to select at
    // first, kNoChannel for none.
    BERMeasurementModel(core::MessageLoop& loop, ViewLink& link, const core::StringTable& strings,
                        const std::vector<std::uint16_t>& channels, std::uint16_t channel);
    // A measurement still running is stopped on the unit.
    ~BERMeasurementModel() override;

    void setView(View* view) { m_view = view; }

    // The combo box: its entries as "%d", and the entry of the channel selected at first.
    const std::vector<std::uint16_t>& channels() const { return m_channels; }
    std::vector<std::string> channelTexts() const;
    std::optional<std::size_t> initialSelection() const;

    // The Start/Stop button: starts on the channel in the combo's text while idle, stops while
    // measuring. Returns whether the request went out.
    bool pressStartStop(std::string_view channelText);
    bool start(std::string_view channelText);
    bool stop();
    // A new channel picked in the combo box; while measuring the measurement restarts on it.
    void changeChannel(std::string_view channelText);
    void setCumulative(bool cumulative) { m_cumulative = cumulative; }
    bool cumulative() const { return m_cumulative; }
    // Close or Cancel: a running measurement is stopped first.
    void close();
    // The GSM status model saw the receiver leave measurement mode.
    void receiverLeftMeasurement();

    std::string buttonText() const;
    std::string bitsText() const { return std::to_string(m_shownBits); }
    std::string errorsText() const { return std::to_string(m_shownErrors); }
    // "%3.1f" of the last BER; empty before the first answer with bits or after a restart.
    const std::string& berText() const { return m_berText; }

    std::uint16_t channel() const { return m_channel; }
    bool measuring() const { return m_measuring; }
    bool hasResult() const { return m_hasResult; }
    float berMin() const { return m_berMin; }
    float berMax() const { return m_berMax; }

    // BER in percent from received bits and error bits; nothing when there are no bits or more
    // errors than bits.
    static std::optional<double> bitErrorRate(std::int64_t bits, std::int64_t errors);
    // The channel a combo text names: a decimal number from 1 to 65534.
    static std::optional<std::uint16_t> parseChannel(std::string_view text);

    core::LResult onMessage(core::Message& msg) override;

private:
    bool send(std::uint8_t subcommand);
    void onAnswer(const core::LmuMessage& answer);
    void resetResults();
    void changed();

    ViewLink& m_link;
    const core::StringTable& m_strings;
    View* m_view = nullptr;

    std::vector<std::uint16_t> m_channels;
    std::uint16_t m_channel = kNoChannel;
    std::uint8_t m_slot = 0;        // time slot byte of every request; always 0
    std::uint16_t m_parameter = 0;  // second value of the start request; always 0
    float m_berMin = kNoBer;        // %
    float m_berMax = kNoBer;        // %
    bool m_hasResult = false;
    bool m_measuring = false;
    bool m_registered = false;
    bool m_timerRunning = false;
    bool m_cumulative = false;
    std::int64_t m_bitsTotal = 0;
    std::int64_t m_errorsTotal = 0;
    std::int64_t m_shownBits = 0;
    std::int64_t m_shownErrors = 0;
    std::string m_berText;
};

}  // namespace orvento::monitor
