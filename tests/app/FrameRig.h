/*
 * Test scaffolding that builds a CMainFrame around recording fakes and drives it through a test
 * message loop. FrameRig puts together the services the frame needs: a prompt that answers from a
 * script, an in-memory settings store that can be made to fail, factories that hand out a
 * ScriptDriver and a FakeBrowser wired back to the rig's own fields, and a FakeView that records
 * titles, panes, monitor calls and window actions. Tests push driver events and unit answers into
 * the frame's handler and then run the loop until idle, so every post has taken effect before the
 * next assertion, and sent() drains what the handler wants to send. The factory lambdas read the
 * rig's fields when the frame calls them, so a test may change those fields after construction and
 * before the command that uses them.
 */
#pragma once

#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "FaultyStore.h"
#include "app/FrameView.h"
#include "app/MainFrame.h"
#include "core/Hex.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "link/LinkEvents.h"
#include "settings/SettingsKeys.h"

namespace orvento::app::test {

using namespace std::chrono_literals;

// A monitoring window that logs what the frame asks of it.
struct FakeMonitor final : MonitorWindow {
    // Each override appends its own name, so tests compare the whole sequence, such as save, hide,
    // stop, and clear it between phases.
    std::vector<std::string> calls;
    // Only bringToTop sets it and only hide clears it; tests also set it directly to stage a
    // window that is already shown.
    bool visible = false;
    void start() override { calls.push_back("start"); }
    void stop() override { calls.push_back("stop"); }
    void refresh() override { calls.push_back("refresh"); }
    void reset() override { calls.push_back("reset"); }
    void savePlacement() override { calls.push_back("save"); }
    void restorePlacement() override { calls.push_back("restore"); }
    void bringToTop() override {
        calls.push_back("top");
        visible = true;
    }
    void hide() override {
        calls.push_back("hide");
        visible = false;
    }
    bool isVisible() const override { return visible; }
};

// Each FrameView call is either recorded in a field or answered from a field the test presets.
struct FakeView final : FrameView {
    std::string title;
    // Status bar texts by pane index; setPaneText goes through at(), so an index outside 0..5
    // throws instead of writing past the array.
    std::array<std::string, 6> panes;
    int menuChanges = 0;
    int closes = 0;
    int placementsSaved = 0;
    // One entry per holdWorkerQuestions call, so a stop wrapped in holding reads {true, false}.
    std::vector<bool> holds;
    // One fake per MonitorKind, indexed by the kind's integer value; monitor() and fake() use
    // at(), so a kind at or past kMonitorCount throws.
    std::array<FakeMonitor, kMonitorCount> monitors;
    std::optional<std::string> password;  // nullopt: the user cancels
    // What startNewInstance reports; it writes error code 2 whatever it returns, which tests see
    // as the "Error code: 2" prompt.
    bool newInstanceStarts = true;
    int quits = 0;
    // What work orders handed the GSM window, in order: bands and channel, BSIC pairs.
    std::vector<std::pair<std::optional<bool>, std::vector<std::uint16_t>>> gsmHandOvers;

