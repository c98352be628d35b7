/*
 * Runs the GSM status and BER commands on a session forced into commissioning mode. Both build a
 * GSMStatusModel on the session's handler, with a GsmView that answers the model's
 * leave-measurement-mode question from --yes and reports whether the search ran, ended or got its
 * cells measured. search drives the model until one of those happens. runGsmStatus then prints the
 * filled rows as an aligned table or as JSON, once or every watch period. runBer picks the row for
 * the requested channel, opens a BER measurement from it, prints each poll's counts through
 * BerWatch, and stops the measurement on the unit before reporting the range.
 */
#include "cli/GsmCommands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/StringTable.h"
#include "core/WindowMessages.h"
#include "link/UnitProtocol.h"
#include "monitor/BERMeasurementModel.h"
#include "monitor/GSMStatusModel.h"
#include "monitor/ViewLink.h"

namespace orvento::cli {

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using monitor::Column;

// The search finds the cells over several polls 6 s apart before the receiver measures them.
constexpr auto kSearchLimit = 90s;
// How long the unit may take to answer the BER stop.
constexpr auto kStopLimit = 5s;

// The columns the command prints: every text column of the window (the bars are pictures).
constexpr Column kTextColumns[] = {Column::Label,      Column::Bsic,      Column::Bcch,
                                   Column::Rssi,       Column::RssiRange, Column::Drift,
                                   Column::DriftRange, Column::Ber};

std::string heading(Column column) {
    // Looks up the heading by using the column's enum value as an index into kColumnLayout.
    return std::string(monitor::kColumnLayout[static_cast<std::size_t>(column)].heading);
}

// The command's side of the GSM status window: it answers the measurement-mode question as --yes
// says and tells when the search has measured the cells or ended.
class GsmView final : public monitor::GSMStatusModel::View {
public:
    GsmView(monitor::GSMStatusModel& model, bool yes) : m_model(model), m_yes(yes) {}

    // m_sawSearch latches once the progress runs, so ended() cannot report true before the search
    // has started.
    void changed() override {
        if (m_model.progressRunning()) m_sawSearch = true;
    }
    void askLeaveMeasurementMode() override {
        // The answer is given at once; a refusal latches m_declined, which ends the search and
        // watch loops.
        if (!m_yes) m_declined = true;
        m_model.answerLeaveMeasurementMode(m_yes);
    }

    bool declined() const { return m_declined; }
    // The search ran and has finished.
    bool ended() const { return m_sawSearch && !m_model.progressRunning(); }
    // The receiver measures the cells found and a measurement report has given their drifts.
    bool measured() const {
        // Requires the model to be measuring and at least one non-empty row whose drift is not
        // kNoValue.
        if (!m_model.measuring()) return false;
        return std::any_of(
            m_model.rows().begin(), m_model.rows().end(),
            [](const monitor::GSMRow& r) { return !r.empty() && r.drift != monitor::kNoValue; });
    }

private:
    monitor::GSMStatusModel& m_model;
    bool m_yes = false;
    bool m_sawSearch = false;
    bool m_declined = false;
};

std::vector<int> filledRows(const monitor::GSMStatusModel& model) {
    // Indices of the non-empty rows among the kGsmRows rows, in row order.
    std::vector<int> rows;
    for (int i = 0; i < monitor::kGsmRows; ++i)
        if (!model.row(i).empty()) rows.push_back(i);
    return rows;
}

Json numberOrNull(double value) {
    // kNoValue marks a missing figure and becomes JSON null.
    return value == monitor::kNoValue ? Json(nullptr) : Json(value);
}

Json rowJson(const monitor::GSMStatusModel& model, int index) {
    const monitor::GSMRow& r = model.row(index);
    Json texts = Json::object();
    // texts holds every text column except Label, keyed by its heading; the label goes under "row"
    // instead.
    for (const Column c : kTextColumns)
        if (c != Column::Label) texts[heading(c)] = model.cellText(index, c);
    Json row{{"row", monitor::rowLabel(index)},
             {"bsic", r.bsicKnown() ? Json(r.bsic) : Json(nullptr)},
             {"bcch", r.bcch},
             {"rssi", r.rssi}};
    // The RSSI extremes use their own marker, kNoRssiExtreme, rather than kNoValue.
    row["rssiMin"] = r.rssiMin == monitor::kNoRssiExtreme ? Json(nullptr) : Json(r.rssiMin);
    row["rssiMax"] = r.rssiMax == monitor::kNoRssiExtreme ? Json(nullptr) : Json(r.rssiMax);
    row["drift"] = numberOrNull(r.drift);
    row["driftMin"] = numberOrNull(r.driftMin);
    row["driftMax"] = numberOrNull(r.driftMax);
    row["berLow"] = numberOrNull(r.berLow);
    row["berHigh"] = numberOrNull(r.berHigh);
    row["neighbour"] = model.isMarked(index);
    row["texts"] = texts;
    return row;
}

// The cells as the window's list shows them (rows without a cell left out), under its status text.
void printTable(const monitor::GSMStatusModel& model, const CommandIo& io) {
    const std::vector<int> rows = filledRows(model);
    // JSON writes one object per call, so watch mode produces one line per period.
    if (io.json) {
        Json cells = Json::array();
        for (const int i : rows)
            cells.push_back(rowJson(model, i));
        io.out << Json{{"ok", true},
                       {"status", model.statusText()},
                       {"measuring", model.measuring()},
                       {"cells", cells}}
               << '\n'
               << std::flush;
        return;
    }
    io.out << "GSM Status: " << model.statusText() << '\n';
    if (rows.empty()) {
        io.out << "no cell found\n" << std::flush;
        return;
    }
    // lines[0] is the heading row; each column's width is its longest text.
    std::vector<std::vector<std::string>> lines(1);
    for (const Column c : kTextColumns)
        lines[0].push_back(heading(c));
    for (const int i : rows) {
        lines.emplace_back();
        for (const Column c : kTextColumns)
            lines.back().push_back(model.cellText(i, c));
    }
    std::vector<std::size_t> widths(std::size(kTextColumns), 0);
    for (const auto& line : lines)
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c) {
            text += line[c];
            // Every column except the last is padded to its width plus two spaces: width 5 and
            // text "12" give 5 spaces.
            if (c + 1 < line.size()) text += std::string(widths[c] - line[c].size() + 2, ' ');
        }
        io.out << text << '\n';
    }
    io.out << std::flush;
}

