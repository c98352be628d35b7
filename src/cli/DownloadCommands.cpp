/*
 * Runs the download and activate commands over a session. runDownload checks the packet size and
 * the image path before any session opens, then drives a software-download record. A
 * ProgressPrinter turns the record's notifications into erase and progress output on stderr, and
 * its rate figures feed the final verdict. activateIn serves both commands: it enters
 * commissioning mode when needed, reads the image names through an activation record, activates
 * the inactive image, waits for the unit to restart and reads the names again. Each record is
 * subscribed to its window and registered before work starts, because its results arrive only as
 * messages handled inside session.runUntil.
 */
#include "cli/DownloadCommands.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "cli/Interrupt.h"
#include "core/DownloadStrings.h"
#include "core/StringTable.h"
#include "core/WindowMessages.h"
#include "records/DownloadRate.h"
#include "records/SoftwareActivation.h"
#include "records/SoftwareDownload.h"

namespace orvento::cli {

namespace {

using namespace std::chrono_literals;
using records::CSoftwareActivation;
using records::CSoftwareDownload;
using records::DownloadRate;

// The unit's texts are written for a message box; on the command line they are one line.
std::string oneLine(std::string text) {
    // Each newline becomes a space, and a space that follows another is dropped, so "a\n\nb"
    // becomes "a b"; a single leading or trailing space is kept.
    std::string out;
    for (char c : text) {
        if (c == '\n') c = ' ';
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    }
    return out;
}

std::string crcText(std::uint16_t crc) {
    return "0x" + core::hex4(crc);
}

// Shows the download's notifications on stderr as they come.
class ProgressPrinter final : public core::MessageWindow {
public:
    // Holds the record and stream by reference, so both must outlive the printer, as they do
    // within runDownload's session lambda; terminal picks a redrawn bar over one line per step.
    ProgressPrinter(core::MessageLoop& loop, const CSoftwareDownload& record, std::ostream& err,
                    bool terminal)
        : MessageWindow(loop), m_record(record), m_err(err), m_terminal(terminal) {}

    // runDownload reads these after the loop: done is set only by the DONE notice, ok is that
    // notice's wParam, and rate keeps the transfer's timing for the verdict.
    bool done = false;
    bool ok = false;
    DownloadRate rate;

    core::LResult onMessage(core::Message& msg) override {
        switch (msg.id) {
            case core::WM_SW_DOWNLOAD_ERASING:
                erasing(static_cast<int>(msg.wParam));
                break;
            case core::WM_SW_DOWNLOAD_ERASED:
                endLine();
                m_err << "orvento-cli: erased\n";
                break;
            case core::WM_SW_DOWNLOAD_PROGRESS:
                progress(static_cast<int>(msg.wParam));
                break;
            case core::WM_SW_DOWNLOAD_DONE:
                // The last update takes the final byte count, so seconds() and bytesPerSecond()
                // cover the whole transfer.
                rate.update(loop().now(), m_record.bytesSent());
                // Redraws the bar at 100 % with final set, which leaves out the time-left figure;
                // this happens only when a bar is on screen.
                if (m_terminal && m_barShown) progress(100, true);
                endLine();
                done = true;
                ok = msg.wParam != 0;
                break;
            default:
                break;
        }
        return 0;
    }

    // Closes a carriage-return line so the next output starts on a new line; it does nothing when
    // no bar is shown.
    void endLine() {
        if (m_barShown) m_err << '\n';
        m_barShown = false;
    }

private:
    // On a terminal the erase percentage overwrites one line through \r and is flushed at once;
    // otherwise every notice gets its own line.
    void erasing(int percent) {
        if (m_terminal) {
            m_err << "\rorvento-cli: erasing flash " << percent << " %" << std::flush;
            m_barShown = true;
        } else {
            m_err << "orvento-cli: erasing flash " << percent << " %\n";
        }
    }

    void progress(int percent, bool final = false) {
        const std::uint32_t sent = m_record.bytesSent();
        // The first progress notice starts the rate clock and ends the erase bar's line.
        if (!rate.started()) {
            endLine();
            // The clock is backdated by one packet, so the packet that produced this notice is
            // counted. With a 228-byte packet and 10228 bytes sent after a resume, from is 10000,
            // so the resumed bytes do not inflate the rate. min keeps from at zero when fewer
            // bytes than a packet were sent.
            const std::uint32_t first =
                std::min<std::uint32_t>(sent, static_cast<std::uint32_t>(m_record.packetSize()));
            const std::uint32_t from = sent - first;  // before this segment
            rate.start(loop().now(), from);
            // The resume point is reported once, at the first progress notice.
            if (const auto resumed = m_record.resumedFrom())
                m_err << "orvento-cli: "
                      << core::fillText(core::StringTable().text(core::strings::kDownloadResumed),
                                        std::to_string(*resumed))
                      << '\n';
        }
        rate.update(loop().now(), sent);
        std::string figures;
        // The rate figure appears only once DownloadRate can give one; the time left is left out
        // on the final redraw.
        if (const auto bps = rate.bytesPerSecond()) {
            figures = "  " + DownloadRate::rateText(*bps);
            if (const auto left = rate.secondsLeft(m_record.fileSize()); left && !final)
                figures += "  " + DownloadRate::durationText(*left) + " left";
        }
        if (m_terminal) {
            constexpr int kWidth = 30;
            // For example, 45 % fills 45*30/100 = 13 '#' and 17 '-'; the trailing spaces cover
            // what is left of a longer earlier line.
            const int filled = percent * kWidth / 100;
            m_err << "\rorvento-cli: [" << std::string(static_cast<std::size_t>(filled), '#')
                  << std::string(static_cast<std::size_t>(kWidth - filled), '-') << "] " << percent
                  << " %" << figures << "    " << std::flush;
            m_barShown = true;
        } else if (percent / 10 > m_lastTenth) {
            m_lastTenth = percent / 10;
            m_err << "orvento-cli: downloaded " << percent << " % (" << sent << " of "
                  << m_record.fileSize() << " bytes" << figures << ")\n";
        }
    }

