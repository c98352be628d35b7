/*
 * Simulates the unit's answers to unit messages without any I/O. handle() needs at least type,
 * object and operation bytes, takes the first row of kRoutes whose type, request operation and
 * object match, refuses changing routes outside commissioning mode and calls that row's member
 * handler. Items live in m_items under their storage key, so aliased items share one value; a
 * write is stored at once, or staged in m_staged while an update transaction is open and applied
 * in order when it ends. Each applied change increments m_changes, which a host can compare to
 * know when to save. boot() and linkOpened() drop staged writes and interrupt a download.
 */
#include "UnitModel.h"

#include <algorithm>
#include <iterator>

namespace orvento::sim {

namespace {

using link::UnitOp;

// Reads a big-endian 16-bit value from bytes[at] and bytes[at + 1], so both must exist; {0x12,
// 0x34} gives 0x1234.
std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// type object operation, then the given bytes.
Bytes answer(std::uint8_t type, std::uint8_t object, std::uint8_t operation,
             std::initializer_list<std::uint8_t> rest = {}) {
    Bytes out;
    // Exactly three header bytes plus the rest, so the vector never grows twice.
    out.reserve(3 + rest.size());
    out.push_back(type);
    out.push_back(object);
    out.push_back(operation);
    for (std::uint8_t b : rest)
        out.push_back(b);
    return out;
}

std::uint8_t high(std::uint16_t v) {
    return static_cast<std::uint8_t>(v >> 8);
}
std::uint8_t low(std::uint16_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

// The message is a request of op: its type and operation.
bool isRequest(std::span<const std::uint8_t> m, UnitOp op) {
    // Only type and operation are checked here; the object is matched by the router. The size test
    // comes first so the indexing stays in range.
    return m.size() >= 3 && m[0] == link::unitOperation(op).type &&
           m[2] == link::requestOperation(op);
}

// The item id sits in bytes 5 and 6, after the two lead bytes; readItem reads it there.
bool wellFormedRead(std::span<const std::uint8_t> m) {
    // 84 obj 17 01 00 idHi idLo
    return m.size() == 7 && isRequest(m, UnitOp::ItemRead) && m[3] == link::kItemReadLead[0] &&
           m[4] == link::kItemReadLead[1];
}

// The size test guards m[5]; the declared length n must account for every byte after it, so the
// value is exactly m[6..].
bool wellFormedWrite(std::span<const std::uint8_t> m) {
    // 84 obj 05 idHi idLo n value[n]
    return m.size() >= 6 && isRequest(m, UnitOp::ItemWrite) && m.size() == 6u + m[5];
}

Bytes readAnswer(std::span<const std::uint8_t> request, ItemStatus status,
                 std::span<const std::uint8_t> value = {}) {
    // type obj 18 01 00 idHi idLo len status value; len counts id, itself, status and value.
    Bytes out;
    // Nine bytes: three header, four copied, the length byte and the status.
    out.reserve(9 + value.size());
    out.push_back(request[0]);
    out.push_back(request[1]);
    out.push_back(link::answerOperation(UnitOp::ItemRead));
    // Copies the lead and the id (bytes 3 to 6) unchanged, so the request must already have passed
    // wellFormedRead.
    for (std::size_t i = 3; i < 7; ++i)
        out.push_back(request[i]);
    // A 10-byte value gives 14; kMaxAnswerValue keeps the sum within one byte.
    out.push_back(static_cast<std::uint8_t>(4 + value.size()));
    out.push_back(static_cast<std::uint8_t>(status));
    for (std::uint8_t b : value)
        out.push_back(b);
    return out;
}

// Echoes the id bytes 3 and 4, so the request must already have passed wellFormedWrite.
Bytes writeAnswer(std::span<const std::uint8_t> request, std::uint8_t status) {
    return answer(request[0], request[1], link::answerOperation(UnitOp::ItemWrite),
                  {request[3], request[4], status});
}

// The text an item starts with, without its NUL.
std::string initialText(ItemKey key) {
    // Assumes the key is in the catalogue. The text ends at the first zero byte, or covers the
    // whole value when there is none.
    const Bytes value = initialValue(*findItem(key), 0);
    return std::string(value.begin(), std::find(value.begin(), value.end(), 0));
}

// The largest value a read answer can carry: its length byte also counts four bytes of header.
constexpr std::size_t kMaxAnswerValue = 0xFF - 4;

}  // namespace

// handle() stops at the first matching row, so a message must not match two rows. The third field
// marks the routes that need commissioning mode: item writes, update transactions and software
// activation.
const UnitModel::Route UnitModel::kRoutes[] = {
    // Unit mode: the same request on the unit object and on the GSM receiver object.
    {UnitOp::UnitMode, kRowObject, false, &UnitModel::unitMode},
    {UnitOp::UnitMode, link::kGsmReceiverObject, false, &UnitModel::unitMode},
    {UnitOp::Reset, kRowObject, false, &UnitModel::reset},
    {UnitOp::ItemRead, kItemObjects, false, &UnitModel::readItem},
    {UnitOp::ItemWrite, kItemObjects, true, &UnitModel::writeItem},
    {UnitOp::UpdateTransaction, kItemObjects, true, &UnitModel::update},
    {UnitOp::ChannelSearch, kRowObject, false, &UnitModel::gsmReceiver},
    {UnitOp::MeasurementReport, kRowObject, false, &UnitModel::gsmReceiver},
    {UnitOp::BerMeasurement, kRowObject, false, &UnitModel::gsmReceiver},
    {UnitOp::DownloadInitiate, kRowObject, false, &UnitModel::imageRequest},
    {UnitOp::DownloadSegment, kRowObject, false, &UnitModel::imageRequest},
    {UnitOp::DownloadEnd, kRowObject, false, &UnitModel::imageRequest},
    {UnitOp::SoftwareActivation, kRowObject, true, &UnitModel::imageRequest},
    // The status views' polls; the constellation log asks for the position on its own object.
    {UnitOp::GpsStatus, kRowObject, false, &UnitModel::monitoring},
    {UnitOp::GpsStatus, link::kConstellationLogObject, false, &UnitModel::monitoring},
    {UnitOp::InstallationStatus, kRowObject, false, &UnitModel::monitoring},
    {UnitOp::ConstellationStatistics, kRowObject, false, &UnitModel::monitoring},
    {UnitOp::ConstellationHistory, kRowObject, false, &UnitModel::monitoring},
};

// Members are initialised in declaration order and m_options comes first, so the later
// initialisers read m_options rather than the moved-from parameter.
UnitModel::UnitModel(UnitOptions options)
    : m_options(std::move(options)),
      m_firmware(firmwareNumber(m_options.softwareVersion)),
      m_mode(m_options.powerUpMode),
      m_gsmCells(m_options.berErrorRate),
      m_images(initialText(kActiveImageItem), initialText(kInactiveImageItem),
               m_options.eraseSteps),
      m_monitor(m_options.monitor) {
    // Only rows without an alias get storage of their own; an aliased row reaches one of these
    // through storageKey().
    for (const ItemRow& row : itemCatalogue())
        if (row.sameAs == kNoAlias) m_items[row.key] = initialValue(row, m_firmware);
    // Replaces the catalogue's software version value with the configured text.
    m_items[kSoftwareVersionItem] = textValue(m_options.softwareVersion);
}

UnitModel::Reply UnitModel::imageRequest(const Request& request) {
    SoftwareImages::Answer a;
    // Any other operation goes to activate(); SoftwareActivation is the only other route to this
    // handler.
    switch (request.operation) {
        case link::requestOperation(UnitOp::DownloadInitiate):
            a = m_images.initiate(request.data);
            break;
        case link::requestOperation(UnitOp::DownloadSegment):
            a = m_images.segment(request.data);
            break;
        case link::requestOperation(UnitOp::DownloadEnd):
            a = m_images.end(request.data);
            break;
        default:
            a = m_images.activate(request.data);
            break;
    }
    // SoftwareImages counts its own changes; when its count moved since the last request, the
    // image items take the new names and the model counts one change.
    if (m_images.changeCount() != m_imageChanges) {
        m_imageChanges = m_images.changeCount();
        syncImageNames();
        ++m_changes;
    }
    Reply reply{{std::move(a.message)}};
    // An activation answers first and then restarts; restart itself stays false.
    reply.restartAfterAnswers = a.restart;
    return reply;
}

void UnitModel::syncImageNames() {
    m_items[kActiveImageItem] = textValue(m_images.active());
    m_items[kInactiveImageItem] = textValue(m_images.inactive());
}

Bytes UnitModel::rejection(std::span<const std::uint8_t> message) {
    // Missing bytes read as 0, so even an empty message gets a four-byte rejection.
    auto at = [&](std::size_t i) -> std::uint8_t { return i < message.size() ? message[i] : 0; };
    return answer(at(0), at(1), link::kRejectedOperation, {at(2)});
}

Bytes UnitModel::itemStatusAnswer(std::span<const std::uint8_t> message, std::uint8_t status) {
    // A read refused this way carries the status but no value.
    if (wellFormedRead(message)) return readAnswer(message, static_cast<ItemStatus>(status));
    if (wellFormedWrite(message)) return writeAnswer(message, status);
    return {};
}

UnitModel::Reply UnitModel::handle(std::span<const std::uint8_t> message) {
    // Fewer than three bytes cannot be routed.
    if (message.size() < 3) return {{rejection(message)}};
    Request request{message, message[0], message[1], message[2], message.subspan(3)};
    for (const Route& route : kRoutes) {
        const link::UnitOperation& row = link::unitOperation(route.message);
        // Matches on the row's request operation; the route's object is checked next.
        if (row.type != request.type || row.request.record != request.operation) continue;
        bool objectMatches = false;
        // kItemObjects accepts any object that has items, kRowObject only the message's own
        // object, and any other value only that exact object. For example, GpsStatus on the
        // constellation log object matches through its explicit row.
        if (route.object == kItemObjects)
            objectMatches = hasItemsOn(request.object);
        else if (route.object == kRowObject)
            objectMatches = row.object == request.object;
        else
            objectMatches = route.object == request.object;
        if (!objectMatches) continue;
        // Changing anything needs commissioning mode; a measuring unit refuses.
        if (route.commissioningOnly && !inCommissioningMode()) return {{rejection(message)}};
        return (this->*route.handler)(request);
    }
    return {{rejection(message)}};
}

UnitModel::Reply UnitModel::readItem(const Request& request) {
    // A malformed read is rejected rather than answered with an item status.
    if (!wellFormedRead(request.message)) return {{rejection(request.message)}};
    const ItemRow* row = findItem({request.object, u16(request.message, 5)});
    if (row == nullptr) return {{readAnswer(request.message, ItemStatus::UnknownItem)}};
    if (row->access == Access::WriteOnly)
        return {{readAnswer(request.message, ItemStatus::WriteOnly)}};
    // at() throws unless the constructor stored the row's storage key. A value longer than 251
    // bytes is cut so the length byte still fits.
    Bytes value = answerValue(*row, m_items.at(storageKey(*row)));
    value.resize(std::min(value.size(), kMaxAnswerValue));
    return {{readAnswer(request.message, ItemStatus::Ok, value)}};
}

UnitModel::Reply UnitModel::writeItem(const Request& request) {
    if (!wellFormedWrite(request.message)) return {{rejection(request.message)}};
    // The value bytes follow the length byte.
    const auto value = request.message.subspan(6);
    // In a write the id comes right after the operation byte, in bytes 3 and 4.
    const ItemRow* row = findItem({request.object, u16(request.message, 3)});
    ItemStatus status = ItemStatus::Ok;
    if (row == nullptr)
        status = ItemStatus::UnknownItem;
    else if (row->access == Access::ReadOnly)
        status = ItemStatus::ReadOnly;
    else
        status = checkValue(*row, value, m_firmware);

    if (status == ItemStatus::Ok) {
        const ItemKey key = storageKey(*row);
        // A staged write is not counted as a change until the transaction ends.
        if (m_transactionOpen) {
            m_staged.emplace_back(key, Bytes(value.begin(), value.end()));
        } else {
            m_items[key].assign(value.begin(), value.end());
            ++m_changes;
        }
    }
    // Refused writes still get an answer carrying their status; only malformed writes are
    // rejected.
    return {{writeAnswer(request.message, static_cast<std::uint8_t>(status))}};
}

UnitModel::Reply UnitModel::update(const Request& request) {
    // The data must be exactly the two-byte flag.
    if (request.data.size() != 2) return {{rejection(request.message)}};
    const std::uint16_t flag = u16(request.data, 0);
    ItemStatus status = ItemStatus::Ok;
    if (flag == link::kBeginUpdateFlag) {
        // A begin while one is open starts afresh: the earlier batch was abandoned unfinished.
        discardTransaction();
        m_transactionOpen = true;
    } else if (flag == link::kEndUpdateFlag) {
        if (!m_transactionOpen) {
            // Nothing to apply: the writes were discarded (reset, new link) or never staged. The
            // computer must learn that its values did not arrive.
            status = ItemStatus::NoTransaction;
        } else {
            // Writes are applied in the order they were staged, so a later write to the same key
            // wins. One change is counted for the whole batch, and none for an empty batch.
            for (auto& [key, value] : m_staged)
                m_items[key] = std::move(value);
            if (!m_staged.empty()) ++m_changes;
            discardTransaction();
        }
    } else {
        // An unknown flag gets an answer with a status, not a rejection.
        status = ItemStatus::BadValue;
    }
    // The answer echoes the flag bytes followed by the status.
    return {{answer(request.type, request.object, link::answerOperation(UnitOp::UpdateTransaction),
                    {high(flag), low(flag), static_cast<std::uint8_t>(status)})}};
}

UnitModel::Reply UnitModel::unitMode(const Request& request) {
    // The data must be exactly one mode-command byte.
    if (request.data.size() != 1) return {{rejection(request.message)}};
    switch (request.data[0]) {
        case link::kModeQuery:
            break;
        case link::kModeEnterCommissioning:
            m_mode = link::kModeCommissioning;
            break;
        case link::kModeLeaveCommissioning:
            // Leaving goes back to the power-up mode, not to whatever mode was set before.
            m_mode = m_options.powerUpMode;
            break;
        default:
            return {{rejection(request.message)}};
    }
    // Carries 0x00 and then the current mode; a query leaves the mode as it was.
    return {{answer(request.type, request.object, link::answerOperation(UnitOp::UnitMode),
                    {0x00, m_mode})}};
}

UnitModel::Reply UnitModel::reset(const Request& request) {
    // The reset's data must fit what the protocol table declares for Reset.
    if (!link::takesData(link::unitOperation(UnitOp::Reset).data, request.data))
        return {{rejection(request.message)}};
    // No answers, only the restart flag for the caller to act on.
    return {{}, true};
}

UnitModel::Reply UnitModel::gsmReceiver(const Request& request) {
    // GsmCells gets the whole message and the current mode; an empty result means it refused.
    Bytes answer = m_gsmCells.handle(request.message, m_mode);
    if (answer.empty()) return {{rejection(request.message)}};
    return {{std::move(answer)}};
}

void UnitModel::boot() {
    // Going back to the power-up mode leaves commissioning mode.
    m_mode = m_options.powerUpMode;
    m_gsmCells.boot();
    discardTransaction();
    m_images.interrupt();
    // Reads the first two bytes of each GPS item as a big-endian value, so each stored value needs
    // at least two bytes.
    m_monitor.booted(u16(m_items.at(kReceiverModeItem), 0), u16(m_items.at(kSurveyTimeItem), 0));
}

UnitModel::Reply UnitModel::monitoring(const Request& request) {
    // monitorAnswer() picks the answer by the operation byte.
    return {{monitorAnswer(m_monitor, request.operation, request.object)}};
}

void UnitModel::linkOpened() {
    discardTransaction();
    m_images.interrupt();
}

void UnitModel::discardTransaction() {
    m_transactionOpen = false;
    m_staged.clear();
}

const Bytes* UnitModel::stored(ItemKey key) const {
    const ItemRow* row = findItem(key);
    if (row == nullptr) return nullptr;
    // Aliases resolve to the shared storage, so an aliased key returns the same bytes as its
    // target.
    return &m_items.at(storageKey(*row));
}

// Only the value check applies here; access, mode and any open transaction are ignored.
ItemStatus UnitModel::set(ItemKey key, std::span<const std::uint8_t> value) {
    const ItemRow* row = findItem(key);
    if (row == nullptr) return ItemStatus::UnknownItem;
    const ItemStatus status = checkValue(*row, value, m_firmware);
    if (status != ItemStatus::Ok) return status;
    const ItemKey stored = storageKey(*row);
    m_items[stored].assign(value.begin(), value.end());
    if (stored == kSoftwareVersionItem) {
        // Drops the last byte before deriving the firmware number from the stored text.
        const auto text = value.first(value.size() - 1);
        m_firmware = firmwareNumber(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    }
    // Counts a change for every accepted set, even if the bytes are the same.
    ++m_changes;
    return ItemStatus::Ok;
}

}  // namespace orvento::sim
