#include "link/FbusLink.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "core/Hex.h"
#include "core/WindowMessages.h"

namespace orvento::link {

namespace {

using Clock = std::chrono::steady_clock;

std::string timeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return buffer;
}

bool isRestartIndication(const FbusFrameBuffer& message) {
    return message.type() == kTypeHandshake && message.firstDataByte() == 0x01;
}

std::string openFailureText(const PortSpec& port) {
    if (port.device.empty()) return fbusErrorText(FbusCode::CannotOpenPort, port.number);
    return fbusBoundedText("Initialization error: Can not open port " + port.device +
                           " - may be already in use");
}

}  // namespace

FbusLink::FbusLink() = default;

FbusLink::~FbusLink() {
    close();
}

void FbusLink::setTrace(TraceSink sink) {
    std::lock_guard lock(m_traceMutex);
    m_trace = std::move(sink);
}

void FbusLink::setConfiguredDevices(ConfiguredDevice configured) {
    std::lock_guard lock(m_sendMutex);
    m_configured = std::move(configured);
}

void FbusLink::setBusyIndicator(core::BusyIndicator* indicator) {
    std::lock_guard lock(m_sendMutex);
    m_busy = indicator;
}

void FbusLink::trace(std::string_view what, std::span<const std::uint8_t> bytes) const {
    std::lock_guard lock(m_traceMutex);
    if (!m_trace) return;
    std::string line = timeStamp();
    line += ' ';
    line += what;
    if (!bytes.empty()) {
        line += ' ';
        line += core::toHex(bytes);
    }
    m_trace(line);
}

void FbusLink::fail(FbusStatus& status, FbusCode code, long a, long b) {
    status.lastError = fbusLastError(code);
    status.text = fbusErrorText(code, a, b);
}

bool FbusLink::isOpen() const {
    std::lock_guard lock(m_mutex);
    return m_portOpen;
}

bool FbusLink::deviceLost() const {
    std::lock_guard lock(m_mutex);
    return m_deviceLost;
}

FbusLink::Counters FbusLink::counters() const {
    std::lock_guard lock(m_mutex);
    return m_counters;
}

// ---------------------------------------------------------------- open and close

bool FbusLink::open(core::WindowHandle indicationWindow, const PortSpec& port,
                    int replyTimeoutSeconds, FbusStatus& status) {
    status = {};
    std::lock_guard send(m_sendMutex);
    {
        std::lock_guard lock(m_mutex);
        m_window = indicationWindow;
    }
    if (replyTimeoutSeconds < 0 || replyTimeoutSeconds > kMaxReplyTimeout) {
        fail(status, FbusCode::InvalidTimeout, replyTimeoutSeconds, kMaxReplyTimeout);
        return false;
    }
    m_replyTimeout = replyTimeoutSeconds;
    if (m_port.isOpen()) closeLocked();

    const std::string device =
        port.device.empty() ? resolvePort(port.number, m_configured) : port.device;
    SerialOpenFailure failure;
    int pipeFds[2] = {-1, -1};
    bool portOpened = false;
    int pipeError = 0;
    {
        const core::BusyScope busy(m_busy, core::BusyKind::Wait);
        portOpened = m_port.open(device, failure);
        if (portOpened && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
            pipeError = errno;
            portOpened = false;
        }
    }
    if (!portOpened) {
        status.systemError = failure.systemError != 0 ? failure.systemError : pipeError;
        status.device = device;
        m_port.close();
        status.lastError = fbusLastError(FbusCode::CannotOpenPort);
        status.text = openFailureText(port);
        return false;
    }
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];
    m_parser.reset();
    m_reassembler.reset();
    m_lastReceivedLength = 0;
    {
        std::lock_guard lock(m_mutex);
        m_ackState = AckState::Idle;
        m_ringCount = 0;
        m_unsolicitedCount = 0;
        m_restartPending = false;
        m_deviceLost = false;
        m_closing = false;
    }
    // The reader keeps normal priority: it sleeps in poll() until bytes arrive and wakes at once
    // then, which is all the protocol's timing needs.
    m_reader = std::thread([this] { readerLoop(); });

    m_port.raiseDtrClearRts();
    trace("write", kPreamble);
    m_port.write(kPreamble);
    {
        std::lock_guard lock(m_mutex);
        m_portOpen = true;
    }
    FbusStatus ignored;
    setFilterLocked(0, nullptr, ignored);
    sendHandshake();  // its outcome shows in the identification that follows

    FbusMessage request;
    request.assign(kTypeIdentRequest, std::array<std::uint8_t, 3>{0x00, 0x03, 0x00});
    FbusMessage expected;
    expected.assign(kTypeIdentReply, std::array<std::uint8_t, 2>{0x00, 0x03});
    FbusMessage reply;
    if (!sendLocked(&request, &expected, &reply, status)) return false;

    // The text follows the two leading bytes; it ends at its NUL and fits the caller's buffer.
    const auto text = reply.bytes().subspan(std::min<std::size_t>(2, reply.length));
    const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
    status.text = fbusBoundedText(std::string(text.begin(), end));
    m_firstExchange = false;
    return true;
}