// Starts the search and waits until the receiver measures, the search ends, the user's answer
// declines stopping the unit's measurements, or the time is up. Returns an exit code; kExitOk
// also when the time ran out (what was found so far is then shown).
int search(Session& session, monitor::GSMStatusModel& model, GsmView& view) {
    // Snapshot of the link failures, used to tell whether this search met any.
    const std::size_t failures = session.linkFailures();
    model.start(true);
    session.runUntil([&] { return view.measured() || view.ended() || view.declined(); },
                     kSearchLimit);
    // After Ctrl-C it returns kExitOk, and the callers then print nothing.
    if (session.interrupted()) return kExitOk;
    if (view.declined()) {
        session.fail(
            "the unit's receiver is measuring; the search stops its measurements: give "
            "--yes to go on");
        return kExitDeclined;
    }
    // A link failure is reported only when no cell was found; otherwise what was found is shown.
    if (session.linkFailures() > failures && filledRows(model).empty())
        return session.fail(session.failureText());
    return kExitOk;
}

// The BER answers that reach the session: each poll's counts, and the answer to the stop.
class BerWatch final : public core::MessageWindow {
public:
    using MessageWindow::MessageWindow;
    std::function<void()> onCounts;
    bool stopRequested = false;
    bool stopAnswered = false;

    core::LResult onMessage(core::Message& msg) override {
        // Only WM_LMU_RECEIVED counts; wParam 0 marks a failed exchange.
        if (msg.id != core::WM_LMU_RECEIVED) return 0;
        if (msg.wParam == 0) {
            // A failed exchange of a BER request ends the wait for the stop too.
            const auto id = static_cast<std::uint32_t>(msg.lParam);
            // For a failed exchange, bits 8 to 15 of lParam are compared with kBerObject; once the
            // stop is requested, such a failure ends its wait.
            if (stopRequested && ((id >> 8) & 0xFF) == link::kBerObject) stopAnswered = true;
            return 0;
        }
        const auto* answer = msg.payload.get<core::LmuMessage>();
        std::uint8_t object = 0;
        std::uint8_t flags = 0;
        // Byte 1 of the answer is the object and byte 4 the flags; answers that are too short or
        // not for BER are ignored.
        if (answer == nullptr || !answer->readU8(1, object) || object != link::kBerObject ||
            !answer->readU8(4, flags))
            return 0;
        // The counts are valid only when every kCountsValid bit is set.
        const bool counts = (flags & monitor::BERMeasurementModel::kCountsValid) ==
                            monitor::BERMeasurementModel::kCountsValid;
        // After the stop request, the first BER answer without valid counts is taken as the stop's
        // answer, and counts that arrive after the request are no longer printed.
        if (stopRequested && !counts) stopAnswered = true;
        if (counts && !stopRequested && onCounts) onCounts();
        return 0;
    }
};

