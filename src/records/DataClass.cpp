/*
 * Runs the batch engine behind every unit record. A read or write walks its queue one item at a
 * time, and each request waits for the answer the link posts to the record's window. onMessage()
 * routes that answer by object and state to parseReadAnswer() or parseWriteAnswer(). These match
 * it to the queue head, drop the head and call ReadNext() or WriteNext() for the next request. An
 * empty queue ends the batch with a notification, while fail() clears the queue and reports
 * failure. m_state keeps a read and a write from running at once. The file also holds the static
 * request builders and the helpers for answer and write values.
 */
#include "records/DataClass.h"

#include <algorithm>

#include "core/WindowMessages.h"
#include "link/MessageRecord.h"
#include "link/RecordLink.h"
#include "link/UnitProtocol.h"

namespace orvento::records {

namespace {

using link::UnitOp;

constexpr std::uint8_t kParameterType = link::kParameterMessage;
constexpr std::uint8_t kOpReadAnswer = link::answerOperation(UnitOp::ItemRead);
constexpr std::uint8_t kOpWriteAnswer = link::answerOperation(UnitOp::ItemWrite);
constexpr std::uint8_t kOpTransactionAnswer = link::answerOperation(UnitOp::UpdateTransaction);
constexpr std::size_t kMaxValueBytes = 0xFF;  // what the length byte of a write can count

}  // namespace

class CDataClass::Window final : public core::MessageWindow {
public:
    Window(core::MessageLoop& loop, CDataClass& record) : MessageWindow(loop), m_record(record) {}
    core::LResult onMessage(core::Message& msg) override { return m_record.onMessage(msg); }

private:
    CDataClass& m_record;
};

CDataClass::CDataClass(const RecordContext& context, std::uint8_t objectId,
                       std::uint32_t notifyMessage)
    : m_context(context), m_objectId(objectId), m_notifyMessage(notifyMessage) {
    // Without a loop there is no window, so id() yields kNoWindow, Register() does nothing and
    // IsConnected() is false.
    if (m_context.loop != nullptr) m_window = std::make_unique<Window>(*m_context.loop, *this);
}

CDataClass::~CDataClass() {
    // The gauge and the receiver registration go before the window member is destroyed after this
    // body.
    m_progress.reset();
    Unregister();
}

core::WindowId CDataClass::id() const {
    return m_window ? m_window->id() : core::kNoWindow;
}

bool CDataClass::setTimer(unsigned timerId, std::chrono::milliseconds interval) {
    return m_window && m_window->setTimer(timerId, interval);
}

bool CDataClass::killTimer(unsigned timerId) {
    return m_window && m_window->killTimer(timerId);
}

void CDataClass::post(core::Message msg) {
    if (m_window) m_window->post(std::move(msg));
}

void CDataClass::setLists(std::vector<std::uint16_t> readList,
                          std::vector<std::uint16_t> writeList) {
    m_readList = std::move(readList);
    m_writeList = std::move(writeList);
}

void CDataClass::Subscribe(core::WindowId window) {
    // Subscribing twice has no effect, so each subscriber gets each notification once.
    if (std::find(m_subscribers.begin(), m_subscribers.end(), window) == m_subscribers.end())
        m_subscribers.push_back(window);
}

void CDataClass::Register() {
    if (m_context.handler != nullptr && m_window) {
        m_context.handler->AddReceiver(id());
        // Set only when the receiver was actually added, so Unregister() and the destructor remove
        // only what was added.
        m_registered = true;
    }
}

void CDataClass::Unregister() {
    if (!m_registered) return;
    if (m_context.handler != nullptr) m_context.handler->RemoveReceiver(id());
    m_registered = false;
}

bool CDataClass::IsConnected() const {
    return m_window && m_context.handler != nullptr && m_context.handler->isConnected();
}

bool CDataClass::ReadAll() {
    return Read(m_readList);
}

// A running batch keeps its queue: its head is the item whose answer is awaited, and a new queue
// would leave that answer unmatched and the batch waiting for ever.
bool CDataClass::Read(std::vector<std::uint16_t> items) {
    if (m_state != Reading) m_readQueue = std::move(items);
    return StartRead();
}

bool CDataClass::WriteAll() {
    // A running write keeps its queue for the same reason a running read does. The call reports
    // success without adding anything.
    if (m_state == Writing) return true;
    m_writeQueue.clear();
    // The write list is wrapped in one update transaction: {0x2012, 0x2015} becomes {0xFFFF,
    // 0x2012, 0x2015, 0xFFFE}.
    m_writeQueue.push_back(kBeginUpdate);
    m_writeQueue.insert(m_writeQueue.end(), m_writeList.begin(), m_writeList.end());
    m_writeQueue.push_back(kEndUpdate);
    return StartWrite();
}

void CDataClass::QueueItem(std::uint16_t item) {
    // An item already queued, including one in flight, is not queued again.
    if (std::find(m_writeQueue.begin(), m_writeQueue.end(), item) == m_writeQueue.end())
        m_writeQueue.push_back(item);
}

bool CDataClass::BeginQueuedWrite() {
    // At the front, but behind a request in flight, which must stay the head to be matched.
    const bool inFlight = m_state == Writing && !m_writeQueue.empty();
    // Example: with 0x2012 in flight and 0x2015 queued, the queue becomes {0x2012, 0xFFFF,
    // 0x2015}.
    m_writeQueue.insert(m_writeQueue.begin() + (inFlight ? 1 : 0), kBeginUpdate);
    return StartWrite();
}

bool CDataClass::EndQueuedWrite() {
    m_writeQueue.push_back(kEndUpdate);
    return StartWrite();
}

void CDataClass::startProgress(std::size_t items) {
    // Sized by the queue's item count. ReadNext() and WriteNext() step the gauge once per item
    // sent or skipped.
    if (m_showProgress && m_context.gauges)
        m_progress = m_context.gauges("", 100, static_cast<int>(items), 1);
}

bool CDataClass::StartRead() {
    // Answers are routed by m_state, so a running write blocks a read and vice versa. Without a
    // connection the queue is left as it was.
    if (!IsConnected() || m_state == Writing) return false;
    if (m_state == Reading) return true;  // a running read keeps its queue
    startProgress(m_readQueue.size());
    return ReadNext();
}

bool CDataClass::StartWrite() {
    if (!IsConnected() || m_state == Reading) return false;
    if (m_state == Writing) return true;
    startProgress(m_writeQueue.size());
    return WriteNext();
}

bool CDataClass::ReadNext() {
    // The state goes Idle before readFinished(), so an override of it may start another batch.
    if (m_readQueue.empty()) {
        m_state = Idle;
        readFinished();
        m_progress.reset();
        return true;
    }
    // The head stays queued until its answer arrives; parseReadAnswer() removes it.
    SendRead(m_readQueue.front());
    if (m_progress) m_progress->step();
    m_state = Reading;
    return true;
}

bool CDataClass::WriteNext() {
    // An item this record cannot build is skipped: waiting for an answer to a request that was
    // never sent would hold the batch for ever.
    while (!m_writeQueue.empty()) {
        const std::uint16_t item = m_writeQueue.front();
        if (item == kBeginUpdate || item == kEndUpdate) {
            SendTransaction(item == kBeginUpdate ? link::kBeginUpdateFlag : link::kEndUpdateFlag);
        } else if (const auto value = encodeItem(item); !value) {
            if (m_progress) m_progress->step();
            m_writeQueue.erase(m_writeQueue.begin());
            continue;
        } else if (value->size() > kMaxValueBytes) {
            // The request's one length byte cannot count it: sent, the request would be garbled.
            m_state = Writing;
            fail();
            return true;
        } else {
            SendWrite(item, *value);
        }
        if (m_progress) m_progress->step();
        m_state = Writing;
        return true;
    }
    m_state = Idle;
    Notify(m_notifyMessage + 1, true);
    m_progress.reset();
    return true;
}

void CDataClass::readFinished() {
    Notify(m_notifyMessage, true);
}

void CDataClass::batchFailed(bool reading) {
    Notify(reading ? m_notifyMessage : m_notifyMessage + 1, false);
}

void CDataClass::Notify(std::uint32_t message, bool ok) {
    NotifyValue(message, ok ? 1 : 0);
    // Every ended batch, success or failure, clears the modified flag.
    m_modified = false;
}

void CDataClass::NotifyValue(std::uint32_t message, core::WParam value) {
    if (!m_window) return;  // a scratch record has nobody to tell
    for (core::WindowId window : m_subscribers)
        m_window->loop().post(window,
                              core::Message(message, value, static_cast<core::LParam>(id())));
}

void CDataClass::send(std::unique_ptr<core::LmuMessage> request) {
    // Without a link the request is destroyed here and no answer will come.
    if (m_context.handler != nullptr) m_context.handler->sendRecord(std::move(request));
}

std::unique_ptr<core::LmuMessage> CDataClass::readRequest(std::uint8_t objectId,
                                                          std::uint16_t item) {
    auto m = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*m, UnitOp::ItemRead, objectId);
    m->appendBytes(link::kItemReadLead.data(),
                   static_cast<std::int32_t>(link::kItemReadLead.size()));
    m->appendU16(item);
    return m;
}

