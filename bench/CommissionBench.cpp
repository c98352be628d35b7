// A commissioning run over a pseudo-terminal paced as a 115200-baud serial line, against the
// simulated unit: the wizard model writing the sample work order's six records as one update
// transaction through records, handler, driver and FBUS link. Prints each run's wall time against
// the time the line needs for the bytes both ways (every request and answer in its frames, each
// frame acknowledged), with the arithmetic of that bound and their ratio.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "PacedLine.h"
#include "commissioning/CommissionWiz.h"
#include "commissioning/WorkOrderData.h"
#include "commissioning/WorkOrderDoc.h"
#include "core/WindowMessages.h"
#include "link/UnitProtocol.h"

using namespace orvento;
using namespace std::chrono_literals;

namespace {

using bench::kBitsPerByte;
using bench::kLineRate;
constexpr int kRuns = 5;

// Bytes on the line for one message of `payload` bytes after its type byte, acknowledgements
// included.
std::size_t lineBytes(std::size_t payload) {
    return bench::messageBytes(payload).total();
}

// Adds up the answers the handler hands out while the run goes on.
struct AnswerBytes final : core::MessageWindow {
    using MessageWindow::MessageWindow;
    std::size_t answers = 0;
    std::size_t bytes = 0;
    core::LResult onMessage(core::Message& msg) override {
        if (msg.id != core::WM_LMU_RECEIVED || msg.wParam == 0) return 0;
        if (const auto* m = msg.payload.get<core::LmuMessage>()) {
            ++answers;
            bytes += lineBytes(static_cast<std::size_t>(m->length()) - 1);
        }
        return 0;
    }
};

// The requests the run sends, as the records encode them: begin update, every queued item of
// the six records, end update.
struct RequestBytes {
    std::size_t requests = 0;
    std::size_t bytes = 0;
};
RequestBytes requestBytes(commissioning::CCommissionWiz& wizard) {
    commissioning::WizardRecords preview(records::RecordContext{});
    wizard.fillRecords(preview);
    using R = records::CDataClass;
    RequestBytes total;
    const auto add = [&total](const core::LmuMessage& m) {
        ++total.requests;
        total.bytes += lineBytes(static_cast<std::size_t>(m.length()) - 1);
    };
    add(*R::transactionRequest(preview.gps.objectId(), link::kBeginUpdateFlag));
    for (R* r : std::initializer_list<R*>{&preview.gps, &preview.gsm, &preview.rf, &preview.rtd,
                                          &preview.system, &preview.q1})
        for (std::uint16_t item : r->writeQueue())
            if (const auto value = r->encodeItem(item))
                add(*R::writeRequest(r->objectId(), item, *value));
    add(*R::transactionRequest(preview.q1.objectId(), link::kEndUpdateFlag));
    return total;
}

bool run(const commissioning::CWorkOrderData& plan, std::vector<double>& ratios) {
    sim::UnitHost::Options options;
    options.lineRate = kLineRate;
    bench::LocalUnit local(options);
    if (!local.connect()) return false;
    auto& loop = local.loop;
    auto& handler = local.handler;
    auto& main = local.main;
    handler.EnterCommissioningMode();
    if (!loop.runUntil([&] { return handler.GetLinkLevel() == 3; }, 10s)) {
        std::fprintf(stderr, "the unit did not enter commissioning mode\n");
        return false;
    }

    bool ended = false;
    bool written = false;
    commissioning::WizardServices services;
    services.records = {&loop, main.handle(), &handler, {}};
    services.prompt = &local.prompt;
    services.strings = &local.strings;
    services.linkLevel = [&handler] {
        return static_cast<link::LinkLevel>(handler.GetLinkLevel());
    };
    services.runEnded = [&](bool ok) {
        ended = true;
        written = ok;
    };
    commissioning::CCommissionWiz wizard(commissioning::WizardForm::Full, std::move(services));
    wizard.Prefill(plan);
    const RequestBytes requests = requestBytes(wizard);

    AnswerBytes answers(loop);
    handler.AddReceiver(answers.id());
    const auto start = std::chrono::steady_clock::now();
    if (!wizard.Commission()) {
        std::fprintf(stderr, "the run did not start\n");
        return false;
    }
    loop.runUntil([&] { return ended; }, 120s);
    const auto end = std::chrono::steady_clock::now();
    handler.RemoveReceiver(answers.id());
    handler.Disconnect();
    if (!written) {
        std::fprintf(stderr, "the run failed\n");
        return false;
    }
    const double wall = std::chrono::duration<double>(end - start).count();
    const std::size_t total = requests.bytes + answers.bytes;
    const double wire = static_cast<double>(total * kBitsPerByte) / kLineRate;
    std::printf(
        "  %zu requests (%zu bytes with acknowledgements) + %zu answers (%zu bytes) = %zu bytes "
        "x %u bits / %u baud = %.1f ms wire time; wall time %.1f ms; ratio %.3f\n",
        requests.requests, requests.bytes, answers.answers, answers.bytes, total, kBitsPerByte,
        kLineRate, wire * 1000.0, wall * 1000.0, wall / wire);
    ratios.push_back(wall / wire);
    return true;
}

}  // namespace

int main() {
    commissioning::CWorkOrderDoc doc;
    const std::string file = std::string(ORVENTO_EXAMPLES_DIR) + "/workorder-one-lmu.xml";
    commissioning::CWorkOrderData plan;
    if (!doc.Load(file, {}) || !commissioning::ReadAll(doc, plan)) {
        std::fprintf(stderr, "cannot read the sample work order %s\n", file.c_str());
        return 1;
    }
    std::printf("commissioning run of the sample work order at %u baud (target ratio <= 1.05):\n",
                kLineRate);
    std::vector<double> ratios;
    bool ok = true;
    for (int i = 0; i < kRuns; ++i)
        ok = run(plan, ratios) && ok;
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("  ratio of wall time to wire time: median %.3f, best %.3f\n",
                    ratios[ratios.size() / 2], ratios.front());
    }
    return ok ? 0 : 1;
}