    void setTitle(const std::string& t) override { title = t; }
    // The span is only valid during the call, so its values are copied into an owned vector for
    // later checks.
    void handWorkOrderToGsm(std::optional<bool> americanBands,
                            std::span<const std::uint16_t> pairs) override {
        gsmHandOvers.emplace_back(americanBands,
                                  std::vector<std::uint16_t>(pairs.begin(), pairs.end()));
    }
    void setPaneText(int pane, const std::string& text) override {
        panes.at(static_cast<std::size_t>(pane)) = text;
    }
    void menuChanged() override { ++menuChanges; }
    void setWaitCursor(bool) override {}
    MonitorWindow& monitor(MonitorKind kind) override {
        return monitors.at(static_cast<std::size_t>(kind));
    }
    // The same element monitor() returns, typed as the fake so tests can reach calls and visible.
    FakeMonitor& fake(MonitorKind kind) { return monitors.at(static_cast<std::size_t>(kind)); }
    void closeNow() override { ++closes; }
    void saveMainPlacement() override { ++placementsSaved; }
    void holdWorkerQuestions(bool hold) override { holds.push_back(hold); }
    // An unset password stands for the user cancelling: the call returns false and leaves p
    // unchanged.
    bool askPassword(std::string& p) override {
        if (!password) return false;
        p = *password;
        return true;
    }
    bool startNewInstance(int& error) override {
        // The error code is written even when the start succeeds; the frame decides whether to
        // show it.
        error = 2;
        return newInstanceStarts;
    }
    void quit() override { ++quits; }
};

// Answers every question with the next scripted answer (OK or Yes when the script is empty) and
// keeps the texts.
struct FramePrompt final : core::Prompt {
    // Every text shown, including those answered from the script.
    std::vector<std::string> asked;
    std::deque<core::PromptAnswer> answers;
    core::PromptAnswer ask(std::string_view text, core::PromptButtons buttons,
                           core::PromptIcon) override {
        asked.emplace_back(text);
        // Scripted answers are used once each, in order, whatever buttons the question offers.
        if (!answers.empty()) {
            const auto a = answers.front();
            answers.pop_front();
            return a;
        }
        // With the script empty a Yes/No question gets Yes and any other button set gets Ok, so
        // confirmations go ahead unless a test scripts otherwise.
        return buttons == core::PromptButtons::YesNo ? core::PromptAnswer::Yes
                                                     : core::PromptAnswer::Ok;
    }
};

// A driver the test commands by posting its events to the handler.
class ScriptDriver final : public link::CCommDriver {
public:
    // Holds references into the rig, so the rig must outlive the driver; the frame owns the driver
    // and is the rig's last member, so it is destroyed before the fields referenced here.
    ScriptDriver(core::MessageLoop& loop, std::string& target, int& requests,
                 const std::string& errorText)
        : CCommDriver(loop), m_target(target), m_requests(requests), m_errorText(errorText) {}
    // Records the target the frame chose, a port number or a resolved address, and stores the
    // rig's error text as the driver's last error when one is set; the failure tests read it back
    // from the prompt.
    void InitSystem(link::CCommHandler&, const std::string& target) override {
        m_target = target;
        if (!m_errorText.empty()) setLastErrorText(m_errorText);
    }
    // Only counts requests; commissioning is entered only when a test posts CommissioningEntered
    // itself.
    void RequestCommissioningMode() override { ++m_requests; }
    // Sending does nothing, so requests stay in the handler's queue for sent() to read.
    void SignalSend() override {}
    void Stop() override {}

private:
    std::string& m_target;
    int& m_requests;
    const std::string& m_errorText;
};

// A browser with a fixed answer.
struct FakeBrowser final : link::IHaldeBrowser {
    // What Browse returns; tests use E_ABORT for a selection the user closed and E_FAIL for a
    // browser that fails.
    link::HResult browseResult = link::S_OK;
    std::string description = "Site 7";
    std::string address = "sim:7";
    // Where Resolve writes the name it was asked for; the rig points each copy it hands out at
    // resolvedName.
    std::string* resolved = nullptr;
    link::HResult ListUnits(std::vector<link::HaldeUnit>&) override { return link::S_OK; }
    // Description and address are filled in even when the result is a failure.
    link::HResult Browse(std::uint32_t&, std::string& d, std::string& a) override {
        d = description;
        a = address;
        return browseResult;
    }
    link::HResult Resolve(const std::string& name, std::string& a) override {
        if (resolved != nullptr) *resolved = name;
        // "unknown" is the only name that fails; any other resolves to "addr-of-" plus the name,
        // so unit12 gives addr-of-unit12.
        if (name == "unknown") return link::E_FAIL;
        a = "addr-of-" + name;
        return link::S_OK;
    }
};

// The frame with a scripted driver, a fake view and an in-memory settings store that a test can
// make fail.
struct FrameRig {
    // The store is seeded before settings.load() so the frame sees the EOTD and advanced flags at
    // creation; EOTD is written only when true, the advanced mode always, 1 by default.
    explicit FrameRig(bool eotd = false, int advancedMode = 1) {
        if (eotd) store.writeDword(settings::kSettingsKey, settings::kEotdModeValue, 1);
        store.writeDword(settings::kSettingsKey, settings::kAdvancedModeValue,
                         static_cast<std::uint32_t>(advancedMode));
        settings.load();
        // The empty braces leave those services default-constructed; each lambda captures this and
        // reads the rig's fields when the frame calls it, not now.
        CMainFrame::Services services{
            prompt,
            strings,
            settings,
            store,
            [this](core::MessageLoop& l, bool local) -> std::unique_ptr<link::CCommDriver> {
                // Every connection attempt gets a fresh ScriptDriver; local tells whether the
                // attempt took the local or remote path, which tests read back from lastLocal.
                lastLocal = local;
                return std::make_unique<ScriptDriver>(l, target, commissioningRequests,
                                                      driverErrorText);
            },
            {},
            [this](link::HResult& hr) -> std::unique_ptr<link::IHaldeBrowser> {
                // Without a browser the factory reports E_FAIL and returns null, which the frame
                // answers with its network browser message.
                if (!browserAvailable) {
                    hr = link::E_FAIL;
                    return nullptr;
                }
                // A copy of the rig's browser is taken at each request, so fields set before a
                // command take effect, while changes to the copy do not reach back to browser.
                auto b = std::make_unique<FakeBrowser>(browser);
                b->resolved = &resolvedName;
                return b;
            },
            [this] { return access; },
            {},
            [this](std::string& problem) {
                // Counts each preparation and reports remoteProblem: empty means the service is
                // ready, any other text is the reason the user is shown.
                ++remotePreparations;
                problem = remoteProblem;
                return remoteProblem.empty();
            }};
        // Creation posts start-up work, so the loop runs until idle before the first test line
        // sees the frame.
        frame = std::make_unique<CMainFrame>(loop, services, view);
        frame->create({});
        loop.runUntilIdle();
    }

