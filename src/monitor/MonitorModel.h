#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/LmuMessage.h"
#include "core/MessageWindow.h"
#include "link/CommHandler.h"
#include "monitor/Colours.h"

namespace orvento::monitor {

// Colours of the monitoring views' cells, without a widget toolkit: the views map them.
enum class CellColour : std::uint8_t {
    WindowText,   // the system's text colour (or no background)
    Label,        // black text on the light yellow of the first column
    Good,         // green
    Bad,          // dark red
    Intermediate  // gold
};

// The colour's fixed value; WindowText has none (the theme decides) and gives black.
Rgb rgb(CellColour colour);

// A cell of a view: its text and the colour of its text (or of its background, where the view
// says so).
struct Cell {
    std::string text;
    CellColour colour = CellColour::WindowText;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// What a monitoring model needs of the link: where to send requests and register for answers, and
// whether the unit is in commissioning mode (the views poll only then).
struct MonitorContext {
    core::MessageLoop& loop;
    link::RecordLink* link = nullptr;     // none: nothing is ever sent
    std::function<bool()> commissioning;  // empty: never
};

// A context on the program's message handler.
MonitorContext monitorContext(core::MessageLoop& loop, link::CCommHandler* handler);

// The part every monitoring view's model shares: start, stop, refresh and reset as the main frame
// drives them, a poll timer that runs while the model is started and asks for data only while the
// window is visible, and the answers from the handler. The window that shows the model is told of
// every change through the change callback; it only renders.
//
// A poll that finds the unit out of commissioning mode (the link went down before the frame stopped
// the window) clears the model and stops the timer: nothing is sent on a link that is not there.
class MonitorModel : public core::MessageWindow {
public:
    static constexpr unsigned kPollTimer = 1;

    MonitorModel(MonitorContext context, std::chrono::milliseconds pollInterval);
    ~MonitorModel() override;

    // Registers with the link, asks for data when visible and starts the poll timer.
    void start();
    // Unregisters, stops the timer and clears.
    void stop();
    // Asks for data now in commissioning mode; otherwise clears.
    void refresh();
    // Clears.
    void reset();

    // Changes the link (a window made before the handler gets it later); leaves the old link's
    // receivers first. The model then needs start() again to register.
    void attach(link::RecordLink* link, std::function<bool()> commissioning);

    // Whether the window is on screen: the timer polls only then.
    void setVisible(bool visible) { m_visible = visible; }
    bool visible() const { return m_visible; }
    bool started() const { return m_started; }
    bool polling() const { return m_timerRunning; }
    std::chrono::milliseconds pollInterval() const { return m_pollInterval; }

    // Called after every change a window should show.
    void setChangeCallback(std::function<void()> changed) { m_changed = std::move(changed); }

    core::LResult onMessage(core::Message& msg) override;

protected:
    virtual void clear() = 0;
    // The request of the view.
    virtual std::unique_ptr<core::LmuMessage> request() const = 0;
    // Takes an answer when it is the view's: true when the window should redraw.
    virtual bool take(const core::LmuMessage& answer) = 0;
    // A failure notice from the handler: clears by default.
    virtual void failed() { clear(); }

    void changed() const {
        if (m_changed) m_changed();
    }
    bool commissioning() const { return m_context.commissioning && m_context.commissioning(); }
    const MonitorContext& context() const { return m_context; }

private:
    void poll();

    MonitorContext m_context;
    std::chrono::milliseconds m_pollInterval;
    std::function<void()> m_changed;
    bool m_visible = false;
    bool m_started = false;
    bool m_registered = false;
    bool m_timerRunning = false;
};

// Reading an answer field by field: each read fails once the message has ended, and the reader
// stays failed, so that a short message stops the reading where it ends.
class AnswerReader {
public:
    explicit AnswerReader(const core::LmuMessage& message) : m_message(message) {}
    bool u8(std::int32_t offset, std::uint8_t& value) {
        return m_ok = m_ok && m_message.readU8(offset, value);
    }
    bool u16(std::int32_t offset, std::uint16_t& value) {
        return m_ok = m_ok && m_message.readU16(offset, value);
    }
    bool i16(std::int32_t offset, std::int16_t& value);
    bool u32(std::int32_t offset, std::uint32_t& value) {
        return m_ok = m_ok && m_message.readU32(offset, value);
    }
    bool i32(std::int32_t offset, std::int32_t& value);
    bool ok() const { return m_ok; }

private:
    const core::LmuMessage& m_message;
    bool m_ok = true;
};

// Whether message starts with type, object and operation.
bool hasHead(const core::LmuMessage& message, std::uint8_t type, std::uint8_t object,
             std::uint8_t operation);

}  // namespace orvento::monitor
