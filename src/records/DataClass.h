#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/LmuMessage.h"
#include "core/MessageWindow.h"
#include "records/FieldTable.h"
#include "records/ProgressGauge.h"

namespace orvento::link {
class RecordLink;
}

namespace orvento::records {

using Bytes = std::vector<std::uint8_t>;

// What every record needs from the program: the loop, the main frame window, the link to the unit
// (absent when there is none: then no record is connected) and the status-bar gauge.
//
// A record without a loop is a scratch record: it has no window, so it neither sends nor hears
// anything, but it holds values, takes them through its setters, queues their items and encodes
// them like any other (what a dry run of a write needs).
struct RecordContext {
    core::MessageLoop* loop = nullptr;
    core::WindowHandle mainFrame{};
    link::RecordLink* handler = nullptr;
    GaugeFactory gauges{};
};

// Base of the unit parameter records. A record holds local copies of numbered items of one unit
// object and reads or writes them in batches: one request in flight, each answer matched to the
// head of the read or write queue, the outcome posted to subscribed windows as notifyMessage (read)
// or notifyMessage + 1 (write) with wParam 1 for success, 0 for failure, and lParam = the record's
// window id.
//
// A write queue may hold the reserved ids kBeginUpdate and kEndUpdate, sent as the begin and end
// update transaction.
class CDataClass {
public:
    static constexpr std::uint16_t kBeginUpdate = 0xFFFF;
    static constexpr std::uint16_t kEndUpdate = 0xFFFE;

    enum State { Idle = 0, Reading = 1, Writing = 2 };

    CDataClass(const RecordContext& context, std::uint8_t objectId, std::uint32_t notifyMessage);
    CDataClass(const CDataClass&) = delete;
    CDataClass& operator=(const CDataClass&) = delete;
    virtual ~CDataClass();

    // The record's window on the loop, which the link delivers answers to (kNoWindow for a scratch
    // record).
    core::WindowId id() const;

    void Subscribe(core::WindowId window);
    void Register();
    void Unregister();
    bool IsConnected() const;
    bool IsModified() const { return m_modified; }

    bool ReadAll();
    bool Read(std::vector<std::uint16_t> items);
    bool WriteAll();
    void QueueItem(std::uint16_t item);
    bool BeginQueuedWrite();
    bool EndQueuedWrite();

    virtual bool StartRead();
    virtual bool ReadNext();
    virtual bool StartWrite();
    virtual bool WriteNext();

    State state() const { return m_state; }
    std::uint8_t objectId() const { return m_objectId; }
    std::uint32_t notifyMessage() const { return m_notifyMessage; }
    const std::vector<std::uint16_t>& readList() const { return m_readList; }
    const std::vector<std::uint16_t>& writeList() const { return m_writeList; }
    const std::vector<std::uint16_t>& readQueue() const { return m_readQueue; }
    const std::vector<std::uint16_t>& writeQueue() const { return m_writeQueue; }
    bool showProgress() const { return m_showProgress; }
    void setShowProgress(bool show) { m_showProgress = show; }

    // The requests of a record of object objectId: item read, item write, begin (flag 1) or end
    // (flag 0) update.
    static std::unique_ptr<core::LmuMessage> readRequest(std::uint8_t objectId, std::uint16_t item);
    static std::unique_ptr<core::LmuMessage> writeRequest(std::uint8_t objectId, std::uint16_t item,
                                                          std::span<const std::uint8_t> value);
    static std::unique_ptr<core::LmuMessage> transactionRequest(std::uint8_t objectId,
                                                                std::uint16_t flag);

    // The record's items, field by field (empty for a record without items).
    virtual std::span<const FieldRow> fields() const { return {}; }
    // What the record posts to its subscribers when a read or a write ends.
    Notifications notifications() const {
        return {m_notifyMessage, canWrite() ? m_notifyMessage + 1 : 0};
    }

    // The value bytes the record writes for item (empty optional: an item it does not write), laid
    // out by the field table.
    virtual std::optional<Bytes> encodeItem(std::uint16_t item) const;