std::unique_ptr<core::LmuMessage> CDataClass::writeRequest(std::uint8_t objectId,
                                                           std::uint16_t item,
                                                           std::span<const std::uint8_t> value) {
    auto m = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*m, UnitOp::ItemWrite, objectId);
    m->appendU16(item);
    // WriteNext() never passes a value longer than kMaxValueBytes, so this cast does not truncate
    // its values.
    m->appendU8(static_cast<std::uint8_t>(value.size()));
    m->appendBytes(value.data(), static_cast<std::int32_t>(value.size()));
    return m;
}

std::unique_ptr<core::LmuMessage> CDataClass::transactionRequest(std::uint8_t objectId,
                                                                 std::uint16_t flag) {
    auto m = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*m, UnitOp::UpdateTransaction, objectId);
    m->appendU16(flag);
    return m;
}

void CDataClass::SendRead(std::uint16_t item) {
    send(readRequest(m_objectId, item));
}

void CDataClass::SendTransaction(std::uint16_t flag) {
    send(transactionRequest(m_objectId, flag));
}

void CDataClass::SendWrite(std::uint16_t item, std::span<const std::uint8_t> value) {
    send(writeRequest(m_objectId, item, value));
}

core::LResult CDataClass::onMessage(core::Message& msg) {
    if (msg.id != core::WM_LMU_RECEIVED) return 0;
    if (msg.wParam == 0) {
        // A request went unanswered or could not be sent: whoever sent it, a running batch ends.
        fail();
        return 0;
    }
    // The answer is owned here and destroyed when this call returns, whether or not it matched.
    const std::unique_ptr<core::LmuMessage> answer = msg.payload.take<core::LmuMessage>();
    std::uint8_t type = 0, object = 0, operation = 0;
    // The bytes at 0, 1 and 2 are read as type, object and operation. An answer for another object
    // is left for the record it belongs to.
    if (!answer || !answer->readU8(0, type) || !answer->readU8(1, object) ||
        !answer->readU8(2, operation) || object != m_objectId)
        return 0;  // not for this record
    Parse outcome = Parse::Ignored;
    // A rejected answer fails whichever batch runs without being matched to the head. While Idle,
    // fail() ignores it.
    if (operation == link::kRejectedOperation)
        outcome = Parse::Failure;
    else if (m_state == Reading)
        outcome = parseReadAnswer(*answer);
    else if (m_state == Writing)
        outcome = parseWriteAnswer(*answer);
    // Ignored leaves the batch waiting for its own answer.
    if (outcome == Parse::Failure) fail();
    return 0;
}

