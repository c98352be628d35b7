/*
 * Tests the remote driver that reaches a unit through the Halde service, with FakeService behind
 * the link objects the driver creates. FakeService logs every link call, answers the unit's mode
 * requests and echoes other requests. It also lets a test script answers, hold Open, or hang one
 * request until Cancel. HaldeRig builds a CCommHandler on a test loop with that service, connects,
 * sends records and collects traces. Each test then compares the call log, the receiver's records,
 * the link level, the main window's events and the error texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include "LinkTestWindows.h"
#include "core/Hex.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "link/CommHandler.h"
#include "link/HaldeDriver.h"
#include "link/HaldeErrors.h"
#include "link/MessageRecord.h"

namespace orvento::link {
namespace {

using namespace std::chrono_literals;
using test::EventWindow;
using test::ReceiverWindow;
using test::record;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Longer than any test waits for a call to end; a held call gives up after it.
constexpr auto kNeverAnswered = 5s;
// Cancel and Disconnect return within this whatever the service does.
constexpr auto kPromptReturn = 500ms;

// What a script gives back for one request: the call's result code and the bytes written into the
// reply.
struct Outcome {
    HResult hr = S_OK;
    Bytes reply;
};

// The service and the unit behind it, as the driver's link objects see them, and a log of every
// call. The test sets it up and reads the log while the driver's worker calls into it.
//
// The unit keeps a mode: the mode query (53 03 00) answers 54 04 00 mode, entering (53 03 03)
// sets mode 01, leaving (53 03 01) sets mode 05. Any other request is echoed with "T" and an extra
// 00. A script, when set, answers first; seen counts the requests with the same bytes so far,
// this one included.
//
// Cancel (from any thread) ends a held Open and a hanging request with E_ABORT, and every later
// Open and Request fails at once with E_ABORT, as the interface asks. A call held or hanging
// gives up by itself after kNeverAnswered, so that a driver that never cancels fails the test
// instead of blocking it.
class FakeService {
public:
    using Script = std::function<std::optional<Outcome>(const Bytes& request, int seen)>;

    // Handed back by create through its out parameter; a failure here makes create return no link.
    std::atomic<HResult> createResult{S_OK};
    // Makes create return no link even though createResult reports success.
    std::atomic<bool> createNothing{false};
    // Returned by Open once it is neither held nor cancelled.
    std::atomic<HResult> openResult{S_OK};
    // Returned by getLastError, which copies the stored error out only when this value is a
    // success.
    std::atomic<HResult> lastErrorResult{S_OK};
    // The unit's current mode, read and changed by answer on the worker and set by tests before
    // connecting; atomic for that reason.
    std::atomic<std::uint8_t> mode{0x14};

    void setScript(Script script) {
        std::lock_guard lock(m_mutex);
        m_script = std::move(script);
    }
    void setLastError(HaldeLastError error) {
        std::lock_guard lock(m_mutex);
        m_lastError = std::move(error);
    }
    // Requests with these bytes wait until cancelled.
    void hangOn(Bytes request) {
        std::lock_guard lock(m_mutex);
        m_hanging = std::move(request);
    }
    // Open waits until released or cancelled.
    void holdOpen() {
        std::lock_guard lock(m_mutex);
        m_holdOpen = true;
    }
    void releaseOpen() {
        {
            std::lock_guard lock(m_mutex);
            m_holdOpen = false;
        }
        m_changed.notify_all();
    }

    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        // Strips the 8 characters of "Request ", so "Request 53 03 00" becomes "53 03 00".
        for (const auto& call : calls())
            if (call.starts_with("Request ")) out.push_back(call.substr(8));
        return out;
    }
    // m_created is atomic, so this is read without the lock.
    int created() const { return m_created; }
    int cancels() const {
        std::lock_guard lock(m_mutex);
        return m_cancels;
    }
    int destroyed() const {
        std::lock_guard lock(m_mutex);
        return m_destroyed;
    }
    bool allFlagsZero() const {
        std::lock_guard lock(m_mutex);
        return m_nonZeroFlags == 0;
    }
    // The threads that called the link objects (creation aside) or destroyed them.
    std::set<std::thread::id> linkThreads() const {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    // Returns false if the exact call string is not logged within limit; note wakes this wait on
    // every new call.
    bool waitForCall(const std::string& call, std::chrono::milliseconds limit = 10s) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            return std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end();
        });
    }

    // The link objects' side.
    std::unique_ptr<IHaldeLink> create(HResult& hr);
    HResult open(const std::string& target) {
        std::unique_lock lock(m_mutex);
        note("Open " + target);
        // wait_for releases the mutex while waiting, so cancel, releaseOpen and the log readers
        // can run; an uncancelled held Open ends with the no-answer error after kNeverAnswered.
        if (!m_changed.wait_for(lock, kNeverAnswered, [&] { return !m_holdOpen || m_cancelled; }))
            return serviceError(kServiceNoAnswer);
        // A cancel wins over openResult even when the hold was released first, as long as it lands
        // before this returns.
        return m_cancelled ? E_ABORT : openResult.load();
    }
    HResult close() {
        std::lock_guard lock(m_mutex);
        note("Close");
        return S_OK;
    }
    HResult request(std::uint32_t flags, const ByteString& request, ByteString& reply) {
        Script script;
        int seen = 0;
        {
            std::unique_lock lock(m_mutex);
            const std::string call = "Request " + core::toHex(request);
            // Counted before this call is logged, so the first request with given bytes sees 1 and
            // the second sees 2.
            seen = 1 + static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call));
            note(call);
            // Any non-zero flags value is counted; allFlagsZero reports whether there were none.
            if (flags != 0) ++m_nonZeroFlags;
            // Cancel is sticky: a request after it is still logged but fails at once with E_ABORT,
            // without reaching the script.
            if (m_cancelled) return E_ABORT;
            if (request == m_hanging) {
                if (!m_changed.wait_for(lock, kNeverAnswered, [&] { return m_cancelled; }))
                    return serviceError(kServiceNoAnswer);
                return E_ABORT;
            }
            // The script is copied under the lock and run after the lock is released, so a script
            // that sleeps does not block cancel, the log readers or waitForCall.
            script = m_script;
        }
        if (script) {
            // A script returning nullopt hands the request on to the default answers.
            if (auto outcome = script(request, seen)) {
                reply = outcome->reply;
                return outcome->hr;
            }
        }
        return answer(request, reply);
    }
    HResult getLastError(HaldeLastError& error) {
        std::lock_guard lock(m_mutex);
        note("GetLastError");
        if (succeeded(lastErrorResult)) error = m_lastError;
        return lastErrorResult;
    }
    void cancel() {
        {
            std::lock_guard lock(m_mutex);
            ++m_cancels;
            // Stays set for the rest of the service's life; nothing clears it.
            m_cancelled = true;
        }
        m_changed.notify_all();
    }
    void linkDestroyed() {
        std::lock_guard lock(m_mutex);
        ++m_destroyed;
        m_threads.insert(std::this_thread::get_id());
        m_changed.notify_all();
    }

private:
    // Called with m_mutex held; logs the call, records the calling thread and wakes every waiter.
    void note(std::string call) {
        m_calls.push_back(std::move(call));
        m_threads.insert(std::this_thread::get_id());
        m_changed.notify_all();
    }
    HResult answer(const ByteString& request, ByteString& reply) {
        // Only a three-byte request beginning 53 03 is a mode request; a longer one such as 53 03
        // 00 10 falls through to the echo.
        if (request.size() == 3 && request[0] == 0x53 && request[1] == 0x03) {
            if (request[2] == 0x03) mode = 0x01;
            if (request[2] == 0x01) mode = 0x05;
            // For example, entering gives 54 04 00 01 and a later query returns the same bytes.
            reply = {0x54, 0x04, 0x00, mode};
            return S_OK;
        }
        // Echo: 53 99 07 comes back as 54 99 07 00.
        reply = request;
        reply[0] = 0x54;
        reply.push_back(0x00);
        return S_OK;
    }

    // Guards every member below except the atomics.
    mutable std::mutex m_mutex;
    // Notified on each logged call, cancel, release of Open and link destruction; waitForCall and
    // the held calls wait on it.
    mutable std::condition_variable m_changed;
    Script m_script;
    HaldeLastError m_lastError;
    bool m_holdOpen = false;
    // The bytes of the one request that hangs, compared by value with each request.
    Bytes m_hanging;
    bool m_cancelled = false;
    int m_cancels = 0;
    std::vector<std::string> m_calls;
    // Atomic because create bumps it without taking the lock.
    std::atomic<int> m_created{0};
    int m_destroyed = 0;
    int m_nonZeroFlags = 0;
    // Filled by note and linkDestroyed; create does not add to it.
    std::set<std::thread::id> m_threads;
};

// Forwards every IHaldeLink call to its FakeService and reports its own destruction there, so the
// service must outlive each link.
class FakeLink final : public IHaldeLink {
public:
    explicit FakeLink(FakeService& service) : m_service(service) {}
    ~FakeLink() override { m_service.linkDestroyed(); }
    HResult Open(const std::string& target) override { return m_service.open(target); }
    HResult Close() override { return m_service.close(); }
    HResult Request(std::uint32_t flags, const ByteString& request, ByteString& reply) override {
        return m_service.request(flags, request, reply);
    }
    HResult GetLastError(HaldeLastError& error) override { return m_service.getLastError(error); }
    void Cancel() override { m_service.cancel(); }

private:
    FakeService& m_service;
};

// Counts every attempt, failed ones included; returns a link only when createResult succeeds and
// createNothing is false.
std::unique_ptr<IHaldeLink> FakeService::create(HResult& hr) {
    ++m_created;
    hr = createResult;
    if (!succeeded(hr) || createNothing) return nullptr;
    return std::make_unique<FakeLink>(*this);
}

// The returned factory holds the service by reference, so the service must outlive it and every
// driver built from it.
HaldeLinkFactory factoryOf(FakeService& service) {
    return [&service](HResult& hr) { return service.create(hr); };
}

// Copies length() bytes starting at data().
Bytes bytesOf(const core::LmuMessage& m) {
    return Bytes(m.data(), m.data() + m.length());
}

// A handler whose remote driver talks to the fake service, on the test loop.
struct HaldeRig {
    // drivers: the remote drivers on the fake service unless a test brings its own factory.
    void makeHandler(core::PromptAnswer answer = core::PromptAnswer::Yes,
                     DriverFactory drivers = {}) {
        // Rebuilt on each call, so the prompt answer can differ per handler.
        prompt = std::make_unique<test::ScriptedPrompt>(answer);
        // An empty drivers argument selects remote drivers whose links come from this rig's
        // service.
        handler = std::make_unique<CCommHandler>(
            loop, main.handle(),
            CCommHandler::Services{
                *prompt, strings, drivers ? drivers : remoteDriverFactory(factoryOf(service)), {}});
        handler->AddReceiver(receiver.id());
        // Collects every trace line in order for traced and tracedStarting.
        handler->setTraceSink([this](std::string_view t) { traces.emplace_back(t); });
    }
    bool waitEvent(LinkEvent e) {
        // Pumps the test loop until the main window has seen e, giving up after 10 s.
        return loop.runUntil([&] { return main.saw(e); }, 10s);
    }
    void connect(const std::string& target = "unit-7") {
        // Builds a default handler only when none exists; a test that needs another prompt answer
        // or factory calls makeHandler first.
        if (!handler) makeHandler();
        handler->Connect(ConnectionKind::Remote, target);
        ASSERT_TRUE(waitEvent(LinkEvent::Connected));
    }
    void enterCommissioning() { ASSERT_TRUE(test::enterCommissioning(loop, main, *handler)); }
    void send(std::initializer_list<std::uint8_t> bytes) {
        sendRecord(loop, handler->id(), record(bytes));
    }
    bool traced(const std::string& text) const {
        return std::find(traces.begin(), traces.end(), text) != traces.end();
    }
    bool tracedStarting(const std::string& start) const {
        return std::any_of(traces.begin(), traces.end(),
                           [&](const std::string& t) { return t.starts_with(start); });
    }

    // Declared first so it is destroyed last: handler, declared last, is destroyed first and
    // releases its links while the service they refer to still exists.
    FakeService service;
    core::TestLoop loop;
    EventWindow main{loop};
    ReceiverWindow receiver{loop};
    core::StringTable strings;
    std::vector<std::string> traces;
    std::unique_ptr<test::ScriptedPrompt> prompt;
    std::unique_ptr<CCommHandler> handler;
};

// Gives each TEST_F its own rig, built fresh for the test.
class HaldeDriverTest : public ::testing::Test, public HaldeRig {};

// The mode query bytes, which the driver also sends as the link check after Open, so it appears in
// requests() once per check.
const std::string kCheck = "53 03 00";

TEST(HaldeDriverCreationTest, NoLinkObjectFailsTheConnection) {
    struct Case {
        const char* name;
        HResult createResult;
        bool createNothing;
        bool noFactory;
        HResult described;
    };
    // described names the error whose description both the first trace and lastDriverError must
    // carry; a null link with a success code is described as E_FAIL, and a missing link factory as
    // E_CLASS_NOT_REGISTERED.
    const Case cases[] = {
        {"service unreachable", E_SERVER_UNAVAILABLE, false, false, E_SERVER_UNAVAILABLE},
        {"nothing created, yet success", S_OK, true, false, E_FAIL},
        {"no way to create links", S_OK, false, true, E_CLASS_NOT_REGISTERED},
    };
    for (const auto& c : cases) {
        HaldeRig t;
        t.service.createResult = c.createResult;
        t.service.createNothing = c.createNothing;
        // remoteDriverFactory({}) leaves the driver with no link factory; an empty DriverFactory
        // makes makeHandler use the rig's service.
        t.makeHandler(core::PromptAnswer::Yes,
                      c.noFactory ? remoteDriverFactory({}) : DriverFactory{});
        t.handler->Connect(ConnectionKind::Remote, "unit-7");
        ASSERT_TRUE(t.waitEvent(LinkEvent::ConnectionFailed)) << c.name;
        EXPECT_EQ(t.handler->driver(), nullptr) << c.name;
        EXPECT_EQ(t.handler->linkState(), LinkState::Disconnected) << c.name;
        // No link object ever exists, so the service logs no call at all.
        EXPECT_TRUE(t.service.calls().empty()) << c.name;
        const std::string description = systemErrorDescription(c.described);
        ASSERT_FALSE(t.traces.empty()) << c.name;
        EXPECT_EQ(t.traces[0], "CHaldeDriver::InitSystem() - " + description + "!") << c.name;
        EXPECT_EQ(t.handler->lastDriverError(),
                  "Can not reach the Halde service\n" + descriptionLines(description))
            << c.name;
    }
}

// Open failing, or the link check after it: the service's reason is asked for while the link still
// exists, an opened target is closed again, and the link object is released.
TEST(HaldeDriverOpenTest, FailingToOpenOrCheckTearsDown) {
    const HResult unknown = serviceError(kServiceUnknownTarget);
    const HaldeLastError reason{2, 5, 0x10, "Target unit-7 is unknown."};
    struct Case {
        const char* name;
        HResult openResult;
        std::optional<Outcome> check;
        std::vector<std::string> calls;
        std::string description;
    };
    // GetLastError is expected only when the failing result is a service error, and Close only
    // when Open itself succeeded.
    const Case cases[] = {
        {"open fails",
         unknown,
         std::nullopt,
         {"Open unit-7", "GetLastError"},
         serviceErrorDescription(unknown, reason)},
        {"check fails",
         S_OK,
         Outcome{E_FAIL, {}},
         {"Open unit-7", "Request 53 03 00", "Close"},
         systemErrorDescription(E_FAIL)},
        {"check fails with the service's reason",
         S_OK,
         Outcome{unknown, {}},
         {"Open unit-7", "Request 53 03 00", "GetLastError", "Close"},
         serviceErrorDescription(unknown, reason)},
    };
    for (const auto& c : cases) {
        HaldeRig t;
        t.service.openResult = c.openResult;
        t.service.setLastError(reason);
        // Every request, the link check included, gets the case's outcome; nullopt falls through
        // to the default answer.
        t.service.setScript([&c](const Bytes&, int) { return c.check; });
        t.makeHandler();
        t.handler->Connect(ConnectionKind::Remote, "unit-7");
        ASSERT_TRUE(t.waitEvent(LinkEvent::ConnectionFailed)) << c.name;
        EXPECT_FALSE(t.main.saw(LinkEvent::Connected)) << c.name;
        EXPECT_EQ(t.handler->driver(), nullptr) << c.name;
        EXPECT_EQ(t.service.calls(), c.calls) << c.name;
        // Exactly one link object is released on every failure path.
        EXPECT_EQ(t.service.destroyed(), 1) << c.name;
        EXPECT_TRUE(t.traced("CHaldeDriver open error:" + c.description)) << c.name;
        EXPECT_EQ(t.handler->lastDriverError(),
                  "Can not open the remote unit unit-7\n" + descriptionLines(c.description))
            << c.name;
    }
}

TEST_F(HaldeDriverTest, ConnectsToTheTrimmedTargetAfterTheLinkCheck) {
    // The spaces and tab around the target are stripped before it reaches Open.
    connect("  unit-7 \t");
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"Open unit-7", "Request " + kCheck}));
    // Level 2 once connected; entering commissioning mode raises it to 4 in later tests.
    EXPECT_EQ(handler->GetLinkLevel(), 2);
    EXPECT_FALSE(handler->isLocal());
    EXPECT_EQ(handler->driver()->identification(), "unit-7 through the Halde service");
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces[0], "CHaldeDriver::InitSystem() Halde Opened...");
    handler->Disconnect();
    EXPECT_EQ(service.calls().back(), "Close");
    EXPECT_EQ(service.destroyed(), 1);
    EXPECT_TRUE(service.allFlagsZero());
    // Created on this thread, used and released only by the worker.
    const auto threads = service.linkThreads();
    EXPECT_EQ(threads.size(), 1u);
    // create is not logged as a thread, so the single recorded thread is the worker and never the
    // test's own.
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(HaldeDriverTest, OnlyTheLinkChecksResultCounts) {
    // Every request, the check included, gets a reply that is not a T reply; the connection still
    // comes up because only the check's result code decides.
    service.setScript([](const Bytes&, int) { return Outcome{S_OK, {0x00}}; });
    connect();
    EXPECT_EQ(handler->GetLinkLevel(), 2);
}

TEST_F(HaldeDriverTest, DrainsInOrderTranslatingBothWays) {
    // Only the first record's request gets a scripted reply; the rest reach the default echo.
    service.setScript([](const Bytes& request, int) -> std::optional<Outcome> {
        if (request == Bytes{0x53, 0x54, 0x00, 0x10})
            return Outcome{S_OK, {0x54, 0x57, 0x00, 0x10, 0x2A}};
        return std::nullopt;
    });
    connect();
    // Goes out as 53 54 00 10; the reply 54 57 00 10 2A comes back as the record 84 05 18 00 10
    // 2A.
    send({0x84, 0x05, 0x17, 0x00, 0x10});
    send({0x84, 0x05});  // two bytes: dropped without a notice
    // Goes out as 53 63 01; the echo 54 63 01 00 comes back as 83 00 14 01 00.
    send({0x83, 0x00, 0x14, 0x01});
    send({0x84, 0x06, 0x99, 0x07});  // an operation in neither table
    // Four records sent but three replies, since the two-byte record never reaches the service.
    ASSERT_TRUE(loop.runUntil([&] { return receiver.records.size() == 3; }, 10s));
    // The requests keep the order in which the records were sent.
    EXPECT_EQ(service.requests(),
              (std::vector<std::string>{kCheck, "53 54 00 10", "53 63 01", "53 99 07"}));
    EXPECT_EQ(bytesOf(*receiver.records[0]), (Bytes{0x84, 0x05, 0x18, 0x00, 0x10, 0x2A}));
    EXPECT_EQ(bytesOf(*receiver.records[1]), (Bytes{0x83, 0x00, 0x14, 0x01, 0x00}));
    EXPECT_EQ(bytesOf(*receiver.records[2]), (Bytes{0x84, 0x06, 0x99, 0x07, 0x00}));
    EXPECT_TRUE(receiver.failures.empty());
    // Runs the loop until idle so every trace from the exchange has reached the sink before the
    // checks.
    loop.runUntilIdle();
    EXPECT_TRUE(traced("Sent     : 0x53 0x54 0x00 0x10 "));
    EXPECT_TRUE(traced("Received : 0x54 0x57 0x00 0x10 0x2A "));
}

TEST_F(HaldeDriverTest, ASingleTGivesATwoByteRecord) {
    service.setScript([](const Bytes& request, int) -> std::optional<Outcome> {
        // Answers the 53 54 request with a lone 54 and nothing after it.
        if (request[1] == 0x54) return Outcome{S_OK, {0x54}};
        return std::nullopt;
    });
    connect();
    send({0x84, 0x05, 0x17, 0x00, 0x10});
    ASSERT_TRUE(loop.runUntil([&] { return !receiver.records.empty(); }, 10s));
    // Only the record's two header bytes 84 05 remain, which the trace reports as 2 bytes.
    EXPECT_EQ(bytesOf(*receiver.records[0]), (Bytes{0x84, 0x05}));
    loop.runUntilIdle();
    EXPECT_TRUE(traced("Received : 0x54  - Too short message (2 bytes)"));
}

// A request that fails, or brings back no "T" reply: every receiver gets the failure notice, the
// user the reason, and the link stays up for the next record.
TEST(HaldeDriverRequestTest, AFailedRequestIsAnnouncedAndTheLinkStaysUp) {
    const HResult noAnswer = serviceError(kServiceNoAnswer);
    const HaldeLastError reason{0, 0, 0, "The unit did not answer within 2 s."};
    const std::string unanswered = serviceErrorDescription(noAnswer, reason);
    // The descriptions are views: g++ 12 at -O3 falsely warns that the reply vectors may be used
    // uninitialized when strings are built after them in the table.
    struct Case {
        const char* name;
        Outcome outcome;
        std::string_view description;
    };
    // Each case fails only the first record's request; the second record, 84 06 17 00 11, is
    // echoed and must still arrive.
    const Case cases[] = {
        {"the call fails", {noAnswer, {}}, unanswered},
        {"the reply is not a T reply",
         {S_OK, {0x53, 0x57}},
         "The service's reply does not start with \"T\": 0x53 0x57"},
        {"the reply is empty", {S_OK, {}}, "The service's reply is empty."},
    };
    for (const auto& c : cases) {
        HaldeRig t;
        ReceiverWindow other(t.loop);
        t.service.setLastError(reason);
        t.service.setScript([&c](const Bytes& request, int) -> std::optional<Outcome> {
            if (request == Bytes{0x53, 0x54, 0x00, 0x10}) return c.outcome;
            return std::nullopt;
        });
        t.makeHandler();
        // A second receiver, to show the failure notice reaches every receiver and not only the
        // first.
        t.handler->AddReceiver(other.id());
        t.connect();
        t.send({0x84, 0x05, 0x17, 0x00, 0x10});
        t.send({0x84, 0x06, 0x17, 0x00, 0x11});
        ASSERT_TRUE(t.loop.runUntil([&] { return t.receiver.records.size() == 1; }, 10s)) << c.name;
        // The notice's parameter packs the failed record's first three bytes: 84 05 17 gives
        // 0x840517.
        EXPECT_EQ(t.receiver.failures, std::vector<core::LParam>{0x840517}) << c.name;
        EXPECT_EQ(other.failures, std::vector<core::LParam>{0x840517}) << c.name;
        EXPECT_EQ(bytesOf(*t.receiver.records[0]), (Bytes{0x84, 0x06, 0x17, 0x00, 0x11, 0x00}))
            << c.name;
        EXPECT_EQ(t.handler->GetLinkLevel(), 2) << c.name;
        EXPECT_EQ(t.handler->lastDriverError(), descriptionLines(c.description)) << c.name;
        t.loop.runUntilIdle();
        EXPECT_TRUE(t.traced("CHaldeDriver error:" + std::string(c.description))) << c.name;
        // The failed request never gets a "Sent" trace line.
        EXPECT_FALSE(t.traced("Sent     : 0x53 0x54 0x00 0x10 ")) << c.name;
    }
}

// Entering commissioning mode from each starting mode, with the user's answer.
TEST(HaldeDriverCommissioningTest, EnteringAsksOnlyWhenTheUnitMeasures) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        core::PromptAnswer answer;
        bool asked;
        bool entered;
        std::vector<std::string> requests;
    };
    // requests lists the link check, the mode query, and the enter request whenever one is sent;
    // only mode 0x05 makes the driver ask the user, while 0x14 and 0x81 enter without a question.
    const Case cases[] = {
        {"measuring cells: no question",
         0x14,
         core::PromptAnswer::No,
         false,
         true,
         {kCheck, kCheck, "53 03 03"}},
        {"already commissioning",
         0x81,
         core::PromptAnswer::No,
         false,
         true,
         {kCheck, kCheck, "53 03 03"}},
        {"measurement mode, user agrees",
         0x05,
         core::PromptAnswer::Yes,
         true,
         true,
         {kCheck, kCheck, "53 03 03"}},
        {"measurement mode, user declines",
         0x05,
         core::PromptAnswer::No,
         true,
         false,
         {kCheck, kCheck}},
    };
    for (const auto& c : cases) {
        HaldeRig t;
        t.service.mode = c.mode;
        t.makeHandler(c.answer);
        t.connect();
        t.enterCommissioning();
        EXPECT_EQ(!t.prompt->asked().empty(), c.asked) << c.name;
        if (c.asked) {
            EXPECT_EQ(t.prompt->asked()[0], t.strings.text(61269)) << c.name;
        }
        // Level 4 once entered, back at 2 when refused.
        EXPECT_EQ(t.handler->GetLinkLevel(), c.entered ? 4 : 2) << c.name;
        EXPECT_EQ(t.main.saw(LinkEvent::CommissioningRefused), !c.entered) << c.name;
        EXPECT_EQ(t.service.requests(), c.requests) << c.name;
        EXPECT_TRUE(t.traced(std::string("CHaldeDriver::HaldeThreadFunction() : ") +
                             (c.entered ? "Ok." : "Can not go into commissioning mode.")))
            << c.name;
    }
}

// Up to 4 enter requests until one is answered with "T"; that answer decides.
TEST(HaldeDriverCommissioningTest, EnterIsTriedUntilAnswered) {
    const Bytes enter{0x53, 0x03, 0x03};
    struct Case {
        const char* name;
        std::function<std::optional<Outcome>(int seen)> enterAnswer;
        int enterRequests;
        bool entered;
    };
    // seen numbers the enter requests. "Answered on the fourth try" fails tries 1 to 3 with E_FAIL
    // and lets the fourth reach the default answer 54 04 00 01, which enters. "Answered, but not
    // good" gets the T reply 54 04 01 01, so tries stop after one request, yet it differs from 54
    // 04 00 01 and is refused.
    const Case cases[] = {
        {"never answered",
         [](int) {
             return Outcome{serviceError(kServiceNoAnswer), {}};
         },
         4, false},
        {"answered without T",
         [](int) {
             return Outcome{S_OK, {0x00, 0x04, 0x00, 0x01}};
         },
         4, false},
        {"answered on the fourth try",
         [](int seen) -> std::optional<Outcome> {
             if (seen < 4) return Outcome{E_FAIL, {}};
             return std::nullopt;
         },
         4, true},
        {"answered, but not good",
         [](int) {
             return Outcome{S_OK, {0x54, 0x04, 0x01, 0x01}};
         },
         1, false},
    };
    for (const auto& c : cases) {
        HaldeRig t;
        // Captures c by reference; the case outlives the rig, which ends with each pass of the
        // loop.
        t.service.setScript([&](const Bytes& request, int seen) -> std::optional<Outcome> {
            if (request == enter) return c.enterAnswer(seen);
            return std::nullopt;
        });
        t.makeHandler();
        t.connect();
        t.enterCommissioning();
        const auto requests = t.service.requests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "53 03 03"), c.enterRequests)
            << c.name;
        EXPECT_EQ(t.handler->GetLinkLevel(), c.entered ? 4 : 2) << c.name;
    }
}

TEST_F(HaldeDriverTest, AFailedModeQueryRefusesWithoutEntering) {
    connect();
    // Set after connect, so the link check with the same bytes has already succeeded; the mode
    // query then fails and no enter request follows.
    service.setScript([](const Bytes& request, int) -> std::optional<Outcome> {
        if (request == Bytes{0x53, 0x03, 0x00}) return Outcome{E_FAIL, {}};
        return std::nullopt;
    });
    enterCommissioning();
    EXPECT_TRUE(main.saw(LinkEvent::CommissioningRefused));
    EXPECT_EQ(service.requests(), (std::vector<std::string>{kCheck, kCheck}));
}

// Stopping in commissioning mode leaves it (2 tries), unless told to stay; the link is closed
// after that in every case. A service that answers, even after a pause, is never cut short.
TEST(HaldeDriverStopTest, StoppingLeavesCommissioningMode) {
    struct Case {
        const char* name;
        bool stay;
        bool leaveAnswered;
        std::chrono::milliseconds leaveDelay;
        std::vector<std::string> afterEntering;
        bool leaveFailed;
    };
    // afterEntering lists the calls made after entering commissioning: a failing leave is tried
    // twice, and Close ends every case.
    const Case cases[] = {
        {"left", false, true, 0ms, {"Request 53 03 01", "Close"}, false},
        {"left after a pause", false, true, 50ms, {"Request 53 03 01", "Close"}, false},
        {"leaving fails",
         false,
         false,
         0ms,
         {"Request 53 03 01", "Request 53 03 01", "Close"},
         true},
        {"staying", true, true, 0ms, {"Close"}, false},
    };
    for (const auto& c : cases) {
        HaldeRig t;
        t.service.setScript([&c](const Bytes& request, int) -> std::optional<Outcome> {
            if (request != Bytes{0x53, 0x03, 0x01}) return std::nullopt;
            // The pause runs outside the service's lock and a cancel does not end it; cancels()
            // must stay 0, so the driver waits it out.
            std::this_thread::sleep_for(c.leaveDelay);
            if (!c.leaveAnswered) return Outcome{E_FAIL, {}};
            return std::nullopt;
        });
        t.makeHandler();
        t.connect();
        t.enterCommissioning();
        ASSERT_EQ(t.handler->GetLinkLevel(), 4) << c.name;
        // Calls up to here belong to connecting and entering; only later ones are compared.
        const std::size_t before = t.service.calls().size();
        t.handler->driver()->setStayInCommissioningOnStop(c.stay);
        t.handler->Disconnect();
        t.loop.runUntilIdle();
        const auto calls = t.service.calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(before),
                                           calls.end()),
                  c.afterEntering)
            << c.name;
        // Mode 05 is set only when a leave reaches the default answer; staying, or a leave failed
        // by the script, keeps 01 from entering.
        EXPECT_EQ(t.service.mode, c.stay || !c.leaveAnswered ? 0x01 : 0x05) << c.name;
        EXPECT_EQ(t.main.saw(LinkEvent::LeaveCommissioningFailed), c.leaveFailed) << c.name;
        EXPECT_EQ(
            t.traced(
                "CHaldeDriver::HaldeThreadFunction() : Failed to disconnect from commissioning "
                "mode."),
            c.leaveFailed)
            << c.name;
        EXPECT_EQ(t.service.destroyed(), 1) << c.name;
        EXPECT_EQ(t.service.cancels(), 0) << c.name;
    }
}

// A request that the service never answers, while the user disconnects: the call is cancelled,
// the rest of the teardown runs at once, and Disconnect returns promptly with the worker gone.
// Leaving commissioning mode that hangs is reported as a failed leave.
TEST(HaldeDriverStopTest, DisconnectCancelsARequestThatHangs) {
    struct Case {
        const char* name;
        bool commissioning;
        Bytes hanging;
        std::vector<std::string> afterHang;
        bool leaveFailed;
    };
    // hanging is the request held until cancelled; afterHang lists the calls logged after it.
    const Case cases[] = {
        {"a sent record", false, {0x53, 0x54, 0x01}, {"Close"}, false},
        {"a record sent in commissioning mode",
         true,
         {0x53, 0x54, 0x01},
         {"Request 53 03 01", "Request 53 03 01", "Close"},
         true},
        {"leaving commissioning mode",
         true,
         {0x53, 0x03, 0x01},
         {"Request 53 03 01", "Close"},
         true},
    };
    for (const auto& c : cases) {
        HaldeRig t;
        t.service.hangOn(c.hanging);
        t.makeHandler();
        t.connect();
        if (c.commissioning) {
            t.enterCommissioning();
            ASSERT_EQ(t.handler->GetLinkLevel(), 4) << c.name;
        }
        const std::string hangingCall = "Request " + core::toHex(c.hanging);
        // Only the record cases send a record; in the last case the leave request hangs during
        // Disconnect itself.
        if (c.hanging[1] == 0x54) {
            // This record goes out as 53 54 01, the hanging request of the first two cases.
            t.send({0x84, 0x04, 0x17, 0x01});
            ASSERT_TRUE(t.service.waitForCall(hangingCall)) << c.name;
        }
        const auto started = Clock::now();
        t.handler->Disconnect();
        // Disconnect must not wait out kNeverAnswered; it has to cancel the hanging call.
        EXPECT_LT(Clock::now() - started, kPromptReturn) << c.name;
        EXPECT_EQ(t.handler->driver(), nullptr) << c.name;
        EXPECT_EQ(t.service.destroyed(), 1) << c.name;  // by the worker, which has ended
        // One cancel, whether the hang came from a record or from leaving.
        EXPECT_EQ(t.service.cancels(), 1) << c.name;
        const auto calls = t.service.calls();
        const auto hang = std::find(calls.begin(), calls.end(), hangingCall);
        ASSERT_NE(hang, calls.end()) << c.name;
        // In the second case both leave tries come after the cancel and fail at once, since the
        // service's cancel is sticky; in the third the cancelled leave is expected to be the only
        // one.
        EXPECT_EQ(std::vector<std::string>(hang + 1, calls.end()), c.afterHang) << c.name;
        t.loop.runUntilIdle();
        EXPECT_EQ(t.main.saw(LinkEvent::LeaveCommissioningFailed), c.leaveFailed) << c.name;
        EXPECT_EQ(t.handler->linkState(), LinkState::Disconnected) << c.name;
    }
}

TEST_F(HaldeDriverTest, StopEndsTheDrainBeforeTheNextRecord) {
    service.setScript([](const Bytes& request, int) -> std::optional<Outcome> {
        // Each record request sleeps 300 ms in the script, outside the service's lock, so
        // Disconnect arrives while the first is still under way.
        if (request[1] == 0x54) std::this_thread::sleep_for(300ms);
        return std::nullopt;
    });
    connect();
    send({0x84, 0x04, 0x17, 0x01});
    send({0x84, 0x05, 0x17, 0x01});
    send({0x84, 0x06, 0x17, 0x01});
    // The first record's request has reached the service before Disconnect is called.
    ASSERT_TRUE(service.waitForCall("Request 53 54 01"));
    handler->Disconnect();  // waits for the worker
    // Only the first record reaches the service; the two records still queued are never sent.
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"Open unit-7", "Request " + kCheck,
                                                         "Request 53 54 01", "Close"}));
    EXPECT_EQ(handler->linkState(), LinkState::Disconnected);
}

// The user cancels while Open has not returned: the cancel waits for Open, then the link is closed
// (when it opened) without a check, and nothing more is reported.
TEST(HaldeDriverCancelTest, CancelWhileOpeningWaitsForOpenOnly) {
    struct Case {
        const char* name;
        HResult openResult;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"open succeeds late", S_OK, {"Open unit-7", "Close"}},
        {"open fails late", serviceError(kServiceNoAnswer), {"Open unit-7"}},
    };
    for (const auto& c : cases) {
        HaldeRig t;
        t.service.openResult = c.openResult;
        t.service.holdOpen();
        t.makeHandler();
        t.handler->Connect(ConnectionKind::Remote, "unit-7");
        ASSERT_TRUE(t.service.waitForCall("Open unit-7")) << c.name;
        // Releases the held Open after 100 ms, while the teardown is waiting for it.
        std::thread release([&] {
            std::this_thread::sleep_for(100ms);
            t.service.releaseOpen();
        });
        // The Connecting dialog's Cancel.
        t.handler->post(
            core::Message(core::WM_LMU_LINK_EVENT, static_cast<core::WParam>(DriverEvent::Failed)));
        t.loop.runUntilIdle();  // tears the driver down, waiting for Open
        release.join();
        t.loop.runUntilIdle();
        EXPECT_EQ(t.handler->driver(), nullptr) << c.name;
        EXPECT_EQ(t.service.calls(), c.calls) << c.name;
        EXPECT_EQ(t.service.destroyed(), 1) << c.name;
        EXPECT_FALSE(t.main.saw(LinkEvent::Connected)) << c.name;
        EXPECT_EQ(t.handler->linkState(), LinkState::Disconnected) << c.name;
        // No open error is traced, whichever result Open had.
        EXPECT_FALSE(t.tracedStarting("CHaldeDriver open error:")) << c.name;
    }
}

// The user cancels while the service never answers Open, or the link check after it: the call is
// cancelled and the attempt torn down like a failure, without an error of its own, and the Cancel
// returns promptly with the worker gone.
TEST(HaldeDriverCancelTest, CancelCutsAnOpenThatHangsShort) {
    struct Case {
        const char* name;
        bool openHangs;
        std::vector<std::string> calls;
    };
    // calls is the full expected log; a hanging Open gets no Close, and a hanging check is
    // followed by Close.
    const Case cases[] = {
        {"open never answers", true, {"Open unit-7"}},
        {"link check never answers", false, {"Open unit-7", "Request " + kCheck, "Close"}},
    };
    for (const auto& c : cases) {
        HaldeRig t;
        if (c.openHangs)
            t.service.holdOpen();
        else
            t.service.hangOn({0x53, 0x03, 0x00});
        t.makeHandler();
        t.handler->Connect(ConnectionKind::Remote, "unit-7");
        // Waits for the call that hangs: Open in the first case, the link check in the second.
        ASSERT_TRUE(t.service.waitForCall(c.calls[c.openHangs ? 0 : 1])) << c.name;
        const auto started = Clock::now();
        // The Connecting dialog's Cancel.
        t.handler->post(
            core::Message(core::WM_LMU_LINK_EVENT, static_cast<core::WParam>(DriverEvent::Failed)));
        t.loop.runUntilIdle();
        // The cancel must cut the held call short instead of waiting for kNeverAnswered.
        EXPECT_LT(Clock::now() - started, kPromptReturn) << c.name;
        EXPECT_EQ(t.handler->driver(), nullptr) << c.name;
        EXPECT_EQ(t.service.destroyed(), 1) << c.name;
        EXPECT_EQ(t.service.cancels(), 1) << c.name;
        EXPECT_EQ(t.service.calls(), c.calls) << c.name;
        t.loop.runUntilIdle();
        EXPECT_FALSE(t.main.saw(LinkEvent::Connected)) << c.name;
        EXPECT_EQ(t.handler->linkState(), LinkState::Disconnected) << c.name;
        EXPECT_FALSE(t.tracedStarting("CHaldeDriver open error:")) << c.name;
    }
}

TEST(HaldeDriverFactoryTest, RemoteDriversOnlyForRemoteConnections) {
    core::TestLoop loop;
    FakeService service;
    const DriverFactory factory = remoteDriverFactory(factoryOf(service));
    // The second argument asks for a local driver, for which the remote factory gives none.
    EXPECT_EQ(factory(loop, true), nullptr);
    const auto driver = factory(loop, false);
    EXPECT_NE(dynamic_cast<CHaldeDriver*>(driver.get()), nullptr);
    // Building the driver creates no link; create is first called when the driver starts.
    EXPECT_EQ(service.created(), 0);  // links are created when the driver starts
}

TEST(HaldeDriverFactoryTest, CombinedFactoryAsksTheOneOfTheConnectionsKind) {
    struct Case {
        const char* name;
        bool withLocal;
        bool withRemote;
        bool local;
        const char* asked;
    };
    // asked names the factory and kind that were consulted, and stays empty when no factory of the
    // requested kind exists.
    const Case cases[] = {
        {"local", true, true, true, "local factory, local"},
        {"remote", true, true, false, "remote factory, remote"},
        {"local without a local factory", false, true, true, ""},
        {"remote without a remote factory", true, false, false, ""},
    };
    for (const auto& c : cases) {
        core::TestLoop loop;
        std::string asked;
        // Each recording factory writes its name and the requested kind into asked and returns
        // null, so combined always returns null here.
        const auto recording = [&asked](std::string name) -> DriverFactory {
            return [&asked, name](core::MessageLoop&, bool local) -> std::unique_ptr<CCommDriver> {
                asked = name + " factory, " + (local ? "local" : "remote");
                return nullptr;
            };
        };
        const DriverFactory combined =
            combinedDriverFactory(c.withLocal ? recording("local") : DriverFactory{},
                                  c.withRemote ? recording("remote") : DriverFactory{});
        EXPECT_EQ(combined(loop, c.local), nullptr) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

}  // namespace
}  // namespace orvento::link
