/*
 * Runs one constellation log reading for a dialog. start() arms the progress timer and sets the
 * record going. onMessage advances the bar on each timer tick and hands the record's kReadDone to
 * readDone, which ends the run and then reports an error, asks for a file, writes it and opens it.
 * m_running gates both messages, so nothing is done after end() or abort().
 */
#include "monitor/ConstLogRun.h"

#include "core/WindowMessages.h"
#include "monitor/MonitorStrings.h"

namespace orvento::monitor {

ConstLogRun::ConstLogRun(const records::RecordContext& context, const core::StringTable& strings,
                         Hooks hooks)
    : MessageWindow(*context.loop), m_strings(strings), m_hooks(std::move(hooks)), m_data(context) {
    // Subscribed for the object's whole life; Register and Unregister bracket each run.
    m_data.Subscribe(id());
}

ConstLogRun::~ConstLogRun() {
    m_data.Unregister();
}

void ConstLogRun::start() {
    m_outcome = Outcome::Running;
    m_progress = LogProgress{};
    if (m_hooks.progress) m_hooks.progress(0);
    // Set before m_data.start(), so the readDone of a failed start can still end the run and call
    // the ended hook.
    m_running = true;
    setTimer(kProgressTimer, LogProgress::kTick);
    m_data.Register();
    if (!m_data.start()) readDone(false);
}

void ConstLogRun::abort() {
    if (!m_running) return;
    end();
    // Set after end(), so the ended hook still sees Running.
    m_outcome = Outcome::Aborted;
}

void ConstLogRun::end() {
    m_running = false;
    killTimer(kProgressTimer);
    m_data.Unregister();
    if (m_hooks.ended) m_hooks.ended();
}

void ConstLogRun::say(std::uint32_t textId, const std::string& detail) {
    if (!m_hooks.error) return;
    std::string message = monitor::text(m_strings, textId);
    if (!detail.empty()) message += "\n\n" + detail;
    m_hooks.error(message);
}

void ConstLogRun::readDone(bool ok) {
    // end() comes first: the timer stops and the ended hook runs before any message, file choice
    // or write.
    end();
    if (!ok) {
        m_outcome = Outcome::ReadFailed;
        say(strings::kLogReadFailed);
        return;
    }
    if (!m_data.history().hasData()) {
        m_outcome = Outcome::NoHistory;
        say(strings::kNoHistory);
        return;
    }
    const std::optional<std::filesystem::path> file =
        m_hooks.chooseFile ? m_hooks.chooseFile() : std::nullopt;
    if (!file) {
        m_outcome = Outcome::Cancelled;
        return;
    }
    m_text = monitor::logText(m_data.header(m_metric), m_data.history(), m_strings);
    std::string error;
    const bool written = writeLogFile(*file, m_text, error);
    m_outcome = written ? Outcome::Written : Outcome::NotWritten;
    if (written) m_file = *file;
    // A log without the unit's position is of little use: the user hears of it, and the file is
    // shown all the same.
    if (!written)
        say(strings::kLogNotCreated, file->string() + ": " + error);
    else if (m_data.positionMissing())
        say(strings::kLogNotCreated);
    if (written && m_hooks.open && !m_hooks.open(*file))
        say(strings::kLogNotOpened, file->string());
}

core::LResult ConstLogRun::onMessage(core::Message& msg) {
    if (msg.id == core::WM_TIMER && msg.wParam == kProgressTimer) {
        if (!m_running) return 0;
        const int before = m_progress.position();
        m_progress.tick();
        if (m_hooks.progress && m_progress.position() != before)
            m_hooks.progress(m_progress.position());
        return 0;
    }
    // Only a kReadDone whose lParam is this run's record id counts, and the m_running check drops
    // one arriving after abort.
    if (msg.id == CConstLogData::kReadDone && m_running &&
        static_cast<core::WindowId>(msg.lParam) == m_data.id())
        readDone(msg.wParam != 0);
    return 0;
}

}  // namespace orvento::monitor
