#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/LmuMessage.h"
#include "core/Prompt.h"
#include "core/StringTable.h"
#include "link/CommDriver.h"
#include "link/LinkEvents.h"
#include "link/MessageRecord.h"
#include "link/OutputWindow.h"
#include "link/RecordLink.h"
#include "link/SessionRecording.h"

namespace orvento::link {

class CCommHandler;

// The Connecting dialog as the handler uses it. Its Cancel posts LinkEvent::Cancelled to the main
// window and DriverEvent::Failed to the handler.
class ConnectProgress {
public:
    virtual ~ConnectProgress() = default;
    // Creates the modeless dialog and shows it.
    virtual void show() = 0;
    virtual bool isShowing() const = 0;
    // Posts WM_CLOSE_PROGRESS to the dialog.
    virtual void close() = 0;
};

// Creates the driver for a connection: local (serial) or remote.
using DriverFactory =
    std::function<std::unique_ptr<CCommDriver>(core::MessageLoop& loop, bool local)>;
using ConnectProgressFactory = std::function<std::unique_ptr<ConnectProgress>(CCommHandler&)>;

// The single gateway to the connected unit: owns the driver, queues records to send, hands every
// received record to each registered receiver as its own copy, and keeps the link state.
//
// Runs on the user-interface thread; drivers' workers use only DequeueSend and EnqueueReceived
// (each under its own lock, never both) and posted messages.
class CCommHandler final : public COutputWindow, public RecordLink {
public:
    struct Services {
        core::Prompt& prompt;
        const core::StringTable& strings;
        DriverFactory drivers;
        ConnectProgressFactory progress;  // may be empty: no dialog
    };

    static constexpr unsigned kSettleTimerId = 1;
    static constexpr std::chrono::milliseconds kSettleTime{25};

    CCommHandler(core::MessageLoop& loop, core::WindowHandle mainWindow, Services services);
    ~CCommHandler() override;

    // Local: the serial driver on port target; Remote: the service driver to address target.
    void Connect(ConnectionKind kind, const std::string& target);
    void Disconnect();
    void EnterCommissioningMode();
    LinkLevel linkLevel() const;
    // The link level as its number (0 to 4).
    int GetLinkLevel() const { return static_cast<int>(linkLevel()); }
    void AddReceiver(core::WindowId window) override;
    void RemoveReceiver(core::WindowId window) override;
    // Queues a request through the loop, as every sender does.
    void sendRecord(std::unique_ptr<core::LmuMessage> request) override {
        link::sendRecord(loop(), id(), std::move(request));
    }
    bool isConnected() const override { return link::isConnected(linkLevel()); }

    // For drivers' workers.
    bool DequeueSend(std::unique_ptr<core::LmuMessage>& record);
    void EnqueueReceived(std::unique_ptr<core::LmuMessage> record);
    // Drops every queued request and unread answer; each receiver hears one failure notice per
    // dropped record.
    void ClearQueues();

    // Sees every unit message that passes: a request as it is queued for the unit, an answer as
    // it is handed to the receivers (a session recording listens here). Empty: none.
    using MessageTap = std::function<void(Direction, std::span<const std::uint8_t>)>;
    void setMessageTap(MessageTap tap) { m_tap = std::move(tap); }

    LinkState linkState() const { return m_linkState; }
    bool isLocal() const { return m_isLocal; }
    CCommDriver* driver() const { return m_driver.get(); }
    // The transport's text for the last failure of the current driver, or of the last one deleted.
    std::string lastDriverError() const;
    core::Prompt& prompt() const { return m_services.prompt; }
    const core::StringTable& strings() const { return m_services.strings; }

protected:
    core::LResult onLinkMessage(core::Message& msg) override;

private:
    void OnMessageSend(std::unique_ptr<core::LmuMessage> record);
    void onReceived(core::WParam wParam, core::LParam lParam);
    void onDriverEvent(int code);
    void onTimer(unsigned timerId);
    void postMain(LinkEvent event) const;
    void closeProgress();
    void deleteDriver();

    core::WindowHandle m_mainWindow;
    Services m_services;
    std::unique_ptr<CCommDriver> m_driver;
    bool m_isLocal = true;
    LinkState m_linkState = LinkState::Disconnected;
    std::vector<core::WindowId> m_receivers;
    std::unique_ptr<ConnectProgress> m_progress;
    unsigned m_commissioningTimer = 0;
    bool m_teardownDone = false;
    std::string m_lastDriverError;
    MessageTap m_tap;

    std::mutex m_receiveLock;
    std::deque<std::unique_ptr<core::LmuMessage>> m_received;
    std::mutex m_sendLock;
    std::deque<std::unique_ptr<core::LmuMessage>> m_sendQueue;
};

}  // namespace orvento::link