void FbusLink::close() {
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;  // ends a running wait at once
    }
    m_changed.notify_all();
    std::lock_guard send(m_sendMutex);
    closeLocked();
    std::lock_guard lock(m_mutex);
    m_closing = false;
}

void FbusLink::closeLocked() {
    {
        std::lock_guard lock(m_mutex);
        m_ackState = AckState::Idle;
        m_portOpen = false;
    }
    if (m_reader.joinable()) {
        const std::uint8_t stop = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeWrite, &stop, 1);
        m_reader.join();
    }
    if (m_wakeRead >= 0) ::close(m_wakeRead);
    if (m_wakeWrite >= 0) ::close(m_wakeWrite);
    m_wakeRead = m_wakeWrite = -1;
    if (m_port.isOpen()) trace("close", {});
    m_port.close();
    m_firstExchange = false;
}

// ---------------------------------------------------------------- sending

bool FbusLink::sendMessage(const FbusMessage* message, const FbusMessage* expected,
                           FbusMessage* reply, FbusStatus& status) {
    status = {};
    std::lock_guard send(m_sendMutex);
    const core::BusyScope busy(m_busy, core::BusyKind::Background);
    return sendLocked(message, expected, reply, status);
}

bool FbusLink::sendLocked(const FbusMessage* message, const FbusMessage* expected,
                          FbusMessage* reply, FbusStatus& status) {
    bool restart = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_portOpen) {
            fail(status, FbusCode::NotInitialised);
            return false;
        }
        if (m_deviceLost) {
            fail(status, FbusCode::SendFailed);
            return false;
        }
        restart = m_restartPending;
        m_restartPending = false;
    }
    if (message == nullptr) {
        fail(status, FbusCode::NullPointer);
        return false;
    }
    if (message->length >= kMaxPayload ||
        (expected != nullptr && expected->length >= kMaxPayload)) {
        fail(status, FbusCode::MessageTooLong, static_cast<long>(kMaxPayload));
        return false;
    }
    // A restart announced while another exchange ran: the unit gets its handshake first.
    if (restart) sendHandshake();
    {
        std::lock_guard lock(m_mutex);
        m_ringCount = 0;  // whatever came before the request is not its answer
    }

    const std::span<const std::uint8_t> payload = message->bytes();
    const std::size_t count = fragmentCount(payload.size());
    const std::uint8_t flags = m_firstExchange ? kSeqReset : 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, kMaxSentFrame> data{};
        const std::size_t n = fragmentData(payload, i, flags, kComputerPrefix, data);
        data[n - 1] = m_sequence.next(data[n - 1]);
        std::array<std::uint8_t, kMaxSentFrame> frame{};
        const std::size_t length =
            encodeFrame(kAddrUnit, kAddrComputer, message->type, std::span(data).first(n), frame);
        if (!sendFrameWithAck(std::span(frame).first(length))) {
            fail(status, FbusCode::SendFailed);
            return false;
        }
    }
    if (!waitForReply(expected, reply)) {
        fail(status, FbusCode::NoResponse);
        return false;
    }
    status.lastError = 0;
    return true;
}

