#include "cli/RecordCommands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>
#include <variant>

#include "cli/RecordFields.h"
#include "cli/Refusals.h"
#include "core/Hex.h"
#include "core/StringTable.h"
#include "core/WindowMessages.h"
#include "link/UnitProtocol.h"
#include "records/WritingOrder.h"

namespace orvento::cli {

namespace {

using namespace std::chrono_literals;
constexpr auto kBatchLimit = 120s;

// Collects the read and write notifications of one record.
struct Subscriber final : core::MessageWindow {
    Subscriber(core::MessageLoop& loop, records::Notifications expected)
        : MessageWindow(loop), m_expected(expected) {}
    bool notified = false;
    bool ok = false;
    core::LResult onMessage(core::Message& msg) override {
        if (msg.id == m_expected.readDone ||
            (m_expected.writeDone != 0 && msg.id == m_expected.writeDone)) {
            notified = true;
            ok = msg.wParam != 0;
        }
        return 0;
    }

private:
    records::Notifications m_expected;
};

// One line, as the rest of the tool's messages.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    std::string out;
    for (char c : text)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

// Why a batch failed, on err: the link's reason when a request failed in the link since
// linkFailuresBefore, else the unit's refusal when it refused one, else the record's own text.
int batchFailed(Session& session, std::size_t linkFailuresBefore, const RefusalWatch& watch,
                const RecordTable& table, const std::vector<const FieldEntry*>& given,
                std::uint32_t recordText, const char* command) {
    if (session.linkFailures() > linkFailuresBefore) return session.fail(session.failureText());
    if (const auto& refusal = watch.last())
        return session.fail(std::string(command) + ": " + refusalText(*refusal, table, given));
    return session.fail(oneLine(core::StringTable().text(recordText)));
}

// Waits for the end of the batch just started; true when it succeeded.
bool finishBatch(Session& session, Subscriber& subscriber) {
    bool typeRead = false;  // the type record tells the main window instead of its subscribers
    session.runUntil(
        [&] {
            for (auto e : session.takeEvents())
                if (e == link::LinkEvent::LmuTypeRead) typeRead = true;
            return subscriber.notified || typeRead;
        },
        kBatchLimit);
    return typeRead || (subscriber.notified && subscriber.ok);
}

// A value in a JSON document: numbers as numbers, texts as strings.
nlohmann::ordered_json jsonValue(const records::FieldValue& value) {
    return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value);
}

void printFields(const CommandIo& io, const RecordTable& table, const records::CDataClass& record,
                 const std::vector<const FieldEntry*>& fields, const char* key) {
    if (io.json) {
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        for (const FieldEntry* f : fields)
            values[f->name] = jsonValue(f->value(record));
        io.out << nlohmann::ordered_json{{"ok", true}, {"record", table.name}, {key, values}}
               << '\n';
        return;
    }
    for (const FieldEntry* f : fields) {
        io.out << f->name << " = " << valueText(*f, f->value(record));
        if (!f->unit().empty()) io.out << ' ' << f->unit();
        io.out << '\n';
    }
}

struct Assignment {
    const FieldEntry* field;
    std::string value;
};

// A write as the command line asks for it: the values in the order given, and every item their
// setters queue.
struct WritePlan {
    std::vector<Assignment> assignments;
    std::vector<std::uint16_t> items;
};

// Splits and checks FIELD=VALUE words against a record with its defaults. Whether the record takes
// a value can depend on what the unit holds (a survey flag on its receiver mode), so that is left
// to applyPlan on the record read from the unit.
bool parseAssignments(const RecordTable& table, const std::vector<std::string>& words,
                      WritePlan& plan, std::ostream& err) {
    // A scratch record: no loop, no link.
    const auto scratch = table.make({});
    for (const auto& word : words) {
        const auto eq = word.find('=');
        const FieldEntry* field = table.field(word.substr(0, eq));
        if (eq == std::string::npos || field == nullptr) {
            err << "orvento-cli: write: '" << word << "' is not FIELD=VALUE with a field of "
                << table.name << "; its fields are:";
            for (const auto& f : table.fields)
                if (f.writable()) err << ' ' << f.name;
            err << '\n';
            return false;
        }
        if (!field->writable()) {
            err << "orvento-cli: write: " << field->name << " cannot be written\n";
            return false;
        }
        const auto given = [field](const Assignment& a) { return a.field == field; };
        if (std::any_of(plan.assignments.begin(), plan.assignments.end(), given)) {
            err << "orvento-cli: write: " << field->name
                << " is given more than once; give each field one value\n";
            return false;
        }
        const std::string value = word.substr(eq + 1);
        const auto error = field->set(*scratch, value);
        if (error && error->kind == FieldError::Kind::BadText) {
            err << "orvento-cli: write: " << error->message << '\n';
            return false;
        }
        plan.assignments.push_back({field, value});
        plan.items.insert(plan.items.end(), field->items.begin(), field->items.end());
    }
    // What the setters queue besides the fields' own items (a receiver mode queues the receiver
    // configuration too).
    plan.items.insert(plan.items.end(), scratch->writeQueue().begin(), scratch->writeQueue().end());
    return true;
}

// Stores the values in the order given and queues their items in the record's writing order:
// the items go into the queue first, so that the setters' own QueueItem calls find them there.
// False, with the reason on err, when the record does not take a value; nothing is sent then.
bool applyPlan(records::CDataClass& record, const WritePlan& plan, std::ostream& err) {
    records::queueInWritingOrder(record, plan.items);
    for (const auto& a : plan.assignments) {
        if (const auto error = a.field->set(record, a.value)) {
            err << "orvento-cli: write: " << error->message << '\n';
            return false;
        }
    }
    return true;
}

std::string hexOf(const core::LmuMessage& m) {
    return core::toHex(std::span(m.data(), static_cast<std::size_t>(m.length())));
}

// The requests of the write, encoded by a scratch record (no loop, no link) from the values given
// on top of its defaults.
int dryRun(const RecordTable& table, const WritePlan& plan, const CommandIo& io) {
    const auto record = table.make({});
    if (!applyPlan(*record, plan, io.err)) return kExitUsage;
    using R = records::CDataClass;
    std::vector<std::string> requests{
        hexOf(*R::transactionRequest(record->objectId(), link::kBeginUpdateFlag))};
    for (std::uint16_t item : record->writeQueue())
        if (const auto value = record->encodeItem(item))
            requests.push_back(hexOf(*R::writeRequest(record->objectId(), item, *value)));
    requests.push_back(hexOf(*R::transactionRequest(record->objectId(), link::kEndUpdateFlag)));
    if (io.json) {
        io.out << nlohmann::ordered_json{{"ok", true},
                                         {"record", table.name},
                                         {"requests", requests}}
               << '\n';
    } else {
        for (const auto& r : requests)
            io.out << r << '\n';
    }
    return kExitOk;
}

// The items to read: the record's own read list, then any item of a field that list leaves out
// (the GPS self-survey time), so that every field shown is the unit's.
std::vector<std::uint16_t> itemsToRead(const RecordTable& table,
                                       const records::CDataClass& record) {
    std::vector<std::uint16_t> items = record.readList();
    for (const auto& f : table.fields)
        for (std::uint16_t item : f.items)
            if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    return items;
}

// A record on the session's link, with the windows that hear how its batches end and what the
// unit refused.
struct LinkedRecord {
    LinkedRecord(Session& session, const RecordTable& table)
        : record(table.make(session.recordContext())),
          subscriber(session.loop(), record->notifications()),
          refusals(session.loop(), *record) {
        session.addReceiver(refusals.id());  // before the record: see RefusalWatch
        record->Subscribe(subscriber.id());
        record->Register();
    }

