#include "link/HaldeDriver.h"

#include <algorithm>
#include <span>

#include "link/HaldeErrors.h"
#include "link/HaldeTranslation.h"
#include "link/UnitProtocol.h"

namespace orvento::link {

namespace {

constexpr const char* kThreadPrefix = "CHaldeDriver::HaldeThreadFunction() : ";
constexpr std::size_t kShownReplyBytes = 16;  // of a reply that is not one

std::span<const std::uint8_t> bytesOf(const core::LmuMessage& record) {
    return {record.data(), static_cast<std::size_t>(record.length())};
}

std::unique_ptr<core::LmuMessage> toRecord(const ByteString& bytes) {
    auto record = std::make_unique<core::LmuMessage>();
    record->appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return record;
}

std::string trimmed(const std::string& text) {
    constexpr const char* kSpace = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The description of a call that succeeded but brought back no reply.
std::string notAReply(const ByteString& reply) {
    if (reply.empty()) return "The service's reply is empty.";
    const std::size_t shown = std::min(reply.size(), kShownReplyBytes);
    std::string dump = byteDump(std::span(reply.data(), shown));
    dump.pop_back();  // the dump's last separator
    return "The service's reply does not start with \"T\": " + dump +
           (shown < reply.size() ? " ..." : "");
}

}  // namespace

CHaldeDriver::CHaldeDriver(core::MessageLoop& loop, HaldeLinkFactory linkFactory)
    : CCommDriver(loop), m_linkFactory(std::move(linkFactory)) {}

CHaldeDriver::~CHaldeDriver() {
    if (m_worker.joinable()) {
        m_events.signal(DriverEvents::Stop);
        // A prompt service lets the worker leave commissioning mode and close within the grace;
        // only a call that hangs is cut short.
        if (!waitForWorker(kStopGrace)) cancelLink();
        m_worker.join();  // the worker has released the link when it ends
    }
    m_link.reset();
}

bool CHaldeDriver::waitForWorker(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_endMutex);
    return m_ended.wait_for(lock, limit, [this] { return m_workerEnded; });
}

void CHaldeDriver::cancelLink() {
    std::lock_guard lock(m_linkMutex);
    if (m_link) m_link->Cancel();
}

DriverFactory remoteDriverFactory(HaldeLinkFactory linkFactory) {
    return [linkFactory = std::move(linkFactory)](core::MessageLoop& loop,
                                                  bool local) -> std::unique_ptr<CCommDriver> {
        if (local) return nullptr;
        return std::make_unique<CHaldeDriver>(loop, linkFactory);
    };
}

DriverFactory combinedDriverFactory(DriverFactory local, DriverFactory remote) {
    return [local = std::move(local), remote = std::move(remote)](
               core::MessageLoop& loop, bool isLocal) -> std::unique_ptr<CCommDriver> {
        const DriverFactory& factory = isLocal ? local : remote;
        if (!factory) return nullptr;
        return factory(loop, isLocal);
    };
}

void CHaldeDriver::InitSystem(CCommHandler& handler, const std::string& target) {
    if (m_worker.joinable() || m_link) return;
    attachHandler(handler);
    HResult hr = S_OK;
    if (m_linkFactory) m_link = m_linkFactory(hr);
    if (!m_link) {
        // No link object is a failure whatever the factory said.
        if (!m_linkFactory)
            hr = E_CLASS_NOT_REGISTERED;
        else if (succeeded(hr))
            hr = E_FAIL;
        const std::string description = errorDescription(hr, nullptr);
        setLastErrorText("Can not reach the Halde service\n" + descriptionLines(description));
        trace("CHaldeDriver::InitSystem() - " + description + "!");
        report(DriverEvent::Failed);
        return;
    }
    m_target = target;
    trace("CHaldeDriver::InitSystem() Halde Opened...");
    m_worker = std::thread([this] { HaldeThreadFunction(); });
}

void CHaldeDriver::HaldeThreadFunction() {
    if (openLink(trimmed(m_target))) {
        serveUntilStopped(kThreadPrefix);
        releaseLink(true);
    }
    {
        std::lock_guard lock(m_endMutex);
        m_workerEnded = true;
    }
    m_ended.notify_all();
}

bool CHaldeDriver::openLink(const std::string& target) {
    HResult hr = m_link->Open(target);
    const bool opened = succeeded(hr);
    if (m_events.take(DriverEvents::Stop)) {
        // Stopped while opening (the user cancelled): no one waits for the outcome any more.
        releaseLink(opened);
        return false;
    }
    if (opened) {
        // Only the call's result counts: it shows that requests reach the unit.
        ByteString reply;
        hr = m_link->Request(0, haldeRequest(bytesOf(unitModeRequest(kModeQuery))), reply);
    }
    if (!succeeded(hr) && m_events.take(DriverEvents::Stop)) {
        // The check failed, or was cancelled, after a stop: as above.
        releaseLink(opened);
        return false;
    }
    if (!succeeded(hr)) {
        const std::string description = describe(hr);  // while the link can still tell why
        releaseLink(opened);
        setLastErrorText("Can not open the remote unit " + target + "\n" +
                         descriptionLines(description));
        trace("CHaldeDriver open error:" + description);
        report(DriverEvent::Failed);
        return false;
    }
    setIdentification(target + " through the Halde service");
    report(DriverEvent::Opened);
    return true;
}

void CHaldeDriver::drain(bool& stopRequested) {
    std::unique_ptr<core::LmuMessage> record;
    while (nextToSend(record, stopRequested)) {
        if (record->length() < 3) continue;  // dropped without a notice
        if (auto back = exchange(*record))
            deliverReceived(std::move(back));
        else
            announceFailure(*record);
    }
}

std::unique_ptr<core::LmuMessage> CHaldeDriver::exchange(const core::LmuMessage& record) {
    const ByteString request = haldeRequest(bytesOf(record));
    if (request.empty()) return nullptr;
    ByteString reply;
    const HResult hr = m_link->Request(0, request, reply);
    if (!succeeded(hr) || !isHaldeReply(reply)) {
        const std::string description = succeeded(hr) ? notAReply(reply) : describe(hr);
        setLastErrorText(descriptionLines(description));
        trace("CHaldeDriver error:" + description);
        return nullptr;
    }
    auto back = toRecord(haldeRecord(bytesOf(record), reply));
    std::string received = "Received : " + byteDump(reply);
    if (back->length() < 3)
        received += " - Too short message (" + std::to_string(back->length()) + " bytes)";
    trace("Sent     : " + byteDump(request));
    trace(std::move(received));
    return back;
}

std::string CHaldeDriver::describe(HResult hr) {
    return errorDescription(hr, m_link.get());
}

void CHaldeDriver::releaseLink(bool close) {
    if (!m_link) return;
    if (close) m_link->Close();
    std::unique_ptr<IHaldeLink> released;
    {
        std::lock_guard lock(m_linkMutex);
        released = std::move(m_link);
    }
    released.reset();  // outside the lock: a link may still talk to the service as it goes
}

}  // namespace orvento::link