bool FbusLink::sendHandshake() {
    m_sequence.next(kSeqFirst | kSeqReset);  // the fixed frame carries sequence number 0
    return sendFrameWithAck(kHandshakeFrame);
}

bool FbusLink::writeFrame(std::span<const std::uint8_t> frame) {
    trace("write", frame);
    if (m_port.write(kPreamble, frame)) return true;
    trace("write failed");
    return false;
}

bool FbusLink::sendFrameWithAck(std::span<const std::uint8_t> frame) {
    {
        std::lock_guard lock(m_mutex);
        std::copy(frame.begin(), frame.end(), m_lastSent.begin());
        m_lastSentLength = frame.size();
        m_ackState = AckState::Waiting;
    }
    // A write that fails is tried again like one that went unacknowledged: up to kFrameWrites
    // writes, each followed by the acknowledgement wait. An acknowledgement of an earlier write
    // that arrives late still counts.
    for (int writes = 1;; ++writes) {
        const bool written = writeFrame(frame);
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kAckWait, [&] {
            return m_ackState != AckState::Waiting || m_closing || m_deviceLost;
        });
        if (m_ackState != AckState::Waiting) break;
        if (m_deviceLost) {
            m_ackState = AckState::WriteError;
            break;
        }
        if (m_closing || writes == kFrameWrites) {
            m_ackState = written ? AckState::NoAck : AckState::WriteError;
            break;
        }
        lock.unlock();
        trace(written ? "no acknowledgement, writing again" : "writing again");
    }
    std::lock_guard lock(m_mutex);
    return m_ackState == AckState::Idle;
}

const FbusMessage* FbusLink::replyPattern(const FbusMessage& request) {
    static const FbusMessage kRestart = [] {
        FbusMessage m;
        m.assign(kTypeHandshake, std::span<const std::uint8_t>{});
        return m;
    }();
    const auto p = request.bytes();
    const bool reset = request.type == 0x84 && p.size() >= 2 && p[0] == 0x0D && p[1] == 0x36;
    return reset ? &kRestart : nullptr;
}

bool FbusLink::matches(const FbusMessage& pattern, std::uint8_t type,
                       std::span<const std::uint8_t> payload) {
    if (pattern.type != type) return false;
    const std::size_t n = std::min<std::size_t>(pattern.length, kPatternCompareBytes);
    return payload.size() >= n &&
           std::equal(pattern.payload.begin(),
                      pattern.payload.begin() + static_cast<std::ptrdiff_t>(n), payload.begin());
}

bool FbusLink::waitForReply(const FbusMessage* expected, FbusMessage* reply) {
    // One fixed deadline for the whole wait, however many unrelated messages arrive meanwhile.
    const auto deadline = Clock::now() + std::chrono::seconds(m_replyTimeout);
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (m_ringCount > 0) {
            const FbusFrameBuffer& entry = m_ring[m_ringHead];
            m_ringHead = (m_ringHead + 1) % kRingSlots;
            --m_ringCount;
            // The unit's restart indication answers nothing unless asked for (a reset): the
            // request it interrupted is answered within the reply time, or fails.
            if (expected == nullptr && isRestartIndication(entry)) continue;
            if (expected == nullptr || matches(*expected, entry.type(), entry.payload())) {
                if (reply != nullptr) *reply = entry.toMessage();
                return true;
            }
        }
        if (m_ackState == AckState::NoAck || m_closing || m_deviceLost) return false;
        if (Clock::now() >= deadline) return false;
        m_changed.wait_until(lock, deadline,
                             [&] { return m_ringCount > 0 || m_closing || m_deviceLost; });
    }
}

