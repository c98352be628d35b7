#pragma once

#include <QObject>
#include <QString>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "link/SessionRecording.h"

class QAction;
class QMenu;
class QWidget;

namespace orvento::core {
class MessageLoop;
class Prompt;
class StringTable;
}  // namespace orvento::core

namespace orvento::link {
class CCommHandler;
}

namespace orvento::gui {

// File > Record Session: a checkable menu item. Checking it asks for a file (a name with the date
// and time offered) and records every message between the program and the unit into it, in the
// format of orvento-cli --record, so that lmu-sim --replay answers as the recorded unit did.
// Unchecking it, or the command's end with the program, stops the recording; every line is on disk
// as soon as it is written, so nothing is lost when the program ends badly either.
//
// The main window owns the command and destroys it after the handler is gone (the handler access
// then gives null), so the command never outlives what it taps.
class RecordSessionCommand final : public QObject {
public:
    // The file to record into, given the name offered; empty: the user cancelled.
    using FileChooser = std::function<std::optional<std::string>(const std::string& offered)>;
    // The message handler, or null once it is gone.
    using HandlerAccess = std::function<link::CCommHandler*()>;

    RecordSessionCommand(QWidget* window, core::MessageLoop& loop, const core::StringTable& strings,
                         core::Prompt& prompt, HandlerAccess handler);
    ~RecordSessionCommand() override;

    QAction* action() const { return m_action; }
    // Puts the item into the File menu, before its last separator (the one above Exit).
    void addToMenu(QMenu& fileMenu);
    // Replaces the file dialog (tests).
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    bool recording() const { return m_recorder.isOpen(); }
    const std::string& path() const { return m_path; }

    // The name offered: orvento-session-YYYYMMDD-HHMMSS.txt for the local time given.
    static std::string defaultFileName(const std::tm& localTime);

private:
    void toggled(bool on);
    bool start();
    void stop();
    void record(link::Direction direction, std::span<const std::uint8_t> bytes);
    std::optional<std::string> askForFile(const std::string& offered) const;

    QWidget* m_window;
    core::MessageLoop& m_loop;
    const core::StringTable& m_strings;
    core::Prompt& m_prompt;
    HandlerAccess m_handler;
    FileChooser m_chooser;
    QAction* m_action = nullptr;
    link::SessionRecorder m_recorder;
    std::string m_path;
    bool m_updating = false;  // the check mark is being set by the command itself
};

}  // namespace orvento::gui
