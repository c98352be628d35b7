/*
 * Keeps the link state on the user-interface thread and moves records between senders, the driver
 * and the registered receivers. Connect creates a driver through the factory and starts it. The
 * driver's posted events then move the state from Connecting to Connected. A commissioning request
 * moves it to EnteringCommissioning, and from there to Commissioning after a settle timer or to
 * CommissioningRefused. Failure or Disconnect moves it back to Disconnected. Requests arrive as
 * WM_LMU_SEND, are queued under m_sendLock and wake the driver. Answers come from the worker
 * through the receive queue and a WM_LMU_RECEIVED post, and every receiver gets its own copy. A
 * record dropped from either queue is announced as a failure.
 */
#include "link/CommHandler.h"

#include <algorithm>

#include "core/WindowMessages.h"
#include "link/MessageRecord.h"

namespace orvento::link {

CCommHandler::CCommHandler(core::MessageLoop& loop, core::WindowHandle mainWindow,
                           Services services)
    : COutputWindow(loop), m_mainWindow(mainWindow), m_services(std::move(services)) {
    // The main window learns the initial Disconnected state as soon as the handler exists.
    postMain(LinkEvent::Disconnected);
}

CCommHandler::~CCommHandler() {
    // The driver is deleted, which joins its worker, before the queues are cleared, so no worker
    // can add records to the queues once they are cleared.
    m_progress.reset();
    deleteDriver();
    ClearQueues();
}

void CCommHandler::postMain(LinkEvent event) const {
    m_mainWindow.post(core::WM_LMU_LINK_EVENT, static_cast<core::WParam>(event));
}

void CCommHandler::Connect(ConnectionKind kind, const std::string& target) {
    // A Connect while a driver already exists only clears this flag and changes nothing else.
    m_teardownDone = false;
    if (m_driver) return;
    m_linkState = LinkState::Connecting;
    postMain(LinkEvent::Connecting);
    // The dialog is created on the first connect that has a progress factory and is reused and
    // shown again by later connects.
    if (!m_progress && m_services.progress) m_progress = m_services.progress(*this);
    if (m_progress) m_progress->show();
    m_isLocal = kind == ConnectionKind::Local;
    // The factory may return null, as the local factory does for a remote connection.
    if (m_services.drivers) m_driver = m_services.drivers(loop(), m_isLocal);
    if (!m_driver) {
        // No transport of this kind in this build: the connection fails at once, and no cause
        // of an earlier connection is left to be shown for it.
        m_lastDriverError.clear();
        m_teardownDone = true;
        closeProgress();
        m_linkState = LinkState::Disconnected;
        ClearQueues();
        postMain(LinkEvent::ConnectionFailed);
        return;
    }
    // The outcome arrives later, as DriverEvent::Opened or DriverEvent::Failed handled in
    // onDriverEvent.
    m_driver->InitSystem(*this, target);
}

void CCommHandler::deleteDriver() {
    // A settle timer still running would declare commissioning mode on a link that is gone.
    if (m_commissioningTimer != 0) killTimer(m_commissioningTimer);
    m_commissioningTimer = 0;
    if (!m_driver) return;
    // The driver is stopped and its error text saved before it is destroyed, so lastDriverError
    // still answers once the driver is gone.
    m_driver->Stop();
    m_lastDriverError = m_driver->lastErrorText();
    m_driver.reset();  // waits for the worker
}

std::string CCommHandler::lastDriverError() const {
    return m_driver ? m_driver->lastErrorText() : m_lastDriverError;
}

void CCommHandler::Disconnect() {
    // Without a driver nothing is posted, so a repeated Disconnect announces Disconnected only
    // once.
    if (!m_driver) return;
    deleteDriver();
    m_linkState = LinkState::Disconnected;
    postMain(LinkEvent::Disconnected);
    ClearQueues();
}

void CCommHandler::EnterCommissioningMode() {
    // Only a connected link, or one whose last request was refused, may ask. A request while
    // entering or already in commissioning mode is ignored.
    if (!m_driver ||
        (m_linkState != LinkState::Connected && m_linkState != LinkState::CommissioningRefused))
        return;
    m_driver->RequestCommissioningMode();
    m_linkState = LinkState::EnteringCommissioning;
    postMain(LinkEvent::EnteringCommissioning);
}

// The commissioning levels appear only after the settle timer has set Commissioning. Example: a
// local link in EnteringCommissioning reports Local. Connecting, like having no driver, reports
// None.
LinkLevel CCommHandler::linkLevel() const {
    if (!m_driver) return LinkLevel::None;
    switch (m_linkState) {
        case LinkState::Connected:
        case LinkState::EnteringCommissioning:
        case LinkState::CommissioningRefused:
            return m_isLocal ? LinkLevel::Local : LinkLevel::Remote;
        case LinkState::Commissioning:
            return m_isLocal ? LinkLevel::LocalCommissioning : LinkLevel::RemoteCommissioning;
        default:
            return LinkLevel::None;
    }
}

void CCommHandler::AddReceiver(core::WindowId window) {
    // A window is registered at most once, so it gets one copy of each record.
    if (std::find(m_receivers.begin(), m_receivers.end(), window) == m_receivers.end())
        m_receivers.push_back(window);
}

void CCommHandler::RemoveReceiver(core::WindowId window) {
    std::erase(m_receivers, window);
}

// Called on the worker thread. The front record is moved out, leaving the queue without it.
bool CCommHandler::DequeueSend(std::unique_ptr<core::LmuMessage>& record) {
    std::lock_guard lock(m_sendLock);
    if (m_sendQueue.empty()) return false;
    record = std::move(m_sendQueue.front());
    m_sendQueue.pop_front();
    return true;
}

void CCommHandler::EnqueueReceived(std::unique_ptr<core::LmuMessage> record) {
    std::lock_guard lock(m_receiveLock);
    m_received.push_back(std::move(record));
}

void CCommHandler::ClearQueues() {
    // A request dropped unsent, or an answer dropped unread, leaves its sender waiting: each one
    // ends as a failed exchange, so that every waiting record ends its batch and is ready for the
    // next connection.
    std::vector<std::uint32_t> dropped;
    {
        std::lock_guard lock(m_sendLock);
        for (const auto& record : m_sendQueue)
            dropped.push_back(failureIdentifier(*record));
        m_sendQueue.clear();
    }
    {
        std::lock_guard lock(m_receiveLock);
        for (const auto& record : m_received)
            dropped.push_back(failureIdentifier(*record));
        m_received.clear();
    }
    // Posting happens after both locks are released. Each failure goes to every receiver, so 2
    // dropped records and 3 receivers make 6 posts.
    for (const std::uint32_t failure : dropped) {
        for (core::WindowId receiver : m_receivers)
            loop().post(receiver, core::Message(core::WM_LMU_RECEIVED, 0,
                                                static_cast<core::LParam>(failure)));
    }
}

core::LResult CCommHandler::onLinkMessage(core::Message& msg) {
    switch (msg.id) {
        case core::WM_LMU_SEND:
            // A WM_LMU_SEND without an LmuMessage payload is ignored.
            if (auto record = msg.payload.take<core::LmuMessage>())
                OnMessageSend(std::move(record));
            return 0;
        case core::WM_LMU_RECEIVED:
            onReceived(msg.wParam, msg.lParam);
            return 0;
        case core::WM_LMU_LINK_EVENT:
            onDriverEvent(static_cast<int>(msg.wParam));
            return 0;
        case core::WM_TIMER:
            onTimer(static_cast<unsigned>(msg.wParam));
            return 0;
        default:
            return 0;
    }
}

void CCommHandler::OnMessageSend(std::unique_ptr<core::LmuMessage> record) {
    // With no link the request fails at once. Its failure notice is posted to this window, so
    // onReceived forwards it to every receiver, and the user is warned. In every other state,
    // Connecting included, the request is queued.
    if (m_linkState == LinkState::Disconnected) {
        postTrace(handle(), "CCommHandler::OnMessageSend() : No connection.");
        post(core::Message(core::WM_LMU_RECEIVED, 0,
                           static_cast<core::LParam>(failureIdentifier(*record))));
        record.reset();
        m_services.prompt.ask(m_services.strings.text(core::strings::kDeviceNotConnected),
                              core::PromptButtons::Ok, core::PromptIcon::Warning);
        return;
    }
    // The tap sees the request before it is queued, and so before the driver can send it.
    if (m_tap)
        m_tap(Direction::ToUnit, {record->data(), static_cast<std::size_t>(record->length())});
    {
        std::lock_guard lock(m_sendLock);
        m_sendQueue.push_back(std::move(record));
    }
    if (m_driver) m_driver->SignalSend();
}

void CCommHandler::onReceived(core::WParam wParam, core::LParam lParam) {
    // The receive lock is held through the posts, so EnqueueReceived on the worker waits until the
    // receivers have been served.
    std::lock_guard lock(m_receiveLock);
    // A wParam 0 notice is a failure, and its lParam (the failure identifier) is forwarded
    // unchanged to every receiver.
    if (wParam == 0) {
        for (core::WindowId receiver : m_receivers)
            loop().post(receiver, core::Message(core::WM_LMU_RECEIVED, 0, lParam));
        return;
    }
    // A notice whose record was already dropped by ClearQueues finds the queue empty and does
    // nothing.
    if (m_received.empty()) return;
    const std::unique_ptr<core::LmuMessage> record = std::move(m_received.front());
    m_received.pop_front();
    if (m_tap)
        m_tap(Direction::FromUnit, {record->data(), static_cast<std::size_t>(record->length())});
    // Each receiver gets a fresh copy of the record; the original is freed when the function
    // returns.
    for (core::WindowId receiver : m_receivers) {
        // post() drops the copy at once when the window no longer exists.
        loop().post(receiver,
                    core::Message(core::WM_LMU_RECEIVED, 1,
                                  core::Payload(std::make_unique<core::LmuMessage>(*record))));
    }
}

void CCommHandler::closeProgress() {
    if (m_progress && m_progress->isShowing()) m_progress->close();
}

void CCommHandler::onDriverEvent(int code) {
    const auto event = static_cast<DriverEvent>(code);
    // A worker may have posted before it was stopped: news of a link that no longer exists (even
    // its failure) must not change the state. Only a failed leave is still reported.
    if (!m_driver && event != DriverEvent::LeaveFailed) return;
    switch (event) {
        case DriverEvent::Opened:
            closeProgress();
            m_linkState = LinkState::Connected;
            postMain(LinkEvent::Connected);
            return;
        case DriverEvent::Failed:
            // Teardown runs once per connection, for example when a Cancel and a device loss both
            // post Failed. Connect resets the flag.
            if (m_teardownDone) return;
            m_teardownDone = true;
            closeProgress();
            deleteDriver();
            m_linkState = LinkState::Disconnected;
            ClearQueues();
            postMain(LinkEvent::ConnectionFailed);
            return;
        case DriverEvent::CommissioningEntered:
            postMain(LinkEvent::CommissioningEntered);
            // The state stays EnteringCommissioning until the settle timer fires in onTimer. If
            // setTimer fails, no timer id is kept and the state does not advance.
            if (setTimer(kSettleTimerId, kSettleTime)) m_commissioningTimer = kSettleTimerId;
            return;
        case DriverEvent::CommissioningRefused:
            m_linkState = LinkState::CommissioningRefused;
            postMain(LinkEvent::CommissioningRefused);
            return;
        case DriverEvent::LeaveFailed:
            // This event also arrives after deleteDriver, from a worker that failed to leave
            // commissioning mode while stopping.
            postMain(LinkEvent::LeaveCommissioningFailed);
            return;
        case DriverEvent::UnitRestarted:
            // The restart ended commissioning mode: the link is an ordinary connected one again.
            if (m_linkState == LinkState::Commissioning ||
                m_linkState == LinkState::EnteringCommissioning) {
                if (m_commissioningTimer != 0) killTimer(m_commissioningTimer);
                m_commissioningTimer = 0;
                m_linkState = LinkState::Connected;
            }
            postMain(LinkEvent::UnitRestarted);
            return;
    }
}

void CCommHandler::onTimer(unsigned timerId) {
    // A timer id other than the settle timer's, or one arriving after the timer was killed, is
    // ignored.
    if (m_commissioningTimer == 0 || timerId != m_commissioningTimer) return;
    m_linkState = LinkState::Commissioning;
    postMain(LinkEvent::CommissioningActive);
    // Killing the timer after its first tick makes it fire only once.
    killTimer(m_commissioningTimer);
    m_commissioningTimer = 0;
}

}  // namespace orvento::link
