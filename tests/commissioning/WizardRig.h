#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commissioning/CommissionWiz.h"
#include "core/LmuMessage.h"
#include "core/MessageWindow.h"
#include "core/Prompt.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "link/RecordLink.h"

namespace orvento::commissioning::test {

// One request a record sent: its object, operation and item (the flag of a transaction).
struct Request {
    std::uint8_t object = 0;
    std::uint8_t operation = 0;
    std::uint16_t item = 0;
    bool operator==(const Request&) const = default;
};
inline constexpr std::uint8_t kWriteItem = 0x05;
inline constexpr std::uint8_t kTransaction = 0x12;

// A link that keeps the requests and lets the test answer them as the unit would.
struct WizardLink final : link::RecordLink {
    void sendRecord(std::unique_ptr<core::LmuMessage> request) override {
        pending.emplace_back(request->data(), request->data() + request->length());
    }
    void AddReceiver(core::WindowId window) override {
        if (std::find(receivers.begin(), receivers.end(), window) == receivers.end())
            receivers.push_back(window);
    }
    void RemoveReceiver(core::WindowId window) override { std::erase(receivers, window); }
    bool isConnected() const override { return connected; }

    bool connected = true;
    std::vector<std::vector<std::uint8_t>> pending;
    std::vector<core::WindowId> receivers;
};

struct MainWindow final : core::MessageWindow {
    using MessageWindow::MessageWindow;
    core::LResult onMessage(core::Message&) override { return 0; }
};

// Every message shown, in order.
struct RecordingPrompt final : core::Prompt {
    core::PromptAnswer ask(std::string_view text, core::PromptButtons, core::PromptIcon) override {
        shown.emplace_back(text);
        return core::PromptAnswer::Ok;
    }
    std::vector<std::string> shown;
};

// A wizard on a link the test plays, with the services a run needs.
struct WizardRig {
    explicit WizardRig(WizardForm form,
                       link::LinkLevel linkLevel = link::LinkLevel::LocalCommissioning,
                       DelayCalculators* calculators = nullptr)
        : level(linkLevel) {
        WizardServices services;
        services.records = {&loop, main.handle(), &link, {}};
        services.prompt = &prompt;
        services.strings = &strings;
        services.linkLevel = [this] { return level; };
        services.workOrder = [this] { return doc; };
        services.measurements = [this] { return live; };
        services.localTime = [] { return DateTime{2026, 5, 4, 13, 7, 9}; };
        services.runEnded = [this](bool ok) { ended.push_back(ok); };
        services.calculators = calculators;
        wizard = std::make_unique<CCommissionWiz>(form, std::move(services));
    }

    // Answers the oldest request (status given for an item write); false when none is waiting.
    bool answerOne(std::uint8_t status = 0) {
        loop.runUntilIdle();
        if (link.pending.empty()) return false;
        const std::vector<std::uint8_t> r = link.pending.front();
        link.pending.erase(link.pending.begin());
        const Request request{r.at(1), r.at(2), static_cast<std::uint16_t>(r.at(3) << 8 | r.at(4))};
        requests.push_back(request);
        const std::vector<std::uint8_t> answer = {
            0x84,    r.at(1), static_cast<std::uint8_t>(r.at(2) + 1),
            r.at(3), r.at(4), request.operation == kWriteItem ? status : std::uint8_t{0}};
        for (core::WindowId window : link.receivers) {
            auto m = std::make_unique<core::LmuMessage>();
            m->appendBytes(answer.data(), static_cast<std::int32_t>(answer.size()));
            loop.post(window, core::Message(core::WM_LMU_RECEIVED, 1, core::Payload(std::move(m))));
        }
        loop.runUntilIdle();
        return true;
    }

    // Plays the unit until the records stop sending or until stop() holds; every request is
    // acknowledged.
    void serve(const std::function<bool()>& stop = {}) {
        while (!(stop && stop()) && answerOne()) {
        }
    }

    // The objects whose items were written, in order, each once.
    std::vector<std::uint8_t> objectsWritten() const {
        std::vector<std::uint8_t> objects;
        for (const Request& r : requests)
            if (r.operation == kWriteItem &&
                std::find(objects.begin(), objects.end(), r.object) == objects.end())
                objects.push_back(r.object);
        return objects;
    }

    core::TestLoop loop;
    MainWindow main{loop};
    WizardLink link;
    core::StringTable strings;
    RecordingPrompt prompt;
    link::LinkLevel level;
    CWorkOrderDoc* doc = nullptr;
    LiveMeasurements live;
    std::vector<bool> ended;
    std::vector<Request> requests;
    std::unique_ptr<CCommissionWiz> wizard;
};

}  // namespace orvento::commissioning::test