CDataClass::Parse CDataClass::parseReadAnswer(const core::LmuMessage& a) {
    std::uint8_t type = 0, operation = 0;
    a.readU8(0, type);
    a.readU8(2, operation);
    if (type != kParameterType || operation != kOpReadAnswer) return Parse::Ignored;
    std::uint16_t item = 0;
    std::uint8_t length = 0, status = 0;
    // The item is at 5, the length at 7 and the status at 8. The message must be 9 + length - 4
    // bytes long: a length byte of 12 requires 17 bytes, leaving 8 value bytes from offset 9.
    if (!a.readU16(5, item) || !a.readU8(7, length) || !a.readU8(8, status) ||
        a.length() != 9 + (static_cast<std::int32_t>(length) - 4))
        return Parse::Failure;
    // An answer for another item than the head is treated as stray, not as a failure.
    if (m_readQueue.empty() || item != m_readQueue.front()) return Parse::Ignored;
    if (status != 0) {
        // A non-zero status fails the batch unless itemUnavailable() chooses to go on without the
        // item.
        if (!itemUnavailable(item)) return Parse::Failure;
    } else if (!decodeItem(item, a)) {
        return Parse::Failure;
    }
    // Only a handled head is removed. ReadNext() then sends the next item or ends the batch.
    m_readQueue.erase(m_readQueue.begin());
    ReadNext();
    return Parse::Done;
}

