/*
 * Runs the status and constellation-log commands on a Session that holds the unit in commissioning
 * mode. runStatus builds a View that pairs a monitor model with its printer and with the type and
 * object bytes of its request. It adds a RefusalNote as a receiver so a refused request ends the
 * wait, then polls: refresh, deliver messages until the model reports a change or a refusal
 * arrives, then print plain text or one JSON document. runConstellationLog drives a ConstLogRun
 * through hooks that give it the file name and collect its errors, waits up to kLogLimit, and maps
 * its outcome to an exit code.
 */
#include "cli/StatusCommands.h"

#include <nlohmann/json.hpp>

#include <iomanip>
#include <ostream>
#include <sstream>

#include "core/WindowMessages.h"
#include "link/UnitProtocol.h"
#include "monitor/ConstLogRun.h"
#include "monitor/ConstellationStatisticsModel.h"
#include "monitor/GpsPosition.h"
#include "monitor/GpsStatusModel.h"
#include "monitor/InstallStatusModel.h"
#include "monitor/MonitorStrings.h"

namespace orvento::cli {

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// The unit answers within the link's reply time; this covers a few retries.
constexpr auto kAnswerLimit = 10s;
// The whole constellation log run gets this long; a run that has not ended by then is aborted.
constexpr auto kLogLimit = 60s;

// Notes a refusal (operation F0) of one of the view's requests.
class RefusalNote final : public core::MessageWindow {
public:
    // type and object are the first two bytes of the view's own request, so only a refusal of that
    // request is noted.
    RefusalNote(core::MessageLoop& loop, std::uint8_t type, std::uint8_t object)
        : MessageWindow(loop), m_type(type), m_object(object) {}
    // Set once and never reset; runStatus checks it after every wait, so a single refusal ends the
    // command.
    bool refused = false;
    core::LResult onMessage(core::Message& msg) override {
        if (msg.id != core::WM_LMU_RECEIVED || msg.wParam == 0) return 0;
        const auto* m = msg.payload.get<core::LmuMessage>();
        // A record matches only when it has at least three bytes and bytes 0, 1 and 2 are the
        // view's type, its object and link::kRejectedOperation; a missing payload or a shorter
        // record is ignored.
        if (m != nullptr && m->length() >= 3 && m->data()[0] == m_type &&
            m->data()[1] == m_object && m->data()[2] == link::kRejectedOperation)
            refused = true;
        return 0;
    }

private:
    std::uint8_t m_type;
    std::uint8_t m_object;
};

// Removes the padding some texts carry for their pane.
std::string trimmed(const std::string& text) {
    // Only spaces are stripped, not tabs. Empty or all-space text gives an empty string; "  12 m "
    // gives "12 m".
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Columns a text takes: the degree sign is two bytes but one column.
std::size_t columnsOf(const std::string& text) {
    std::size_t columns = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    return columns;
}

std::string padRight(const std::string& text, std::size_t width) {
    const std::size_t columns = columnsOf(text);
    // Text as wide as width or wider comes back unchanged, never cut: "ab" at width 5 gives "ab
    // ".
    return columns >= width ? text : text + std::string(width - columns, ' ');
}

std::string padLeft(const std::string& text, std::size_t width) {
    const std::size_t columns = columnsOf(text);
    // Same rule as padRight with the spaces in front: "7" at width 3 gives "  7".
    return columns >= width ? text : std::string(width - columns, ' ') + text;
}

void printGps(const monitor::GpsStatusModel& m, const CommandIo& io) {
    if (io.json) {
        Json channels = Json::array();
        // One entry per channel index, numbered from 1. "weak" can only be true when a satellite
        // id is set, so an empty channel (id 0) is never weak.
        for (int i = 0; i < monitor::GpsStatusModel::kChannels; ++i)
            channels.push_back(
                {{"channel", i + 1},
                 {"id", m.idCell(i).text},
                 {"cn0", m.cn0Cell(i).text},
                 {"elevation", m.elevationCell(i).text},
                 {"azimuth", m.azimuthCell(i).text},
                 {"weak",
                  m.channels()[static_cast<std::size_t>(i)].satelliteId != 0 && m.weak(i)}});
        // For JSON the altitude text loses its pane padding and the numeric position values go
        // alongside the texts; the plain-text form prints altitudeText as it is.
        io.out << Json{{"ok", true},
                       {"view", "gps"},
                       {"latitude", m.latitudeText()},
                       {"longitude", m.longitudeText()},
                       {"altitude", trimmed(m.altitudeText())},
                       {"utcTime", m.timeText()},
                       {"latitudeDegrees", m.currentLatitude()},
                       {"longitudeDegrees", m.currentLongitude()},
                       {"altitudeMetres", m.currentAltitude()},
                       {"channels", channels}}
               << std::endl;
        return;
    }
    io.out << "Position: " << m.latitudeText() << "  " << m.longitudeText() << "  "
           << m.altitudeText() << "\nUTC+0 Time: " << m.timeText() << "\n\n";
    io.out << "     ID     C/No  Elevation   Azimuth\n";
    for (int i = 0; i < monitor::GpsStatusModel::kChannels; ++i) {
        const bool tracked = m.channels()[static_cast<std::size_t>(i)].satelliteId != 0;
        // The widths 2, 5, 9, 11 and 10 right-align each cell under the header above. Because they
        // count columns, the degree sign in elevation and azimuth does not shift a row.
        io.out << padLeft(m.rowText(i), 2) << padLeft(m.idCell(i).text, 5)
               << padLeft(m.cn0Cell(i).text, 9) << padLeft(m.elevationCell(i).text, 11)
               << padLeft(m.azimuthCell(i).text, 10) << (tracked && m.weak(i) ? "  weak" : "")
               << '\n';
    }
    io.out << std::endl;
}

void printInstall(const monitor::InstallStatusModel& m, const CommandIo& io) {
    if (io.json) {
        Json rows = Json::array();
        for (int row = 0; row < monitor::InstallStatusModel::kRows; ++row)
            rows.push_back({{"check", m.label(row)}, {"status", m.stateCell(row).text}});
        io.out << Json{{"ok", true}, {"view", "install"}, {"checks", rows}} << std::endl;
        return;
    }
    // Each check's label is padded to 26 columns, then its status text follows.
    for (int row = 0; row < monitor::InstallStatusModel::kRows; ++row)
        io.out << padRight(m.label(row), 26) << m.stateCell(row).text << '\n';
    io.out << std::endl;
}

void printConstellation(const monitor::ConstellationStatisticsModel& m, const CommandIo& io) {
    if (io.json) {
        Json rows = Json::array();
        // The row index is the number of visible satellites, which the JSON gives as "satellites".
        for (int row = 0; row < monitor::ConstellationStatisticsModel::kRows; ++row)
            rows.push_back({{"satellites", row}, {"duration", m.durationCell(row).text}});
        io.out << Json{{"ok", true},
                       {"view", "constellation"},
                       {"totalTime", m.totalText()},
                       {"status", trimmed(m.qualityCell().text)},
                       {"durations", rows}}
               << std::endl;
        return;
    }
    io.out << "No. of visible satellites  Duration (sec)\n";
    for (int row = 0; row < monitor::ConstellationStatisticsModel::kRows; ++row)
        io.out << padRight(m.rowText(row), 27) << m.durationCell(row).text << '\n';
    io.out << "Total Time: " << m.totalText() << "\nStatus: " << trimmed(m.qualityCell().text)
           << "\n"
           << std::endl;
}

// Bundles a model with its printer, the two request bytes RefusalNote matches, and the name used
// in failure messages.
struct View {
    std::unique_ptr<monitor::MonitorModel> model;
    // Calls the model through a raw pointer, so it stays valid only while model owns that object.
    std::function<void(const CommandIo&)> print;
    std::uint8_t type = 0;
    std::uint8_t object = 0;
    const char* name = "";
};

// Any name other than "gps" or "install" gives the constellation view, so callers check
// isStatusView first.
View makeView(const std::string& name, const monitor::MonitorContext& context,
              const core::StringTable& strings) {
    View v;
    if (name == "gps") {
        auto m = std::make_unique<monitor::GpsStatusModel>(context);
        // Only the GPS view picks metric or imperial units from the locale.
        m->setMetric(monitor::metricByLocale());
        auto* raw = m.get();
        v.print = [raw](const CommandIo& io) { printGps(*raw, io); };
        v.model = std::move(m);
        v.type = link::kMonitoringMessage;
        v.object = link::kGpsObject;
        v.name = "GPS status";
    } else if (name == "install") {
        auto m = std::make_unique<monitor::InstallStatusModel>(context, strings);
        auto* raw = m.get();
        v.print = [raw](const CommandIo& io) { printInstall(*raw, io); };
        v.model = std::move(m);
        v.type = link::kParameterMessage;
        v.object = link::kInstallationObject;
        v.name = "installation status";
    } else {
        auto m = std::make_unique<monitor::ConstellationStatisticsModel>(context, strings);
        auto* raw = m.get();
        v.print = [raw](const CommandIo& io) { printConstellation(*raw, io); };
        v.model = std::move(m);
        v.type = link::kMonitoringMessage;
        v.object = link::kConstellationStatisticsObject;
        v.name = "constellation statistics";
    }
    return v;
}

}  // namespace

bool isStatusView(const std::string& view) {
    return view == "gps" || view == "install" || view == "constellation";
}

// An unknown view gives kExitUsage before any connection is made.
int runStatus(const LinkOptions& options, const std::string& view, int watchSeconds,
              const CommandIo& io) {
    if (!isStatusView(view)) {
        io.err << "orvento-cli: status: '" << view
               << "' is not a status view (gps, install or constellation)\n";
        return kExitUsage;
    }
    LinkOptions effective = options;
    effective.commissioning = true;  // the unit reports its status in commissioning mode only
    return withSession(effective, io, [&](Session& session) {
        const core::StringTable strings;
        const records::RecordContext records = session.recordContext();
        // The session holds the unit in commissioning mode while it is open.
        const monitor::MonitorContext context{session.loop(), records.handler, [] { return true; }};
        View v = makeView(view, context, strings);
        RefusalNote refusal(session.loop(), v.type, v.object);
        // The note receives every record the handler distributes, so it sees the unit's answer to
        // the view's request.
        session.addReceiver(refusal.id());
        bool changed = false;
        v.model->setChangeCallback([&] { changed = true; });
        v.model->start();  // hidden: the command asks for each poll itself
        for (;;) {
            changed = false;
            // The failure count is taken before each request; a higher count after the wait means
            // this poll's request failed in the link.
            const std::size_t failures = session.linkFailures();
            v.model->refresh();
            // The wait ends on a change, a refusal, kAnswerLimit or a stop signal.
            session.runUntil([&] { return changed || refusal.refused; }, kAnswerLimit);
            // A stop signal breaks out with kExitOk; the session's close turns that into the
            // signal's exit code.
            if (session.interrupted()) break;
            // Link failures are checked before refusals and silence, so the user sees
            // failureText's explanation first.
            if (session.linkFailures() > failures) return session.fail(session.failureText());
            if (refusal.refused)
                return session.fail(std::string("the unit refused the ") + v.name +
                                    " request: its software may not support it. Update the "
                                    "unit's software.");
            // Neither a change nor a refusal arrived within kAnswerLimit.
            if (!changed)
                return session.fail(std::string("the unit did not answer the ") + v.name +
                                    " request. Check the link and try again.");
            v.print(io);
            // A watchSeconds of zero or less prints once.
            if (watchSeconds <= 0) break;
            // The predicate never holds, so this only delivers messages for watchSeconds seconds,
            // ending early on a stop signal.
            session.runUntil([] { return false; }, std::chrono::seconds(watchSeconds));
            if (session.interrupted()) break;
        }
        v.model->stop();
        return static_cast<int>(kExitOk);
    });
}

int runConstellationLog(const LinkOptions& options, const std::string& file, const CommandIo& io) {
    // An empty file name gives kExitUsage before any connection is made.
    if (file.empty()) {
        io.err << "orvento-cli: constellation-log: give the file to write\n";
        return kExitUsage;
    }
    LinkOptions effective = options;
    effective.commissioning = true;
    return withSession(effective, io, [&](Session& session) {
        const core::StringTable strings;
        std::vector<std::string> errors;
        bool ended = false;
        monitor::ConstLogRun::Hooks hooks;
        hooks.ended = [&] { ended = true; };
        // chooseFile always returns the given file, so nothing is asked, and the open hook just
        // reports success.
        hooks.chooseFile = [&]() -> std::optional<std::filesystem::path> { return file; };
        // Errors are collected: when the log is written they are printed as warnings, otherwise
        // the first one becomes the failure message.
        hooks.error = [&](const std::string& text) { errors.push_back(text); };
        hooks.open = [](const std::filesystem::path&) { return true; };
        monitor::ConstLogRun run(session.recordContext(), strings, std::move(hooks));
        run.setMetric(monitor::metricByLocale());
        const std::size_t failures = session.linkFailures();
        run.start();
        session.runUntil([&] { return ended; }, kLogLimit);
        // A run still going after kLogLimit is aborted before its outcome is read.
        if (!ended) run.abort();
        // After a stop signal the outcome is ignored; the session's close supplies the signal's
        // exit code.
        if (session.interrupted()) return static_cast<int>(kExitOk);
        // Turns newlines into spaces so each message stays on one err line.
        auto oneLine = [](std::string text) {
            for (char& c : text)
                if (c == '\n') c = ' ';
            return text;
        };
        using Outcome = monitor::ConstLogRun::Outcome;
        switch (run.outcome()) {
            case Outcome::Written:
                for (const std::string& e : errors)
                    io.err << "orvento-cli: warning: the unit gave no position: " << oneLine(e)
                           << '\n';
                if (io.json)
                    io.out << Json{{"ok", true},
                                   {"file", file},
                                   {"serialNumber", run.data().serialNumber()},
                                   {"positionMissing", run.data().positionMissing()}}
                           << '\n';
                else
                    io.out << "Constellation log written to " << file << '\n';
                return static_cast<int>(kExitOk);
            case Outcome::Aborted:
                return session.fail(
                    "the unit did not answer the constellation log's requests. "
                    "Check the link and try again.");
            // A read failure caused by the link reports failureText; any other read failure falls
            // through to the collected error.
            case Outcome::ReadFailed:
                if (session.linkFailures() > failures) return session.fail(session.failureText());
                [[fallthrough]];
            default:
                // Any other outcome gives the first collected error, or a generic text when none
                // was collected.
                return session.fail(errors.empty() ? std::string("the log was not written")
                                                   : oneLine(errors.front()));
        }
    });
}

}  // namespace orvento::cli
