#include "link/FbusLink.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <vector>

#include "core/WindowMessages.h"

namespace orvento::link {

namespace {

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

std::string openFailureText(const PortSpec& port) {
    if (port.device.empty()) return fbusErrorText(FbusCode::CannotOpenPort, port.number);
    return fbusBoundedText("Initialization error: Can not open port " + port.device +
                           " - may be already in use");
}

}  // namespace

// The link's one turn (an exchange, an open or a close) for the life of the scope. m_mutex is held
// when the turn is taken and when it ends.
class FbusLink::Turn {
public:
    Turn(FbusLink& link, std::unique_lock<std::mutex>& lock) : m_link(link) {
        link.m_changed.wait(lock, [&] { return !link.m_turnTaken; });
        link.m_turnTaken = true;
    }
    ~Turn() {
        m_link.m_turnTaken = false;
        m_link.m_changed.notify_all();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    FbusLink& m_link;
};

FbusLink::FbusLink() = default;

FbusLink::~FbusLink() {
    close();
}

void FbusLink::setTrace(TraceSink sink) {
    std::lock_guard lock(m_mutex);
    m_trace = std::move(sink);
    if (m_trace)
        m_session.setTrace([this](std::string_view line) { traceLine(line); });
    else
        m_session.setTrace({});
}

void FbusLink::traceLine(std::string_view line) {
    if (!m_trace) return;
    std::string stamped = timeStamp();
    stamped += ' ';
    stamped += line;
    m_trace(stamped);
}

void FbusLink::setConfiguredDevices(ConfiguredDevice configured) {
    std::lock_guard lock(m_mutex);
    m_configured = std::move(configured);
}

void FbusLink::setBusyIndicator(core::BusyIndicator* indicator) {
    std::lock_guard lock(m_mutex);
    m_busy = indicator;
}

core::BusyIndicator* FbusLink::busyIndicator() const {
    std::lock_guard lock(m_mutex);
    return m_busy;
}

bool FbusLink::isOpen() const {
    std::lock_guard lock(m_mutex);
    return m_session.isOpen();
}

bool FbusLink::deviceLost() const {
    std::lock_guard lock(m_mutex);
    return m_session.deviceLost();
}

FbusLink::Counters FbusLink::counters() const {
    std::lock_guard lock(m_mutex);
    return m_session.counters();
}

// ---------------------------------------------------------------- running the session

void FbusLink::flush() {
    while (const auto piece = m_session.output())
        m_session.written(m_port.write(piece->bytes), Clock::now());
}

bool FbusLink::runExchange(std::unique_lock<std::mutex>& lock, FbusMessage* reply,
                           FbusStatus& status) {
    for (;;) {
        if (m_closing) m_session.cancel(Clock::now());
        flush();
        if (m_session.exchangeOver()) break;
        // Sleep until the deadline, unless the reader brings the end of the exchange or an earlier
        // deadline; a later one is picked up when this one has passed.
        const auto deadline = m_session.nextDeadline();
        const auto news = [&] {
            if (m_closing || m_session.exchangeOver() || m_session.hasOutput()) return true;
            const auto next = m_session.nextDeadline();
            return next.has_value() && (!deadline || *next < *deadline);
        };
        if (deadline)
            m_changed.wait_until(lock, *deadline, news);
        else
            m_changed.wait(lock, news);
        m_session.advance(Clock::now());
    }
    return m_session.finishExchange(reply, status);
}

// ---------------------------------------------------------------- open and close

bool FbusLink::open(core::WindowHandle indicationWindow, const PortSpec& port,
                    int replyTimeoutSeconds, FbusStatus& status) {
    status = {};
    std::unique_lock lock(m_mutex);
    Turn turn(*this, lock);
    m_window = indicationWindow;
    if (replyTimeoutSeconds < 0 || replyTimeoutSeconds > kMaxReplyTimeout) {
        status.lastError = fbusLastError(FbusCode::InvalidTimeout);
        status.text =
            fbusErrorText(FbusCode::InvalidTimeout, replyTimeoutSeconds, kMaxReplyTimeout);
        return false;
    }
    if (m_port.isOpen()) closePort(lock);

    const std::string device =
        port.device.empty() ? resolvePort(port.number, m_configured) : port.device;
    core::BusyIndicator* const busy = m_busy;
    lock.unlock();
    SerialOpenFailure failure;
    int pipeFds[2] = {-1, -1};
    bool portOpened = false;
    int pipeError = 0;
    {
        const core::BusyScope busyScope(busy, core::BusyKind::Wait);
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
        lock.lock();
        return false;
    }
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];
    lock.lock();
    m_session.open(replyTimeoutSeconds);
    lock.unlock();
    // The reader keeps normal priority: it sleeps in poll() until bytes arrive and wakes at once
    // then, which is all the protocol's timing needs.
    m_reader = std::thread([this] { readerLoop(); });
    m_port.raiseDtrClearRts();
    lock.lock();
    m_session.startIdentification();
    return runExchange(lock, nullptr, status);
}

void FbusLink::close() {
    std::unique_lock lock(m_mutex);
    m_closing = true;
    m_changed.notify_all();
    {
        const Turn turn(*this, lock);
        closePort(lock);
    }
    m_closing = false;
}

void FbusLink::closePort(std::unique_lock<std::mutex>& lock) {
    m_session.close();
    const bool portWasOpen = m_port.isOpen();
    lock.unlock();
    if (m_reader.joinable()) {
        const std::uint8_t stop = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeWrite, &stop, 1);
        m_reader.join();
    }
    if (m_wakeRead >= 0) ::close(m_wakeRead);
    if (m_wakeWrite >= 0) ::close(m_wakeWrite);
    m_wakeRead = m_wakeWrite = -1;
    lock.lock();
    if (portWasOpen) traceLine("close");
    lock.unlock();
    // What is still on its way out (the acknowledgement of the unit's last answer) drains first.
    m_port.close();
    lock.lock();
}