    std::unique_ptr<records::CDataClass> record;
    Subscriber subscriber;
    RefusalWatch refusals;
};

const RecordTable* recordOrUsage(const std::string& name, std::ostream& err) {
    const RecordTable* table = findRecord(name);
    if (table == nullptr) err << "orvento-cli: there is no record '" << name << "'\n";
    return table;
}

}  // namespace

int runRead(const LinkOptions& options, const std::string& name, const CommandIo& io) {
    const RecordTable* table = recordOrUsage(name, io.err);
    if (table == nullptr) return kExitUsage;
    return withSession(options, io, [&](Session& session) {
        LinkedRecord linked(session, *table);
        auto& [record, subscriber, refusals] = linked;
        std::vector<const FieldEntry*> fields;
        for (const auto& f : table->fields)
            fields.push_back(&f);
        const std::size_t linkFailures = session.linkFailures();
        if (!record->Read(itemsToRead(*table, *record)) || !finishBatch(session, subscriber))
            return batchFailed(session, linkFailures, refusals, *table, fields,
                               core::strings::kReadFailed, "read");
        printFields(io, *table, *record, fields, "fields");
        return static_cast<int>(kExitOk);
    });
}

int runWrite(const LinkOptions& options, const std::string& name,
             const std::vector<std::string>& words, bool dry, const CommandIo& io) {
    const RecordTable* table = recordOrUsage(name, io.err);
    if (table == nullptr) return kExitUsage;
    if (!table->writable()) {
        io.err << "orvento-cli: the " << table->name << " record cannot be written\n";
        return kExitUsage;
    }
    WritePlan plan;
    if (!parseAssignments(*table, words, plan, io.err)) return kExitUsage;
    if (dry) return dryRun(*table, plan, io);

    LinkOptions effective = options;
    effective.commissioning = true;  // the unit takes parameters only in commissioning mode
    return withSession(effective, io, [&](Session& session) {
        LinkedRecord linked(session, *table);
        auto& [record, subscriber, refusals] = linked;
        std::vector<const FieldEntry*> fields;
        for (const auto& a : plan.assignments)
            fields.push_back(a.field);
        // Read first: a field shares its item with others, which must keep the unit's values.
        std::size_t linkFailures = session.linkFailures();
        if (!record->Read(itemsToRead(*table, *record)) || !finishBatch(session, subscriber))
            return batchFailed(session, linkFailures, refusals, *table, fields,
                               core::strings::kReadFailed, "write");
        subscriber.notified = false;
        refusals.clear();
        if (!applyPlan(*record, plan, io.err)) return static_cast<int>(kExitUsage);
        linkFailures = session.linkFailures();
        record->BeginQueuedWrite();
        if (!record->EndQueuedWrite() || !finishBatch(session, subscriber))
            return batchFailed(session, linkFailures, refusals, *table, fields,
                               core::strings::kWriteFailed, "write");
        printFields(io, *table, *record, fields, "written");
        return static_cast<int>(kExitOk);
    });
}

std::string recordsHelp() {
    std::string text;
    for (const auto& r : recordTables()) {
        text += "  " + r.name + ": " + r.description + "\n   ";
        std::size_t column = 3;
        for (const auto& f : r.fields) {
            if (column + f.name.size() + 1 > 96) {
                text += "\n   ";
                column = 3;
            }
            text += ' ' + f.name;
            column += f.name.size() + 1;
        }
        text += '\n';
    }
    return text;
}

}  // namespace orvento::cli
