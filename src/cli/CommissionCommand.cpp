/*
 * Carries out the command line's commission command. It loads a work order, picks one LMU,
 * prefills the commissioning wizard, applies the --set changes and runs the pages' checks, all
 * before any connection is made. A dry run stops at that point and prints the requests a local
 * link would carry. Otherwise withSession opens the link in commissioning mode, and the wizard
 * writes the records while a loop polls its progress. After a run that succeeded, the unit's
 * measurements are read, the User Information is written if given, the report is saved and the
 * unit is reset if asked. When the session fails before reaching its report, a separate wizard
 * records the failed run in the report.
 */
#include "cli/CommissionCommand.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <variant>

#include "cli/PageEntries.h"
#include "cli/RecordFields.h"
#include "commissioning/MeasurementReader.h"
#include "commissioning/ValueText.h"
#include "commissioning/WorkOrderData.h"
#include "commissioning/WorkOrderDoc.h"
#include "commissioning/WorkOrderMessages.h"
#include "core/Hex.h"
#include "link/UnitProtocol.h"
#include "records/UserData.h"

namespace orvento::cli {

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using commissioning::CCommissionWiz;
using commissioning::DateTime;
using commissioning::WizardRecords;

// Six records of some 50 items at the link's reply time, and a few retries.
constexpr auto kRunLimit = 180s;
// Also bounds the wait for the user record's write notification.
constexpr auto kRestartLimit = 30s;

// Turns newlines into spaces and collapses every run of spaces to one, so "a\n  b" becomes "a b".
std::string oneLine(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') c = ' ';
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    }
    return out;
}

// std::tm counts years from 1900 and months from 0.
DateTime dateTimeOf(const std::tm& t) {
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// UTC time is what the page entries are built with. Local time, below, dates the report and the
// user record.
DateTime utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    return dateTimeOf(t);
}

DateTime localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return dateTimeOf(t);
}

// Keeps what the wizard tells the user, for the tool's messages.
struct NotePrompt final : core::Prompt {
    // Answers OK to everything and keeps each text on one line, so the messages can be printed if
    // the run fails.
    core::PromptAnswer ask(std::string_view text, core::PromptButtons, core::PromptIcon) override {
        shown.push_back(oneLine(std::string(text)));
        return core::PromptAnswer::Ok;
    }
    std::vector<std::string> shown;
};

// The six records with the names the command line gives them, in the order they are written.
struct NamedRecord {
    const char* name;
    records::CDataClass* record;
};

// printDryRun emits requests in this order, with q1 last. valuesWritten skips q1 on remote links,
// which is where the five-record count comes from.
std::vector<NamedRecord> namedRecords(WizardRecords& r) {
    return {{"gps", &r.gps}, {"gsm", &r.gsm},       {"rf", &r.rf},
            {"rtd", &r.rtd}, {"system", &r.system}, {"q1", &r.q1}};
}

// The fields of a record whose item is item: "latitude" or "receiverMode, useAsSurveyed".
std::string fieldsOfItem(const RecordTable& table, std::uint16_t item) {
    std::string names;
    // One item can carry several fields, so every matching field name is joined.
    for (const FieldEntry& f : table.fields)
        if (std::find(f.items.begin(), f.items.end(), item) != f.items.end())
            names += (names.empty() ? "" : ", ") + f.name;
    return names;
}

Json jsonValue(const records::FieldValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value);
}

// The values the run writes, record by record: every field whose item is queued.
Json valuesWritten(WizardRecords& written, bool remote) {
    // Every record gets an object, even an empty one when none of its fields is queued.
    Json values = Json::object();
    for (const NamedRecord& r : namedRecords(written)) {
        if (remote && r.record == &written.q1) continue;
        const RecordTable* table = findRecord(r.name);
        if (table == nullptr) continue;
        Json fields = Json::object();
        const auto& queue = r.record->writeQueue();
        for (const FieldEntry& f : table->fields)
            if (std::any_of(f.items.begin(), f.items.end(), [&](std::uint16_t item) {
                    return std::find(queue.begin(), queue.end(), item) != queue.end();
                }))
                fields[f.name] = jsonValue(f.value(*r.record));
        values[r.name] = fields;
    }
    return values;
}