// ---------------------------------------------------------------- sending

bool FbusLink::sendMessage(const FbusMessage* message, const FbusMessage* expected,
                           FbusMessage* reply, FbusStatus& status) {
    status = {};
    const core::BusyScope busy(busyIndicator(), core::BusyKind::Background);
    std::unique_lock lock(m_mutex);
    const Turn turn(*this, lock);
    if (!m_session.startSend(message, expected, status)) return false;
    return runExchange(lock, reply, status);
}

// ---------------------------------------------------------------- poll and filters

bool FbusLink::poll(FbusMessage* message, std::uint32_t* lastError) {
    if (lastError != nullptr) *lastError = 0;
    std::unique_lock lock(m_mutex);
    if (!m_session.isOpen()) return false;
    if (!m_session.restartPending()) return m_session.takeUnsolicited(message);
    // The unit restarted: handshake again, unless an exchange is running; then the restart stays
    // pending and that worker handshakes before its next send.
    if (m_turnTaken) return false;
    const Turn turn(*this, lock);
    m_session.startRestartHandshake();
    FbusStatus status;
    if (!runExchange(lock, nullptr, status) && lastError != nullptr)
        *lastError = fbusLastError(FbusCode::ResetTimedOut);
    return false;
}

bool FbusLink::setFilter(int operation, const FbusMessage* pattern, FbusStatus& status) {
    status = {};
    std::lock_guard lock(m_mutex);
    return m_session.setFilter(operation, pattern, status);
}

// ---------------------------------------------------------------- reader thread

void FbusLink::readerLoop() {
    std::array<std::uint8_t, 4096> buffer{};
    std::vector<FbusSession::Indication> indications;
    pollfd fds[2] = {{m_port.fd(), POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) break;  // closing
        const long n = (fds[0].revents & POLLIN) ? m_port.readAvailable(buffer) : 0;
        // The device went away (adapter unplugged, peer closed): waits end now, exchanges fail
        // at once, and the indication window hears of it.
        const bool lost = n < 0 || (n == 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)));
        if (n <= 0 && !lost) continue;
        core::WindowHandle window;
        {
            std::lock_guard lock(m_mutex);
            if (lost)
                m_session.deviceGone(Clock::now());
            else
                m_session.receive(std::span(buffer).first(static_cast<std::size_t>(n)),
                                  Clock::now());
            // Acknowledgements leave before anyone sees the message they acknowledge.
            flush();
            m_session.takeIndications(indications);
            window = m_window;
        }
        m_changed.notify_all();
        // Posted outside the lock: the indication window's thread may be calling poll() right now.
        for (const auto& indication : indications)
            window.post(
                core::Message(core::WM_FBUS_INDICATION, indication.wParam, indication.lParam));
        if (lost) break;
    }
}

}  // namespace orvento::link