// ---------------------------------------------------------------- poll and filters

bool FbusLink::poll(FbusMessage* message, std::uint32_t* lastError) {
    if (lastError != nullptr) *lastError = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_portOpen) return false;
        if (!m_restartPending) {
            if (m_unsolicitedCount == 0) return false;
            if (message != nullptr) *message = m_unsolicited[0];
            std::move(m_unsolicited.begin() + 1,
                      m_unsolicited.begin() + static_cast<std::ptrdiff_t>(m_unsolicitedCount),
                      m_unsolicited.begin());
            --m_unsolicitedCount;
            m_unsolicited[m_unsolicitedCount] = FbusMessage{};
            return true;
        }
    }
    // The unit restarted: handshake again, unless an exchange is running; then the restart stays
    // pending and that worker handshakes before its next send.
    std::unique_lock send(m_sendMutex, std::try_to_lock);
    if (!send.owns_lock()) return false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_portOpen || !m_restartPending) return false;
        m_restartPending = false;
    }
    trace("unit restarted, handshaking again");
    if (!sendHandshake() && lastError != nullptr)
        *lastError = fbusLastError(FbusCode::ResetTimedOut);
    return false;
}

bool FbusLink::setFilter(int operation, const FbusMessage* pattern, FbusStatus& status) {
    status = {};
    return setFilterLocked(operation, pattern, status);
}

bool FbusLink::setFilterLocked(int operation, const FbusMessage* pattern, FbusStatus& status) {
    std::lock_guard lock(m_mutex);
    if (!m_portOpen) {
        fail(status, FbusCode::NotInitialised);
        return false;
    }
    switch (operation) {
        case -1:
        case 0:
            m_filters.fill(std::nullopt);
            m_filterCount = operation;
            return true;
        case 1: {
            if (pattern == nullptr) break;
            if (m_filterCount < 0) m_filterCount = 0;
            const auto slot = std::find(m_filters.begin(), m_filters.end(), std::nullopt);
            if (slot == m_filters.end()) {
                fail(status, FbusCode::TooManyFilters);
                return false;
            }
            *slot = *pattern;
            ++m_filterCount;
            return true;
        }
        case 2: {
            if (pattern == nullptr) break;
            const auto slot = std::find_if(m_filters.begin(), m_filters.end(), [&](const auto& f) {
                return f && f->type == pattern->type && f->length == pattern->length &&
                       std::equal(f->payload.begin(), f->payload.begin() + f->length,
                                  pattern->payload.begin());
            });
            if (m_filterCount <= 0 || slot == m_filters.end()) {
                fail(status, FbusCode::FilterNotFound);
                return false;
            }
            *slot = std::nullopt;
            --m_filterCount;
            return true;
        }
        default:
            fail(status, FbusCode::InvalidParameter);
            return false;
    }
    fail(status, FbusCode::NullPointer);
    return false;
}

// ---------------------------------------------------------------- reader thread