class BerView final : public monitor::BERMeasurementModel::View {
public:
    void changed() override {}
    // closeDialog sets receiverLeft, which ends measureBer's timed wait and is then reported as
    // the receiver having left measurement mode.
    void closeDialog() override { receiverLeft = true; }
    bool receiverLeft = false;
};

std::string percentText(float value) {
    char text[32];
    // One decimal place: 0.46 prints as "0.5".
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

// The BER column's text for the lowest and highest BER, as the window shows it.
std::string berRangeText(const monitor::BERMeasurementModel& ber) {
    // A scratch row with bsic 0 and only the BER bounds set lets monitor::cellText format the BER
    // column for row 0.
    monitor::GSMRow row;
    row.bsic = 0;
    row.berLow = static_cast<double>(ber.berMin());
    row.berHigh = static_cast<double>(ber.berMax());
    return monitor::cellText(row, 0, Column::Ber);
}

int measureBer(Session& session, monitor::GSMStatusModel& model, const BerOptions& options,
               const CommandIo& io) {
    std::optional<int> row;
    std::string found;
    // The first row on the channel is taken; found lists every filled row's BCCH for the error
    // text, for example "12, 45".
    for (const int i : filledRows(model)) {
        const std::uint16_t bcch = model.row(i).bcch;
        if (bcch == options.channel && !row) row = i;
        found += (found.empty() ? "" : ", ") + std::to_string(bcch);
    }
    if (!row)
        return session.fail(
            "channel " + std::to_string(options.channel) + " was not found by the search" +
            (found.empty() ? std::string(": no cell was found") : "; found: " + found) +
            ". Give one of the channels found ('orvento-cli status gsm' lists "
            "them).");
    // The search can end on its time limit without measuring, and BER works only while measuring.
    if (!model.measuring())
        return session.fail("the receiver did not start measuring the cells within " +
                            std::to_string(kSearchLimit.count()) +
                            " s, and BER is measured only while it does. Try again.");

    // Selects the row before openBerMeasurement, which opens the measurement from that selection.
    model.contextMenu(*row);  // the channel picked, as a right-click on its row does
    std::unique_ptr<monitor::BERMeasurementModel> ber = model.openBerMeasurement();
    BerView view;
    ber->setView(&view);
    ber->setCumulative(options.cumulative);
    BerWatch watch(session.loop());
    Json polls = Json::array();
    // In JSON mode each poll is collected for the single object printed at the end; otherwise it
    // is printed at once, with an empty BER shown as "--".
    watch.onCounts = [&] {
        if (io.json) {
            polls.push_back({{"bits", ber->bitsText()},
                             {"errorBits", ber->errorsText()},
                             {"ber", ber->berText()}});
            return;
        }
        io.out << "received bits " << ber->bitsText() << "  error bits " << ber->errorsText()
               << "  BER " << (ber->berText().empty() ? std::string("--") : ber->berText())
               << " %\n"
               << std::flush;
    };

    const std::string channelText = std::to_string(options.channel);
    // When the start fails, berClosed is still called, as on the normal path.
    if (!ber->start(channelText)) {
        model.berClosed();
        return session.fail(
            "the BER measurement did not start: the unit is not in commissioning "
            "mode");
    }
    // Registered after the model, which the start registered: every answer reaches the model
    // first, so the texts printed are those of the answer just taken.
    session.addReceiver(watch.id());
    // Removes the receiver on every return path below, including the fail returns.
    struct Unregister {
        Session& session;
        core::WindowId window;
        ~Unregister() { session.handler().RemoveReceiver(window); }
    } unregister{session, watch.id()};
    if (!io.json)
        io.err << "orvento-cli: measuring BER on channel " << channelText << " for "
               << options.seconds << " s (Ctrl-C stops it)\n"
               << std::flush;
    // Runs for the full number of seconds unless the receiver leaves measurement mode first.
    session.runUntil([&] { return view.receiverLeft; }, std::chrono::seconds(options.seconds));

    // Stopped on the unit in every case, a stop signal included: its receiver would stay busy.
    watch.stopRequested = true;
    const bool wasMeasuring = ber->measuring();
    ber->close();
    // The stop counts as sent when close left the model not measuring.
    const bool stopSent = !ber->measuring();
    // Waits for the stop's answer even after Ctrl-C, up to kStopLimit.
    if (wasMeasuring && stopSent)
        session.runUntilEvenIfStopped([&] { return watch.stopAnswered; }, kStopLimit);
    // The results are copied before ber.reset destroys the measurement model.
    const bool hasResult = ber->hasResult();
    const std::string range = berRangeText(*ber);
    const float low = ber->berMin();
    const float high = ber->berMax();
    model.berClosed();
    ber.reset();
    if (!stopSent)
        return session.fail(
            "the BER measurement could not be stopped: the unit left commissioning "
            "mode");
    // After Ctrl-C it returns kExitOk without printing a result.
    if (session.interrupted()) return kExitOk;
    if (view.receiverLeft)
        return session.fail(
            "the receiver left measurement mode, which ended the BER "
            "measurement. Run it again.");
    if (io.json) {
        io.out << Json{{"ok", true},
                       {"channel", options.channel},
                       {"cumulative", options.cumulative},
                       {"polls", polls},
                       {"berLow", hasResult ? Json(low) : Json(nullptr)},
                       {"berHigh", hasResult ? Json(high) : Json(nullptr)},
                       {"ber", range}}
               << '\n';
    } else if (hasResult) {
        io.out << "channel " << channelText << ": BER " << range << " (lowest " << percentText(low)
               << " %, highest " << percentText(high) << " %)\n";
    } else {
        io.out << "channel " << channelText << ": no BER result (the unit reported no bits)\n";
    }
    return kExitOk;
}

}  // namespace

