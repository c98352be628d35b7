/*
 * Drives the Record Session menu item. Toggling the checkable action starts or stops a recording.
 * start() asks for a file named after the local time, opens the recorder and installs a message
 * tap on the handler that feeds record(); stop() removes the tap and closes the file. m_updating
 * is set whenever the command unchecks the action itself, so toggled() ignores that change. The
 * handler is fetched through m_handler at each use, because it may already be gone.
 */
#include "gui/RecordSessionCommand.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QWidget>
#include <chrono>
#include <cstdio>

#include "core/DownloadStrings.h"
#include "core/MessageLoop.h"
#include "core/Prompt.h"
#include "core/SessionStrings.h"
#include "core/StringTable.h"
#include "link/CommHandler.h"

namespace orvento::gui {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

RecordSessionCommand::RecordSessionCommand(QWidget* window, core::MessageLoop& loop,
                                           const core::StringTable& strings, core::Prompt& prompt,
                                           HandlerAccess handler)
    : m_window(window),
      m_loop(loop),
      m_strings(strings),
      m_prompt(prompt),
      m_handler(std::move(handler)) {
    m_action = new QAction(qs(m_strings.text(core::strings::kRecordSessionMenu)), this);
    m_action->setObjectName("recordSession");
    m_action->setCheckable(true);
    // The prompt's first line is the status bar's text, the second the tooltip.
    const std::string tip = m_strings.text(core::strings::kRecordSessionPrompt);
    // When the prompt has no newline, find gives npos and the whole prompt becomes the status tip.
    m_action->setStatusTip(qs(tip.substr(0, tip.find('\n'))));
    connect(m_action, &QAction::toggled, this, &RecordSessionCommand::toggled);
}

RecordSessionCommand::~RecordSessionCommand() {
    stop();
}

void RecordSessionCommand::addToMenu(QMenu& fileMenu) {
    const QList<QAction*> actions = fileMenu.actions();
    QAction* before = nullptr;
    // The last separator found wins; with none, before stays null and insertAction appends the
    // item at the end.
    for (QAction* a : actions)
        if (a->isSeparator()) before = a;
    fileMenu.insertAction(before, m_action);
}

std::string RecordSessionCommand::defaultFileName(const std::tm& t) {
    char name[64];
    std::snprintf(name, sizeof name, "orvento-session-%04d%02d%02d-%02d%02d%02d.txt",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

void RecordSessionCommand::toggled(bool on) {
    // Ignores the toggles the command causes itself while resetting the check mark.
    if (m_updating) return;
    if (on) {
        // A cancelled file choice or a failed open unchecks the item again without toggled()
        // reaching stop().
        if (!start()) {
            m_updating = true;
            m_action->setChecked(false);
            m_updating = false;
        }
    } else {
        stop();
    }
}

std::optional<std::string> RecordSessionCommand::askForFile(const std::string& offered) const {
    // A chooser set for tests replaces the file dialog entirely.
    if (m_chooser) return m_chooser(offered);
    const QString file = QFileDialog::getSaveFileName(
        m_window, qs(m_strings.text(core::strings::kRecordSessionTitle)),
        QDir::home().filePath(qs(offered)),
        qs(m_strings.text(core::strings::kRecordSessionFilter)));
    // An empty name from the dialog means the user cancelled.
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
}

bool RecordSessionCommand::start() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    const std::optional<std::string> file = askForFile(defaultFileName(local));
    if (!file) return false;
    link::CCommHandler* handler = m_handler();
    std::string error;
    // A missing handler gets the same open-failed warning as a file that would not open; the
    // recorder is given the message loop's clock as a callable.
    if (handler == nullptr || !m_recorder.open(
                                  *file, [this] { return m_loop.now(); },
                                  m_strings.text(core::strings::kRecordSessionComment), error)) {
        m_prompt.ask(core::fillText(m_strings.text(core::strings::kRecordSessionOpenFailed), error),
                     core::PromptButtons::Ok, core::PromptIcon::Warning);
        return false;
    }
    // The path is stored only once the file is open, so path() names the last recording that
    // actually started.
    m_path = *file;
    // The tap captures this; stop() clears it before closing the recorder, and the destructor
    // calls stop().
    handler->setMessageTap([this](link::Direction direction, std::span<const std::uint8_t> bytes) {
        record(direction, bytes);
    });
    return true;
}

void RecordSessionCommand::record(link::Direction direction, std::span<const std::uint8_t> bytes) {
    // Messages that arrive after a failed write closed the recorder are dropped until the queued
    // stop runs.
    if (!m_recorder.isOpen()) return;
    m_recorder.add(direction, bytes);
    if (m_recorder.isOpen()) return;
    // The write failed and the recorder closed. The tap is left and the user told once the
    // handler's call is over: the message box waits for the user, the handler must not.
    QMetaObject::invokeMethod(
        this,
        [this, error = m_recorder.lastError()] {
            stop();
            // Unchecking under m_updating keeps toggled() from running stop() a second time.
            m_updating = true;
            m_action->setChecked(false);
            m_updating = false;
            m_prompt.ask(
                core::fillText(m_strings.text(core::strings::kRecordSessionWriteFailed), error),
                core::PromptButtons::Ok, core::PromptIcon::Warning);
        },
        Qt::QueuedConnection);
}

void RecordSessionCommand::stop() {
    // With the handler gone there is no tap to clear, but the recorder is still closed.
    if (link::CCommHandler* handler = m_handler()) handler->setMessageTap({});
    m_recorder.close();
}

}  // namespace orvento::gui