std::string hexOf(const core::LmuMessage& m) {
    return core::toHex(std::span(m.data(), static_cast<std::size_t>(m.length())));
}

// The run's requests as a local link carries them: begin update, each record's items, end update.
int printDryRun(WizardRecords& written, const CommandIo& io) {
    using R = records::CDataClass;
    struct Line {
        std::string hex;
        std::string what;
    };
    std::vector<Line> lines;
    // The begin-update request is addressed to the gps record and the end-update request to q1,
    // the first and last records written.
    lines.push_back({hexOf(*R::transactionRequest(written.gps.objectId(), link::kBeginUpdateFlag)),
                     "begin update"});
    for (const NamedRecord& r : namedRecords(written)) {
        const RecordTable* table = findRecord(r.name);
        for (std::uint16_t item : r.record->writeQueue()) {
            const auto value = r.record->encodeItem(item);
            // Items that cannot be encoded are left out of the listing.
            if (!value) continue;
            std::string what = std::string(r.name) + " item " + std::to_string(item);
            std::string names = table != nullptr ? fieldsOfItem(*table, item) : std::string();
            // An item the command line shows no field of (a block the record builds itself):
            // the record's own name for it.
            for (const records::FieldRow& row : r.record->fields())
                if (names.empty() && row.item == item) names = std::string(row.name);
            // For example, "gps item 3: latitude". When no name is found, the text is just the
            // record and item number.
            if (!names.empty()) what += ": " + names;
            lines.push_back({hexOf(*R::writeRequest(r.record->objectId(), item, *value)), what});
        }
    }
    lines.push_back(
        {hexOf(*R::transactionRequest(written.q1.objectId(), link::kEndUpdateFlag)), "end update"});
    if (io.json) {
        Json requests = Json::array();
        for (const Line& l : lines)
            requests.push_back(Json{{"message", l.hex}, {"what", l.what}});
        io.out << Json{{"ok", true},
                       {"dryRun", true},
                       {"values", valuesWritten(written, false)},
                       {"requests", requests}}
               << '\n';
        return kExitOk;
    }
    for (const Line& l : lines)
        io.out << l.hex << "    # " << l.what << '\n';
    return kExitOk;
}

// Work order names are in the document's code page; converting them to UTF-8 lets them be compared
// with --lmu and printed.
std::vector<std::string> utf8Names(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names)
        out.push_back(commissioning::fromCodePage(n));
    return out;
}

// Loads the work order and its LMU's planned values. Returns an exit code.
int loadWorkOrder(const CommissionOptions& options, commissioning::CWorkOrderDoc& doc,
                  commissioning::CWorkOrderData& data, std::string& chosen, const CommandIo& io) {
    const core::StringTable strings;
    bool several = false;
    commissioning::CWorkOrderDoc::LoadOptions load;
    // With --lmu, the callback returns the index of the matching name or declines. Without --lmu,
    // it declines and notes that a choice was needed.
    load.pick = [&](const std::vector<std::string>& names) -> std::optional<std::size_t> {
        if (options.lmu) {
            const auto all = utf8Names(names);
            for (std::size_t i = 0; i < all.size(); ++i)
                if (all[i] == *options.lmu) return i;
        } else {
            several = true;
        }
        return std::nullopt;
    };
    const commissioning::LoadResult result = doc.Load(options.workOrder, load);
    const std::vector<std::string> names = utf8Names(doc.distNames());
    std::string known;
    for (const std::string& n : names)
        known += "\n  " + n;
    // Checked first, so a missing --lmu prints the list of LMUs instead of a load failure.
    if (several) {
        io.err << "orvento-cli: commission: the work order holds " << names.size()
               << " LMUs; choose one with --lmu DISTNAME:" << known << '\n';
        return kExitUsage;
    }
    // A Cancelled load means no name matched --lmu. A load that succeeded with a chosen LMU other
    // than --lmu is treated the same way.
    if (result.failure == commissioning::LoadFailure::Cancelled ||
        (result && options.lmu && names.at(doc.chosenIndex()) != *options.lmu)) {
        io.err << "orvento-cli: commission: the work order has no LMU with distName '"
               << options.lmu.value_or("") << "'; its LMUs are:" << known << '\n';
        return kExitUsage;
    }
    if (!result) {
        for (const std::string& m : commissioning::loadFailureMessages(result, strings))
            io.err << "orvento-cli: " << m << '\n';
        return kExitFailed;
    }
    std::string missing;
    // ReadAll fills data from the chosen LMU and names what it could not find.
    if (!commissioning::ReadAll(doc, data, &missing)) {
        for (const std::string& m : commissioning::readFailureMessages(missing, strings))
            io.err << "orvento-cli: " << m << '\n';
        return kExitFailed;
    }
    chosen = names.at(doc.chosenIndex());
    return kExitOk;
}