int runGsmStatus(const LinkOptions& options, int watchSeconds, const CommandIo& io) {
    // A zero or negative watchSeconds runs one search and prints once; a positive value starts the
    // model and prints every watchSeconds until Ctrl-C or a refusal, without waiting for a
    // measurement.
    LinkOptions effective = options;
    effective.commissioning = true;  // the GSM receiver searches in commissioning mode only
    return withSession(effective, io, [&](Session& session) {
        const core::StringTable strings;
        monitor::HandlerViewLink link(session.handler());
        monitor::GSMStatusModel model(session.loop(), link, strings);
        GsmView view(model, options.yes);
        model.setView(&view);
        int result = kExitOk;
        if (watchSeconds <= 0) {
            result = search(session, model, view);
            if (result == kExitOk && !session.interrupted()) printTable(model, io);
        } else {
            model.start(true);
            while (!session.interrupted() && !view.declined()) {
                session.runUntil([&] { return view.declined(); },
                                 std::chrono::seconds(watchSeconds));
                if (session.interrupted() || view.declined()) break;
                printTable(model, io);
            }
            if (view.declined()) {
                session.fail(
                    "the unit's receiver is measuring; the search stops its measurements: give "
                    "--yes to go on");
                result = kExitDeclined;
            }
        }
        // The view is detached before the model is stopped, so stop() makes no calls into it.
        model.setView(nullptr);
        model.stop();
        return result;
    });
}

int runBer(const LinkOptions& options, const BerOptions& ber, const CommandIo& io) {
    // The channel is validated through parseChannel on its decimal text before any connection is
    // made.
    if (!monitor::BERMeasurementModel::parseChannel(std::to_string(ber.channel))) {
        io.err << "orvento-cli: ber: " << ber.channel
               << " is not a channel; give a BCCH channel from 1 to 65534\n";
        return kExitUsage;
    }
    LinkOptions effective = options;
    effective.commissioning = true;
    return withSession(effective, io, [&](Session& session) {
        const core::StringTable strings;
        monitor::HandlerViewLink link(session.handler());
        monitor::GSMStatusModel model(session.loop(), link, strings);
        GsmView view(model, options.yes);
        model.setView(&view);
        if (!io.json)
            io.err << "orvento-cli: searching for cells until the receiver measures them\n"
                   << std::flush;
        // Measures only after a successful search that was not interrupted; otherwise the search's
        // code is returned.
        int result = search(session, model, view);
        if (result == kExitOk && !session.interrupted())
            result = measureBer(session, model, ber, io);
        model.setView(nullptr);
        model.stop();
        return result;
    });
}

}  // namespace orvento::cli
