/*
 * Keeps, for one record, the last refusal the unit answered, and turns such a refusal into one
 * line for the user. RefusalWatch::onMessage reads the type, object and operation bytes of each
 * received unit message and ignores those of another record. It recognises four answers: a
 * rejection, an item read, an item write and an update transaction. It keeps only a rejection or a
 * non-zero status in m_last, so last() holds the latest refusal until clear(). refusalText then
 * names either the begin or apply of the record's update, or the fields that carry the refused
 * item.
 */
#include "cli/Refusals.h"

#include <algorithm>
#include <cstdio>

#include "core/WindowMessages.h"
#include "link/UnitProtocol.h"

namespace orvento::cli {

namespace {

using link::answerOperation;
using link::UnitOp;

// The zero padding widens the digits to the given count, in upper case: hex(0x2007, 4) gives
// "0x2007" and hex(5, 2) gives "0x05".
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The names of the fields among candidates that item carries.
std::vector<std::string> fieldNames(std::uint16_t item,
                                    const std::vector<const FieldEntry*>& candidates) {
    // Names keep the order of candidates, so the caller's field order is the order printed.
    std::vector<std::string> names;
    for (const FieldEntry* f : candidates)
        if (std::find(f->items.begin(), f->items.end(), item) != f->items.end())
            names.push_back(f->name);
    return names;
}

// "a, b and c (item 0x2007)"; a table of entries (the RTD record's) is named by its ends:
// "ci1 to delay15 (30 fields, item 0x2031)".
std::string subjectText(const std::vector<std::string>& names, std::uint16_t item) {
    // Up to four names are listed in full: three give "a, b and c (item 0x2007)" and two give "a
    // and b (...)". Five or more give only the first and last with the count. No names gives just
    // "item 0x2007".
    constexpr std::size_t kMostNamed = 4;
    const std::string itemText = "item " + hex(item, 4);
    if (names.empty()) return itemText;
    if (names.size() > kMostNamed)
        return names.front() + " to " + names.back() + " (" + std::to_string(names.size()) +
               " fields, " + itemText + ")";
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // " and " goes before the last name only, and ", " before every other one after the first.
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text + " (" + itemText + ")";
}

}  // namespace

RefusalWatch::RefusalWatch(core::MessageLoop& loop, const records::CDataClass& record)
    : MessageWindow(loop), m_record(record) {}

core::LResult RefusalWatch::onMessage(core::Message& msg) {
    // A zero wParam is a failure notice with no answer to read, so there is nothing to note from
    // it.
    if (msg.id != core::WM_LMU_RECEIVED || msg.wParam == 0) return 0;
    const core::LmuMessage* answer = msg.payload.get<core::LmuMessage>();
    // A message too short to hold the three header bytes fails a readU8 and is ignored like any
    // other record's answer.
    std::uint8_t type = 0, object = 0, operation = 0;
    if (answer == nullptr || !answer->readU8(0, type) || !answer->readU8(1, object) ||
        !answer->readU8(2, operation) || type != link::kParameterMessage ||
        object != m_record.objectId())
        return 0;
    const bool writing = m_record.state() == records::CDataClass::Writing;
    // The front of this queue is still the item in flight only because the record has not yet
    // handled this answer.
    const auto& queue = writing ? m_record.writeQueue() : m_record.readQueue();
    Refusal refusal;
    refusal.writing = writing;
    std::uint16_t id = 0;
    std::uint8_t status = 0;
    // A rejection carries no item of its own, so the item comes from the queue front. With the
    // record Idle or its queue empty, no request is known and nothing is noted.
    if (operation == link::kRejectedOperation) {
        if (m_record.state() == records::CDataClass::Idle || queue.empty()) return 0;
        refusal.kind = Refusal::Kind::Rejected;
        refusal.item = queue.front();
    } else if (operation == answerOperation(UnitOp::ItemRead) && answer->readU16(5, id) &&
               answer->readU8(8, status)) {
        // Fields in declaration order: kind, writing, item, status. An item read answer counts as
        // a read whatever state the record is in.
        refusal = {Refusal::Kind::ItemStatus, false, id, status};
    } else if (operation == answerOperation(UnitOp::ItemWrite) && answer->readU16(3, id) &&
               answer->readU8(5, status)) {
        refusal = {Refusal::Kind::ItemStatus, true, id, status};
    } else if (operation == answerOperation(UnitOp::UpdateTransaction) && answer->readU16(3, id) &&
               answer->readU8(5, status)) {
        refusal = {Refusal::Kind::TransactionStatus, true, id, status};
    } else {
        return 0;
    }
    // Successful answers leave m_last alone, so an earlier refusal in the same batch is not wiped
    // by later items that went through.
    if (refusal.kind == Refusal::Kind::Rejected || refusal.status != 0) m_last = refusal;
    return 0;
}

std::string refusalText(const Refusal& refusal, const RecordTable& table,
                        const std::vector<const FieldEntry*>& given) {
    // A rejected begin or end update shows up as the queue's own begin or end id, while a
    // transaction answer carries the flag value. Either case is worded as an update, not as a
    // field.
    const bool transaction = refusal.item == records::CDataClass::kBeginUpdate ||
                             refusal.item == records::CDataClass::kEndUpdate ||
                             refusal.kind == Refusal::Kind::TransactionStatus;
    if (transaction) {
        // Anything that is not a begin is worded as the apply of the update.
        const bool begin = refusal.kind == Refusal::Kind::TransactionStatus
                               ? refusal.item == link::kBeginUpdateFlag
                               : refusal.item == records::CDataClass::kBeginUpdate;
        const std::string what = begin ? "to begin the update of the " + table.name + " record"
                                       : "to apply the update of the " + table.name + " record";
        if (refusal.kind == Refusal::Kind::Rejected) return "the unit rejected the request " + what;
        return "the unit refused " + what + ": status " + hex(refusal.status, 2);
    }
    std::vector<std::string> names = fieldNames(refusal.item, given);
    // When none of the fields given carry the item, the fields of the whole table are searched so
    // that the line still names something.
    if (names.empty()) {
        std::vector<const FieldEntry*> all;
        for (const auto& f : table.fields)
            all.push_back(&f);
        names = fieldNames(refusal.item, all);
    }
    const std::string subject = subjectText(names, refusal.item);
    const std::string verb = refusal.writing ? "write " : "read ";
    // A rejected read with no field found reads "the unit rejected the request to read item
    // 0x2031".
    if (refusal.kind == Refusal::Kind::Rejected)
        return "the unit rejected the request to " + verb + subject;
    return "the unit refused to " + verb + subject + ": status " + hex(refusal.status, 2);
}

}  // namespace orvento::cli