// Prefills the wizard from the work order, applies the --set changes and runs the pages' checks.
// Returns an exit code; a refused value is a usage error and nothing is stored.
int prepare(CCommissionWiz& wizard, const commissioning::CWorkOrderData& data,
            const std::vector<PageSetting>& settings, const CommandIo& io) {
    // Reset comes before Prefill so nothing from an earlier use of the wizard stays in its pages.
    wizard.Reset();
    wizard.Prefill(data);
    PageEntries entries = entriesOf(wizard, utcNow());
    std::string error;
    if (!applyPageSettings(settings, entries, error)) {
        io.err << "orvento-cli: commission: " << error << '\n';
        return kExitUsage;
    }
    if (const auto refusal = storePages(wizard, entries)) {
        std::string where;
        // Row 0 or less means the refusal names no row.
        if (refusal->failure.row > 0) where = " (row " + std::to_string(refusal->failure.row) + ")";
        io.err << "orvento-cli: commission: the " << refusal->page << " page" << where
               << " refuses a value: " << oneLine(refusal->failure.message)
               << "\norvento-cli: nothing was written; correct the work order or give the value "
                  "with --set\n";
        return kExitUsage;
    }
    return kExitOk;
}

// The run's progress on stderr: a bar on a terminal, a line per step otherwise.
class ProgressLine {
public:
    // Starts with m_last at -1, so the first show(0) always prints. A repeated percentage prints
    // nothing, and quiet (JSON output) prints nothing at all.
    ProgressLine(std::ostream& err, bool terminal, bool quiet)
        : m_err(err), m_terminal(terminal), m_quiet(quiet) {}
    void show(int percent) {
        if (m_quiet || percent == m_last) return;
        m_last = percent;
        if (m_terminal) {
            constexpr int kWidth = 30;
            // For example, 50 % gives 15 '#' and 15 '-'. The carriage return redraws the bar in
            // place, and end adds the newline, so the next message starts on its own line.
            const int filled = percent * kWidth / 100;
            m_err << "\rorvento-cli: writing ["
                  << std::string(static_cast<std::size_t>(filled), '#')
                  << std::string(static_cast<std::size_t>(kWidth - filled), '-') << "] " << percent
                  << " %" << std::flush;
            m_open = true;
        } else {
            m_err << "orvento-cli: writing " << percent << " %\n";
        }
    }
    void end() {
        if (m_open) m_err << '\n';
        m_open = false;
    }

private:
    std::ostream& m_err;
    bool m_terminal = false;
    bool m_quiet = false;
    bool m_open = false;
    int m_last = -1;
};

// By default the report goes beside the work order: /x/order.xml gives /x/order-report.xml.
std::filesystem::path reportPath(const CommissionOptions& options) {
    if (!options.report.empty()) return options.report;
    const std::filesystem::path order(options.workOrder);
    return order.parent_path() / (order.stem().string() + "-report.xml");
}

// Sends the reset and waits until the unit has restarted. False when it did not in time.
bool resetUnit(Session& session) {
    session.handler().sendRecord(std::make_unique<core::LmuMessage>(link::resetRequest()));
    bool restarted = false;
    session.runUntil(
        [&] {
            // takeEvents drains the queue, so any other events seen while waiting are dropped
            // here.
            for (auto e : session.takeEvents())
                if (e == link::LinkEvent::UnitRestarted) restarted = true;
            return restarted;
        },
        kRestartLimit);
    // The restart ended commissioning mode: there is nothing to leave.
    if (restarted) session.setStay(true);
    return restarted;
}

