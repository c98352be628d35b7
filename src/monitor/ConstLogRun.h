#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/MessageWindow.h"
#include "core/Prompt.h"
#include "core/StringTable.h"
#include "monitor/ConstLogData.h"

namespace orvento::monitor {

// One reading of the constellation log, as its dialog runs it, without widgets: the progress
// timer, the log record's three requests, and what happens when they end — a message when there
// is nothing to log or the read failed, otherwise the file chosen by the user written and opened.
// The dialog (or the command line) supplies the hooks.
class ConstLogRun final : public core::MessageWindow {
public:
    static constexpr unsigned kProgressTimer = 5000;

    enum class Outcome {
        Running,
        Aborted,
        ReadFailed,  // the unit did not answer, or answered wrongly
        NoHistory,   // the seven days hold no data yet
        Cancelled,   // no file was chosen
        Written,     // the log was written (and the viewer asked to open it)
        NotWritten,  // the file could not be written
    };

    struct Hooks {
        // The bar's new position (0..LogProgress::kRange).
        std::function<void(int position)> progress;
        // The reading ended (the dialog closes) before anything is asked or saved.
        std::function<void()> ended;
        // The file to write; none when the user cancelled.
        std::function<std::optional<std::filesystem::path>()> chooseFile;
        // An error message for the user.
        std::function<void(const std::string& text)> error;
        // Shows the written file; false when no viewer could be started.
        std::function<bool(const std::filesystem::path& file)> open;
    };

    ConstLogRun(const records::RecordContext& context, const core::StringTable& strings,
                Hooks hooks);
    ~ConstLogRun() override;

    // Starts the reading; the outcome is ReadFailed at once when no unit is connected.
    void start();
    // The user's Abort: nothing more is read, asked or written.
    void abort();

    Outcome outcome() const { return m_outcome; }
    const CConstLogData& data() const { return m_data; }
    const LogProgress& progress() const { return m_progress; }
    // The written file and its text, once written.
    const std::filesystem::path& file() const { return m_file; }
    const std::string& text() const { return m_text; }
    // Altitude units of the log.
    void setMetric(bool metric) { m_metric = metric; }

    core::LResult onMessage(core::Message& msg) override;

private:
    void end();
    void readDone(bool ok);
    void say(std::uint32_t textId, const std::string& detail = {});

    const core::StringTable& m_strings;
    Hooks m_hooks;
    CConstLogData m_data;
    LogProgress m_progress;
    Outcome m_outcome = Outcome::Running;
    std::filesystem::path m_file;
    std::string m_text;
    bool m_metric = true;
    bool m_running = false;
};

}  // namespace orvento::monitor