    const CSoftwareDownload& m_record;
    std::ostream& m_err;
    bool m_terminal = false;
    bool m_barShown = false;
    int m_lastTenth = 0;
};

// Collects the activation record's notifications.
struct ActivationWatch final : core::MessageWindow {
    using MessageWindow::MessageWindow;
    // The Read and activated flags record that the notice arrived, and the Ok flags hold its
    // wParam outcome; the wait loops test the former, and callers test both.
    bool namesRead = false, namesOk = false, activated = false, activationOk = false;
    core::LResult onMessage(core::Message& msg) override {
        if (msg.id == CSoftwareActivation::kNamesRead) {
            namesRead = true;
            namesOk = msg.wParam != 0;
        } else if (msg.id == CSoftwareActivation::kActivated) {
            activated = true;
            activationOk = msg.wParam != 0;
        }
        return 0;
    }
};

// Clears namesRead first, so a notice from an earlier read cannot end this wait. A false ReadAll
// returns at once; otherwise it waits up to 30 s and succeeds only if the notice came back
// successful.
bool readNames(Session& session, CSoftwareActivation& record, ActivationWatch& watch) {
    watch.namesRead = false;
    if (!record.ReadAll()) return false;
    session.runUntil([&] { return watch.namesRead; }, 30s);
    return watch.namesRead && watch.namesOk;
}

// Activates the inactive image in the session; prints the outcome. An exit code.
int activateIn(Session& session, const CommandIo& io, nlohmann::ordered_json& result) {
    // Commissioning mode is entered only when the session neither found the unit in it nor entered
    // it already; a failed entry's exit code is returned as it is.
    if (!session.foundInCommissioning() && !session.enteredCommissioning()) {
        if (const int entered = session.enterCommissioning(); entered != kExitOk) return entered;
    }
    const core::StringTable strings;
    ActivationWatch watch(session.loop());
    CSoftwareActivation record(session.recordContext(), strings);
    record.Subscribe(watch.id());
    record.Register();
    if (!readNames(session, record, watch)) {
        // After Ctrl-C it returns kExitFailed without reporting the read as a failure.
        if (session.interrupted()) return kExitFailed;
        return session.fail("activate: " + oneLine(strings.text(core::strings::kReadFailed)));
    }
    const std::string target = record.inactiveImage();
    // An empty inactive name means there is nothing to activate.
    if (target.empty())
        return session.fail("activate: " + oneLine(strings.text(core::strings::kNoInactiveImage)));
    // Captured before activation, because the reread afterwards swaps the names.
    const std::string previous = record.activeImage();
    // Drains queued link events, so that a UnitRestarted left over from earlier is not taken for
    // the restart the activation causes.
    session.takeEvents();
    if (!record.Activate(target)) return session.fail("activate: " + oneLine(record.errorText()));
    session.runUntil([&] { return watch.activated; }, 30s);
    if (!watch.activated || !watch.activationOk) {
        if (session.interrupted()) return kExitFailed;
        return session.fail("activate: " + oneLine(record.errorText()));
    }
    if (!io.json)
        io.err << "orvento-cli: " << oneLine(strings.text(core::strings::kActivationRestarting))
               << '\n';
    // The unit restarts on the new image; its names are read once it answers again.
    bool restarted = false;
    // Waits up to 30 s for UnitRestarted and goes on even if it never comes; restarted then stays
    // false, and the text says the unit "restarts on it".
    session.runUntil(
        [&] {
            for (const auto e : session.takeEvents())
                if (e == link::LinkEvent::UnitRestarted) restarted = true;
            return restarted;
        },
        30s);
    if (session.interrupted()) return kExitFailed;
    // If the names cannot be read after the restart, the result assumes the swap: target is active
    // and previous is inactive.
    const bool reread = readNames(session, record, watch);
    result["activated"] = target;
    result["previous"] = previous;
    result["active"] = reread ? record.activeImage() : target;
    result["inactive"] = reread ? record.inactiveImage() : previous;
    result["restarted"] = restarted;
    if (!io.json)
        io.out << "activated " << target << " (was " << previous << "); the unit "
               << (restarted ? "restarted on it" : "restarts on it") << '\n';
    return kExitOk;
}

}  // namespace

// Checks the range before the parity, so a size that is both out of range and odd reports only the
// range. An empty string means the size is usable.
std::string packetSizeProblem(int size) {
    const core::StringTable strings;
    if (size < CSoftwareDownload::kMinPacketSize || size > CSoftwareDownload::kMaxPacketSize)
        return strings.text(core::strings::kPacketSizeRange);
    if (size % 2 != 0) return strings.text(core::strings::kPacketSizeOdd);
    return {};
}

int runDownload(const LinkOptions& options, const DownloadOptions& download, const CommandIo& io) {
    // An explicit --packet-size takes precedence over the settings' value; the error says when the
    // settings supplied a bad value.
    const int packetSize = download.packetSize.value_or(download.settingsPacketSize);
    if (const std::string problem = packetSizeProblem(packetSize); !problem.empty()) {
        io.err << "orvento-cli: download: --packet-size " << packetSize << ": " << problem
               << (download.packetSize ? "" : " (from the settings' SwDl Packet Size)") << '\n';
        return kExitUsage;
    }
    std::error_code error;
    // The error_code overload does not throw: a missing path or a directory becomes a usage error
    // before any link is opened.
    if (!std::filesystem::is_regular_file(download.image, error)) {
        io.err << "orvento-cli: download: '" << download.image
               << "' is not a file; give the path of an LMU software image file\n";
        return kExitUsage;
    }
    return withSession(options, io, [&](Session& session) {
        const core::StringTable strings;
        CSoftwareDownload record(session.recordContext(), strings);
        record.SetPacketSize(packetSize);
        // The redrawn bar is used only without JSON and when stderr is a terminal.
        const bool terminal = !io.json && ::isatty(STDERR_FILENO) == 1;
        ProgressPrinter printer(session.loop(), record, io.err, terminal);
        record.Subscribe(printer.id());
        record.Register();
        // Snapshot of the link failures, so the link's failure text is added only if this download
        // caused new ones.
        const std::size_t linkFailuresBefore = session.linkFailures();
        if (!record.StartDownload(download.image))
            return session.fail("download: " + oneLine(record.GetErrorText()));
        // Generous: a slow line moves some 1000 bytes a second, and the erase takes its time.
        const auto limit = 120s + std::chrono::seconds(record.fileSize() / 500);
        session.runUntil([&] { return printer.done; }, limit);
        // Without a DONE notice the record is aborted and any open bar line is ended. Ctrl-C gives
        // the resume hint, and anything else is reported as a timeout.
        if (!printer.done) {
            const bool stopped = session.interrupted();
            record.Abort();
            printer.endLine();
            if (stopped) {
                io.err << "orvento-cli: download stopped at byte " << record.bytesSent()
                       << "; run the same download again to go on from there\n";
                return static_cast<int>(kExitFailed);
            }
            return session.fail("download: no end after " + std::to_string(limit.count()) +
                                " s; try again");
        }
        if (!printer.ok) {
            // A request lost in the link: the link's own reason says what to do about it.
            std::string reason = "download failed: " + oneLine(record.GetErrorText());
            if (session.linkFailures() > linkFailuresBefore) reason += "\n" + session.failureText();
            return session.fail(reason);
        }

        const std::string name = std::filesystem::path(download.image).filename().string();
        const double seconds = printer.rate.seconds();
        // Seconds are rounded to milliseconds; resumedFrom stays null unless the record resumed.
        nlohmann::ordered_json result{{"ok", true},
                                      {"image", name},
                                      {"bytes", record.fileSize()},
                                      {"seconds", std::round(seconds * 1000.0) / 1000.0},
                                      {"resumedFrom", nullptr},
                                      {"crc", crcText(record.imageCrc())},
                                      {"verdict", "downloaded"}};
        if (const auto from = record.resumedFrom()) result["resumedFrom"] = *from;
        if (!io.json) {
            io.out << "downloaded " << name << ": " << record.fileSize() << " bytes, CRC "
                   << crcText(record.imageCrc());
            if (const auto from = record.resumedFrom()) io.out << ", resumed from byte " << *from;
            if (const auto bps = printer.rate.bytesPerSecond())
                io.out << ", " << DownloadRate::durationText(seconds) << " at "
                       << DownloadRate::rateText(*bps);
            io.out << '\n';
        }
        // Activation runs only after a successful download, and its failure code becomes the
        // command's code.
        int code = kExitOk;
        if (download.activate) {
            code = activateIn(session, io, result);
            if (code == kExitOk) result["verdict"] = "downloaded and activated";
        }
        // JSON is printed once at the end, so the activation's fields land in the same object, and
        // only on success.
        if (io.json && code == kExitOk) io.out << result << '\n';
        return code;
    });
}

// Activation alone, in its own session; the JSON result starts with only ok and gets its fields
// from activateIn.
int runActivate(const LinkOptions& options, const CommandIo& io) {
    return withSession(options, io, [&](Session& session) {
        nlohmann::ordered_json result{{"ok", true}};
        const int code = activateIn(session, io, result);
        if (io.json && code == kExitOk) io.out << result << '\n';
        return code;
    });
}

}  // namespace orvento::cli