// Hears how a record's write ends.
class WriteDone final : public core::MessageWindow {
public:
    WriteDone(core::MessageLoop& loop, records::Notifications expected)
        : MessageWindow(loop), m_expected(expected) {}
    // A writeDone id of 0 means no notification is expected, so the write is never seen as done. A
    // nonzero wParam means the unit took the write.
    core::LResult onMessage(core::Message& msg) override {
        if (m_expected.writeDone != 0 && msg.id == m_expected.writeDone) {
            m_done = true;
            m_ok = msg.wParam != 0;
        }
        return 0;
    }
    bool done() const { return m_done; }
    bool ok() const { return m_ok; }

private:
    records::Notifications m_expected;
    bool m_done = false;
    bool m_ok = false;
};

// Writes the User Information into the unit's user record, as the desktop's User Information
// dialog does after a run: the installer's name, today's date, the comments and the actions.
// False when the unit did not take them.
bool writeUserInformation(Session& session, const CommissionOptions& options) {
    // The subscription comes before Register and the write, so the write-done message cannot pass
    // unheard. A WriteAll that fails returns at once without waiting.
    records::CUserData user(session.recordContext());
    WriteDone done(session.loop(), user.notifications());
    user.Subscribe(done.id());
    user.Register();
    const DateTime today = localNow();
    user.setUserName(options.installer);
    user.setYear(today.year);
    user.setMonth(today.month);
    user.setDay(today.day);
    user.setComments(options.comments);
    user.setActions(options.actions);
    if (!user.WriteAll()) return false;
    session.runUntil([&] { return done.done(); }, kRestartLimit);
    // runUntil returns at the time limit too, so done is checked again before ok.
    return done.done() && done.ok();
}

// Records a run that failed before anything was written (the port could not be opened, the unit
// did not answer or did not enter commissioning mode): the report says the commissioning failed
// and holds the work order's values, as the report of a run that failed part-way does.
void saveFailedReport(commissioning::CWorkOrderDoc& doc, const commissioning::CWorkOrderData& data,
                      const std::vector<PageSetting>& settings, const std::filesystem::path& report,
                      const CommandIo& io) {
    // Builds a wizard with no records or link services, only what the report needs. Nothing is
    // saved when the checks refuse a value or the report content cannot be written, and nothing is
    // printed in that case.
    const core::StringTable strings;
    NotePrompt prompt;
    commissioning::WizardServices services;
    services.strings = &strings;
    services.prompt = &prompt;
    services.workOrder = [&doc] { return &doc; };
    services.localTime = [] { return localNow(); };
    CCommissionWiz wizard(commissioning::WizardForm::Full, std::move(services));
    if (prepare(wizard, data, settings, io) != kExitOk || !wizard.WriteReportContent(false)) return;
    const auto saved = commissioning::CCommissionReport(doc).save(report, strings);
    if (saved.ok)
        io.err << "orvento-cli: commission: the failed run is recorded in the report "
               << report.string() << '\n';
    else
        io.err << "orvento-cli: commission: the report was not saved: " << oneLine(saved.message)
               << '\n';
}

}  // namespace

std::string commissionHelp() {
    return "Fields --set takes (PAGE.FIELD=VALUE, as the wizard's pages take them):\n" +
           pageFieldsHelp();
}