CDataClass::Parse CDataClass::parseWriteAnswer(const core::LmuMessage& a) {
    std::uint8_t type = 0, operation = 0;
    a.readU8(0, type);
    a.readU8(2, operation);
    if (type != kParameterType ||
        (operation != kOpWriteAnswer && operation != kOpTransactionAnswer))
        return Parse::Ignored;
    if (!canWrite()) return Parse::Failure;
    std::uint16_t field = 0;
    std::uint8_t status = 0;
    if (!a.readU16(3, field) || !a.readU8(5, status)) return Parse::Failure;
    // A transaction answer's field is its flag, and 0xFFFE + flag maps it back to the reserved
    // ids: flag 1 gives 0xFFFF and flag 0 gives 0xFFFE. The sum is kept in 32 bits, so any larger
    // flag exceeds 0xFFFF and matches no queued id.
    const std::uint32_t item =
        operation == kOpTransactionAnswer ? std::uint32_t{kEndUpdate} + field : field;
    if (m_writeQueue.empty() || item != m_writeQueue.front()) return Parse::Ignored;
    if (status != 0) return Parse::Failure;
    m_writeQueue.erase(m_writeQueue.begin());
    WriteNext();
    return Parse::Done;
}

void CDataClass::fail() {
    // With no batch running there is nothing to clear or to report.
    if (m_state == Idle) return;
    const bool reading = m_state == Reading;
    m_progress.reset();
    (reading ? m_readQueue : m_writeQueue).clear();
    m_state = Idle;
    batchFailed(reading);
}

namespace answer {

std::string text(const core::LmuMessage& a) {
    std::string out;
    // A message of 9 bytes or fewer gives an empty string.
    for (std::int32_t i = kValueOffset; i < a.length(); ++i) {
        const auto c = static_cast<char>(a.data()[i]);
        if (c == '\0') break;
        out += c;
    }
    return out;
}

std::int32_t valueLength(const core::LmuMessage& a) {
    // Clamped so that a message shorter than 9 bytes gives 0, not a negative length.
    return std::max(0, a.length() - kValueOffset);
}

bool u8(const core::LmuMessage& a, std::int32_t index, std::uint8_t& value) {
    return a.readU8(kValueOffset + index, value);
}

bool u16(const core::LmuMessage& a, std::int32_t index, std::uint16_t& value) {
    return a.readU16(kValueOffset + index, value);
}

bool i32(const core::LmuMessage& a, std::int32_t index, std::int32_t& value) {
    std::uint32_t raw = 0;
    if (!a.readU32(kValueOffset + index, raw)) return false;
    // The raw bytes are converted as unsigned, so 0xFFFFFFFF becomes -1.
    value = static_cast<std::int32_t>(raw);
    return true;
}

}  // namespace answer

ValueWriter& ValueWriter::u8(std::uint8_t v) {
    m_bytes.push_back(v);
    return *this;
}

ValueWriter& ValueWriter::u16(std::uint16_t v) {
    // High byte first: 0x1234 gives 0x12, 0x34.
    m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    m_bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    return *this;
}

ValueWriter& ValueWriter::i32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    // Also high byte first: -2 gives FF FF FF FE.
    for (int shift = 24; shift >= 0; shift -= 8)
        m_bytes.push_back(static_cast<std::uint8_t>((u >> shift) & 0xFF));
    return *this;
}

ValueWriter& ValueWriter::text(std::string_view t) {
    m_bytes.insert(m_bytes.end(), t.begin(), t.end());
    // The NUL is part of the value, so a three-character text takes four bytes.
    m_bytes.push_back(0);
    return *this;
}

}  // namespace orvento::records