    // Handles a message of the record's window; a record with messages of its own (timers, posts
    // to itself) handles those and passes the rest on.
    virtual core::LResult onMessage(core::Message& msg);

protected:
    enum class Parse { Ignored, Failure, Done };

    // Stores the value of a read answer (value from body offset 9 of answer) in the fields the
    // table reads from item. False: the value cannot be taken, the batch fails.
    virtual bool decodeItem(std::uint16_t item, const core::LmuMessage& answer);
    // Sets the fields read from item to "N/A".
    void markUnavailable(std::uint16_t item);
    // A read answer with a non-zero status: true to go on without the item (after marking it
    // unavailable), false to fail the batch (the default).
    virtual bool itemUnavailable(std::uint16_t item) {
        (void)item;
        return false;
    }
    virtual bool canWrite() const { return true; }
    // The read queue ran empty: by default subscribers hear of the success.
    virtual void readFinished();
    // A batch failed: by default subscribers hear of the failure.
    virtual void batchFailed(bool reading);

    void setModified() { m_modified = true; }
    void Notify(std::uint32_t message, bool ok);
    // Posts message with wParam = value to the subscribers (a progress figure, say).
    void NotifyValue(std::uint32_t message, core::WParam value);
    // Hands a request to the handler (it owns it then).
    void send(std::unique_ptr<core::LmuMessage> request);
    void SendRead(std::uint16_t item);
    void SendTransaction(std::uint16_t flag);
    void SendWrite(std::uint16_t item, std::span<const std::uint8_t> value);
    void removeProgress() { m_progress.reset(); }
    void setLists(std::vector<std::uint16_t> readList, std::vector<std::uint16_t> writeList);
    void clearWriteQueue() { m_writeQueue.clear(); }
    void clearReadQueue() { m_readQueue.clear(); }
    core::WindowHandle mainFrame() const { return m_context.mainFrame; }
    // Timers and posts of the record's own window; a scratch record has none (false, nothing).
    bool setTimer(unsigned timerId, std::chrono::milliseconds interval);
    bool killTimer(unsigned timerId);
    void post(core::Message msg);

private:
    void startProgress(std::size_t items);
    Parse parseReadAnswer(const core::LmuMessage& answer);
    Parse parseWriteAnswer(const core::LmuMessage& answer);
    void fail();

    // The window through which the loop reaches the record.
    class Window;

    RecordContext m_context;
    std::unique_ptr<Window> m_window;
    bool m_registered = false;
    bool m_modified = false;
    bool m_showProgress = true;
    std::uint8_t m_objectId = 0;
    std::uint32_t m_notifyMessage = 0;
    std::vector<core::WindowId> m_subscribers;
    std::vector<std::uint16_t> m_readList;
    std::vector<std::uint16_t> m_writeList;
    std::vector<std::uint16_t> m_readQueue;
    std::vector<std::uint16_t> m_writeQueue;
    std::unique_ptr<ProgressGauge> m_progress;
    State m_state = Idle;
};

// Reading item values out of a read answer (value from offset 9).
namespace answer {
inline constexpr std::int32_t kValueOffset = 9;
// The text from offset 9 to its NUL or the end of the message.
std::string text(const core::LmuMessage& answer);
// The number of value bytes.
std::int32_t valueLength(const core::LmuMessage& answer);
bool u8(const core::LmuMessage& answer, std::int32_t index, std::uint8_t& value);
bool u16(const core::LmuMessage& answer, std::int32_t index, std::uint16_t& value);
bool i32(const core::LmuMessage& answer, std::int32_t index, std::int32_t& value);
}  // namespace answer

// Building item values for write requests.
class ValueWriter {
public:
    ValueWriter& u8(std::uint8_t v);
    ValueWriter& u16(std::uint16_t v);
    ValueWriter& i32(std::int32_t v);
    ValueWriter& text(std::string_view t);  // the characters and a NUL
    Bytes take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

}  // namespace orvento::records