// The order is: parse --set, load the work order, check the pages (or stop after a dry run), check
// the report folder, and only then open a session.
int runCommission(const LinkOptions& options, const CommissionOptions& commission,
                  const CommandIo& io) {
    std::vector<PageSetting> settings;
    std::string error;
    if (!parsePageSettings(commission.settings, settings, error)) {
        io.err << "orvento-cli: commission: " << error << '\n';
        return kExitUsage;
    }
    commissioning::CWorkOrderDoc doc;
    commissioning::CWorkOrderData data;
    std::string lmu;
    if (const int loaded = loadWorkOrder(commission, doc, data, lmu, io); loaded != kExitOk)
        return loaded;

    const core::StringTable strings;
    NotePrompt prompt;
    // The checks run before any unit is reached: a refused value needs no connection.
    {
        commissioning::WizardServices services;
        services.strings = &strings;
        services.prompt = &prompt;
        CCommissionWiz wizard(commissioning::WizardForm::Full, std::move(services));
        if (const int checked = prepare(wizard, data, settings, io); checked != kExitOk)
            return checked;
        if (commission.dryRun) {
            // Scratch records with an empty context are not tied to any link. fillRecords reports
            // a value outside its field's limits, which is a usage error.
            WizardRecords scratch(records::RecordContext{});
            if (const auto failed = wizard.fillRecords(scratch)) {
                io.err << "orvento-cli: commission: " << failed->field << " = " << failed->value
                       << " is outside " << failed->min << " to " << failed->max << '\n';
                return kExitUsage;
            }
            return printDryRun(scratch, io);
        }
    }

    const std::filesystem::path report = reportPath(commission);
    // Found out before the unit is written: a run whose report cannot be saved loses its record.
    const std::filesystem::path folder =
        report.parent_path().empty() ? std::filesystem::path(".") : report.parent_path();
    std::error_code ec;
    // The error_code overload does not throw. A folder that cannot be checked is treated as
    // missing.
    if (!std::filesystem::is_directory(folder, ec)) {
        io.err << "orvento-cli: commission: the report's folder " << folder.string()
               << " does not exist; create it or give another --report\n";
        return kExitUsage;
    }
    LinkOptions effective = options;
    effective.commissioning = true;  // the unit takes parameters only in commissioning mode
    bool reportSaved = false;        // the run below reached its report (saved or not)
    // reportSaved is set inside the session, so afterwards a failure can be told apart: one that
    // came before the report was reached gets saveFailedReport.
    const int exitCode = withSession(effective, io, [&](Session& session) {
        commissioning::LiveMeasurements live;
        bool succeeded = false;
        bool ended = false;
        commissioning::WizardServices services;
        services.records = session.recordContext();
        services.prompt = &prompt;
        services.strings = &strings;
        services.linkLevel = [&session] {
            return static_cast<link::LinkLevel>(session.handler().GetLinkLevel());
        };
        services.workOrder = [&doc] { return &doc; };
        services.measurements = [&live] { return live; };
        services.localTime = [] { return localNow(); };
        // askUserInformation marks success and runEnded marks any end. Either one stops the
        // polling loop below.
        services.askUserInformation = [&succeeded] { succeeded = true; };
        services.runEnded = [&ended](bool) { ended = true; };
        CCommissionWiz wizard(commissioning::WizardForm::Full, std::move(services));
        // This is a new wizard with the link's services, so it is prefilled and checked again.
        if (const int checked = prepare(wizard, data, settings, io); checked != kExitOk)
            return checked;

        const link::LinkLevel level =
            static_cast<link::LinkLevel>(session.handler().GetLinkLevel());
        const bool remote =
            level == link::LinkLevel::Remote || level == link::LinkLevel::RemoteCommissioning;
        // The values reported in JSON come from a preview fill of fresh records taken before the
        // write, leaving out q1 on remote links.
        WizardRecords preview(records::RecordContext{});
        wizard.fillRecords(preview);
        const Json values = valuesWritten(preview, remote);

        // Only link failures that come after this point are blamed on the run.
        const std::size_t failuresBefore = session.linkFailures();
        if (!wizard.Commission()) {
            for (const std::string& m : prompt.shown)
                io.err << "orvento-cli: commission: " << m << '\n';
            return session.fail("commission: nothing was written");
        }
        // The bar is drawn only when stderr is a terminal, and it stays silent with JSON output.
        ProgressLine progress(io.err, ::isatty(STDERR_FILENO) == 1, io.json);
        progress.show(0);
        session.runUntil(
            [&] {
                progress.show(wizard.progress().percent());
                return succeeded || ended;
            },
            kRunLimit);
        progress.end();

        bool midTransaction = false;
        if (!succeeded && !ended) {
            // Stopped, or no end in time: the model's abort sends no end of the transaction.
            midTransaction = true;
            wizard.abort();
        }
        int result = kExitOk;
        // On success, live measurements are read for the report. The wait is the reader's own
        // limit plus 2 s, and a reader that never answered is cancelled.
        if (succeeded) {
            commissioning::MeasurementReader reader(session.loop(), session.handler(), strings);
            bool read = false;
            bool complete = false;
            reader.start([&](const commissioning::LiveMeasurements& m, bool all) {
                live = m;
                read = true;
                complete = all;
            });
            session.runUntil([&] { return read; }, commissioning::MeasurementReader::kLimit + 2s);
            if (!read) reader.cancel();
            if (!complete && !session.interrupted())
                io.err << "orvento-cli: warning: the unit did not answer every status request; "
                          "the report shows what came\n";
            // No User Information given is the dialog's Cancel: the unit's user record is left.
            const bool noted = !commission.installer.empty() || !commission.comments.empty() ||
                               !commission.actions.empty();
            // Skipped after an interrupt. Otherwise a unit that refuses the write is only a
            // warning, because the run itself succeeded.
            if (noted && !session.interrupted() && !writeUserInformation(session, commission))
                io.err << "orvento-cli: warning: the unit did not take the User Information "
                          "(installer, comments, actions); the report holds it, and "
                          "'orvento-cli write user' sets it in the unit\n";
            // Passed to the wizard whether or not the unit took it, so the report always holds it.
            wizard.userInformationDone(commissioning::UserInformation{
                commission.installer, commission.comments, commission.actions});
        } else {
            result = kExitFailed;
        }

        // Saved for successful and failed runs alike.
        const auto saved = commissioning::CCommissionReport(doc).save(report, strings);
        reportSaved = true;
        if (midTransaction) {
            io.err << "orvento-cli: commission: the run was stopped at "
                   << wizard.progress().percent()
                   << " %: the unit was left in the middle of an update transaction (begun, "
                      "never ended). Run the commissioning again, or reset the unit, before it "
                      "measures\n";
        } else if (!succeeded && !session.interrupted()) {
            // The link's failure text is printed only when a failure happened during this run.
            if (session.linkFailures() > failuresBefore)
                io.err << "orvento-cli: " << session.failureText() << '\n';
            for (const std::string& m : prompt.shown)
                io.err << "orvento-cli: " << m << '\n';
        }
        if (!saved.ok) {
            io.err << "orvento-cli: commission: the report was not saved: "
                   << oneLine(saved.message) << '\n';
            result = kExitFailed;
        } else if (!succeeded) {
            io.err << "orvento-cli: commission: the failed run is recorded in the report "
                   << report.string() << '\n';
        }
        // An interrupted run returns its result as it stands; any other failure goes through
        // session.fail with the LMU's name.
        if (!succeeded)
            return session.interrupted() ? result
                                         : session.fail("commissioning " + lmu + " failed");
        // Without a saved report, the unit is not reset.
        if (!saved.ok) return result;

        bool restarted = false;
        // The reset is asked for only after a successful run whose report was saved.
        if (commission.reset) {
            restarted = resetUnit(session);
            if (!restarted && !session.interrupted())
                io.err << "orvento-cli: warning: the unit was asked to reset but did not restart "
                          "within "
                       << kRestartLimit.count() << " s\n";
        }
        if (io.json) {
            io.out << Json{{"ok", true},          {"lmu", lmu},
                           {"result", "written"}, {"report", report.string()},
                           {"reset", restarted},  {"values", values}}
                   << '\n';
        } else {
            // Remote links skip q1, so they report five records and local links report six.
            io.out << "commissioned " << lmu << ": " << (remote ? 5 : 6)
                   << " records written; report " << report.string()
                   << (restarted ? "; the unit restarted" : "") << '\n';
        }
        return result;
    });
    // Only a failure that never reached the report inside the session is recorded here, so a run
    // is never reported twice.
    if (exitCode == kExitFailed && !reportSaved) saveFailedReport(doc, data, settings, report, io);
    return exitCode;
}

}  // namespace orvento::cli