void FbusLink::readerLoop() {
    std::array<std::uint8_t, 4096> buffer{};
    pollfd fds[2] = {{m_port.fd(), POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) break;  // closing
        const long n = (fds[0].revents & POLLIN) ? m_port.readAvailable(buffer) : 0;
        if (n > 0) {
            const auto bytes = std::span(buffer).first(static_cast<std::size_t>(n));
            trace("read ", bytes);
            m_parser.feed(bytes);
        } else if (n < 0 || (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            // The device went away (adapter unplugged, peer closed): waits end now, exchanges
            // fail at once, and the indication window hears of it.
            trace("device lost");
            core::WindowHandle window;
            {
                std::lock_guard lock(m_mutex);
                m_deviceLost = true;
                window = m_window;
            }
            m_changed.notify_all();
            window.post(core::Message(core::WM_FBUS_INDICATION, kDeviceLostIndication, 0));
            break;
        }
    }
}

void FbusLink::badFrame(std::span<const std::uint8_t> raw) {
    {
        std::lock_guard lock(m_mutex);
        ++m_counters.badFrames;
    }
    trace("bad checksum, searching again in", raw);
}

void FbusLink::frameReceived(const FrameView& frame) {
    if (frame.type() == kTypeAck) {
        std::lock_guard lock(m_mutex);
        ++m_counters.goodFrames;
        if (m_ackState != AckState::Waiting || m_lastSentLength < kHeaderSize + 1) return;
        const std::size_t sentData = m_lastSent[5];
        const std::uint8_t sentSequence = m_lastSent[kHeaderSize + sentData - 1];
        if (frame.dest() == m_lastSent[2] && frame.src() == m_lastSent[1] &&
            frame.data.size() >= 2 && frame.data[0] == m_lastSent[3] &&
            (frame.data[1] & kSeqNumberMask) == (sentSequence & kSeqNumberMask)) {
            m_ackState = AckState::Idle;
            m_changed.notify_all();
        }
        return;
    }
    if ((frame.sequence() & kSeqNoAck) == 0) {
        const auto ack = encodeAck(frame.dest(), frame.src(), frame.type(), frame.sequence());
        trace("write", ack);
        m_port.write(ack);
    }
    // The sender writes a frame again when our acknowledgement came late or got lost: acknowledged
    // once more above, it must not be delivered twice (a second copy of an answer would be taken
    // as the answer to the next request).
    const auto now = std::chrono::steady_clock::now();
    const bool repeated = frame.raw.size() == m_lastReceivedLength &&
                          std::equal(frame.raw.begin(), frame.raw.end(), m_lastReceived.begin()) &&
                          now - m_lastReceivedAt < kRepeatWindow;
    std::copy(frame.raw.begin(), frame.raw.end(), m_lastReceived.begin());
    m_lastReceivedLength = frame.raw.size();
    m_lastReceivedAt = now;
    if (repeated) {
        trace("repeated frame, not delivered again");
        std::lock_guard lock(m_mutex);
        ++m_counters.goodFrames;
        ++m_counters.repeatedFrames;
        return;
    }
    const FbusFrameBuffer* message = m_reassembler.add(frame);
    std::optional<core::Message> indication;
    core::WindowHandle window;
    {
        std::lock_guard lock(m_mutex);
        ++m_counters.goodFrames;
        m_counters.droppedFragments = m_reassembler.droppedFragments();
        if (message == nullptr) return;
        indication = deliver(*message);
        window = m_window;
    }
    // Posted outside the lock: the indication window's thread may be calling poll() right now.
    if (indication) window.post(std::move(*indication));
}

std::optional<core::Message> FbusLink::deliver(const FbusFrameBuffer& message) {
    // m_mutex is held. A full ring keeps its unread entries: the newest message is dropped.
    if (m_ringCount == kRingSlots) {
        ++m_counters.ringOverflows;
        trace("receive ring full, message dropped");
    } else {
        m_ring[(m_ringHead + m_ringCount) % kRingSlots] = message;
        ++m_ringCount;
        m_changed.notify_all();
    }

    if (isRestartIndication(message)) {
        m_restartPending = true;
        return core::Message(core::WM_FBUS_INDICATION, kRestartIndication, 1);
    }
    if (message.dest() != kAddrComputer || m_filterCount == 0) return std::nullopt;
    const auto payload = message.payload();
    const bool accepted =
        m_filterCount < 0 || std::any_of(m_filters.begin(), m_filters.end(), [&](const auto& f) {
            return f && matches(*f, message.type(), payload);
        });
    if (!accepted) return std::nullopt;
    if (m_unsolicitedCount == kUnsolicitedSlots) {
        ++m_counters.unsolicitedOverflows;
        trace("unsolicited queue full, message dropped");
        return std::nullopt;
    }
    m_unsolicited[m_unsolicitedCount++] = message.toMessage();
    return core::Message(core::WM_FBUS_INDICATION, m_unsolicitedCount, message.type());
}

}  // namespace orvento::link