    link::CCommHandler& handler() { return frame->handler(); }
    void run() { loop.runUntilIdle(); }
    // Driver events go to the handler, which turns them into link events for the frame; linkEvent
    // posts a link event straight to the frame. Both carry the code in WParam and run the loop to
    // idle.
    void driverEvent(link::DriverEvent e) {
        handler().post(core::Message(core::WM_LMU_LINK_EVENT, static_cast<core::WParam>(e)));
        run();
    }
    void linkEvent(int code) {
        frame->post(core::Message(core::WM_LMU_LINK_EVENT, static_cast<core::WParam>(code)));
        run();
    }

    // The requests the handler holds, as hex.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        std::unique_ptr<core::LmuMessage> r;
        while (handler().DequeueSend(r))
            out.push_back(core::toHex(std::span(r->data(), static_cast<std::size_t>(r->length()))));
        return out;
    }
    // Builds a reply for item: the item goes big-endian in bytes 5 and 6, byte 7 holds the text
    // length plus 5 and the text follows with a trailing zero. For 0x3005 and "VAZOZ" that gives
    // 30 05 0A 00, the five characters, then 00. The reply is queued as received, announced with
    // WM_LMU_RECEIVED (1, 1), and the loop runs.
    void answer(std::uint16_t item, const std::string& text) {
        std::vector<std::uint8_t> bytes{0x84,
                                        0x09,
                                        0x18,
                                        0x01,
                                        0x00,
                                        static_cast<std::uint8_t>(item >> 8),
                                        static_cast<std::uint8_t>(item & 0xFF),
                                        static_cast<std::uint8_t>(text.size() + 5),
                                        0x00};
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        auto m = std::make_unique<core::LmuMessage>();
        m->appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        handler().EnqueueReceived(std::move(m));
        handler().post(core::Message(core::WM_LMU_RECEIVED, 1, 1));
        run();
    }

    // Local connection up to the type read answered with type and version.
    void connectLocal(const std::string& type = "VAZOZ",
                      const std::string& version = "LMU SW 01 183010 X") {
        // Each sent() between the steps drops the read the frame just queued, so the answers
        // arrive in the order it asks for them: type item 0x3005, then version item 0x0001.
        frame->onCommand(cmd::kLocalConnection);
        run();
        driverEvent(link::DriverEvent::Opened);
        sent();
        answer(0x3005, type);
        sent();
        answer(0x0001, version);
        sent();
    }
    void enterCommissioning() {
        // Advancing the test clock by 25 ms moves the phase from EnteringCommissioning to
        // CommissioningActive, as the commissioning mode test checks step by step.
        frame->onCommand(cmd::kCommissionMode);
        run();
        driverEvent(link::DriverEvent::CommissioningEntered);
        loop.advance(25ms);
    }

    // Everything the frame references is declared above frame, which is last, so the frame is
    // destroyed first.
    core::TestLoop loop;
    FramePrompt prompt;
    core::StringTable strings;
    settings::test::FaultyStore store;
    // Reads and writes go through store, so a store made to fail reaches the settings.
    settings::CManagerSettings settings{store};
    FakeView view;
    FakeBrowser browser;
    bool browserAvailable = true;
    settings::AccessLevel access = settings::AccessLevel::FullControl;
    // The target the last driver was started with; stays empty when no driver was created.
    std::string target;
    std::string driverErrorText;  // what the driver says went wrong, from its start
    std::string remoteProblem;    // why the Halde service cannot be used; empty: it can
    int remotePreparations = 0;
    std::string resolvedName;
    // Starts true, so only a remote attempt changes what tests read.
    bool lastLocal = true;
    // Counts RequestCommissioningMode calls across every driver the rig handed out.
    int commissioningRequests = 0;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace orvento::app::test
