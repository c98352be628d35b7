// Feeds the monitoring views' models arbitrary answers from the unit: GPS status, installation
// status, constellation statistics, the constellation history, the GSM receiver (search results,
// measurement reports, receiver mode) and the BER measurement. After every answer the model's
// cells, texts, bars and report rows are rendered, as the windows do. Any crash, leak or sanitizer
// report is a finding.
//
// Input: the first byte picks the model; then, repeated, a control byte and a piece (a length byte
// and that many bytes) delivered as one answer. Control bits 0-1 move the virtual clock on (0, 1,
// 2 or 5 s: polls and progress ticks fire); bit 2 posts a failure notice instead of the piece; bit
// 3 makes the GSM model search again.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "FuzzLinks.h"
#include "core/StringTable.h"
#include "core/TestLoop.h"
#include "monitor/BERMeasurementModel.h"
#include "monitor/ConstellationHistory.h"
#include "monitor/ConstellationStatisticsModel.h"
#include "monitor/GSMStatusModel.h"
#include "monitor/GpsStatusModel.h"
#include "monitor/InstallStatusModel.h"
#include "monitor/ViewLink.h"

using namespace orvento;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kSteps[] = {0ms, 1000ms, 2000ms, 5000ms};

struct FuzzViewLink final : monitor::ViewLink {
    int linkLevel() const override { return 3; }
    void send(std::unique_ptr<core::LmuMessage>) override {}
    void addReceiver(core::WindowId) override {}
    void removeReceiver(core::WindowId) override {}
};

struct GsmView final : monitor::GSMStatusModel::View {
    monitor::GSMStatusModel* model = nullptr;
    void changed() override {}
    // Says yes at once, as a user in a hurry does.
    void askLeaveMeasurementMode() override { model->answerLeaveMeasurementMode(true); }
};

struct BerView final : monitor::BERMeasurementModel::View {
    void changed() override {}
    void closeDialog() override {}
};

void render(const monitor::GpsStatusModel& m) {
    for (int c = 0; c < monitor::GpsStatusModel::kChannels; ++c) {
        (void)m.rowText(c), (void)m.idCell(c), (void)m.cn0Cell(c), (void)m.elevationCell(c);
        (void)m.azimuthCell(c), (void)m.barPercent(c), (void)m.barColour(c), (void)m.weak(c);
    }
    (void)m.latitudeText(), (void)m.longitudeText(), (void)m.altitudeText(), (void)m.timeText();
    (void)m.currentLatitude(), (void)m.currentLongitude();
}

void render(const monitor::InstallStatusModel& m) {
    for (int r = 0; r < monitor::InstallStatusModel::kRows; ++r)
        (void)m.label(r), (void)m.stateCell(r);
}

void render(const monitor::ConstellationStatisticsModel& m) {
    for (int r = 0; r < monitor::ConstellationStatisticsModel::kRows; ++r)
        (void)m.durationCell(r);
    (void)m.totalText(), (void)m.qualityCell();
}

void render(const monitor::GSMStatusModel& m) {
    using monitor::Column;
    for (int r = 0; r < static_cast<int>(m.rows().size()); ++r) {
        for (Column c : {Column::Label, Column::Bsic, Column::Bcch, Column::Rssi, Column::RssiBar,
                         Column::RssiRange, Column::Drift, Column::DriftBar, Column::DriftRange,
                         Column::Ber}) {
            (void)m.cellText(r, c), (void)m.textColour(r, c), (void)m.bar(r, c);
        }
        (void)m.isMarked(r), (void)m.rssiHistory(m.row(r).bcch);
    }
    (void)m.statusText(), (void)m.clipboardText(), (void)m.reportRows();
}

void render(const monitor::BERMeasurementModel& m) {
    (void)m.buttonText(), (void)m.bitsText(), (void)m.errorsText(), (void)m.berText();
}

// Delivers the input's answers to window, rendering after each.
template <class Render>
void play(fuzz::Pieces& input, core::TestLoop& loop, core::WindowId window, Render render,
          const std::function<void(std::uint8_t)>& control = {}) {
    for (int round = 0; round < 256 && !input.empty(); ++round) {
        const std::uint8_t c = input.byte();
        const auto piece = input.piece();
        loop.advance(kSteps[c & 3]);
        if (control) control(c);
        if (c & 4)
            loop.post(window, core::Message(core::WM_LMU_RECEIVED, 0, 0x831213));
        else
            fuzz::postAnswer(loop, window, piece);
        loop.runUntilIdle();
        render();
    }
}

template <class Model>
void monitorModel(fuzz::Pieces& input, Model& model, core::TestLoop& loop) {
    model.setVisible(true);
    model.start();
    play(input, loop, model.id(), [&] { render(model); });
    model.stop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::Pieces input(std::span(data, size));
    core::TestLoop loop;
    core::StringTable strings;
    fuzz::FuzzRecordLink link;
    const monitor::MonitorContext context{loop, &link, [] { return true; }};

    switch (input.byte() % 6) {
        case 0: {
            monitor::GpsStatusModel model(context);
            monitorModel(input, model, loop);
            break;
        }
        case 1: {
            monitor::InstallStatusModel model(context, strings);
            monitorModel(input, model, loop);
            break;
        }
        case 2: {
            monitor::ConstellationStatisticsModel model(context, strings);
            monitorModel(input, model, loop);
            break;
        }
        case 3: {
            monitor::ConstellationHistory history;
            while (!input.empty()) {
                const auto piece = input.take(static_cast<std::size_t>(input.byte()) * 2);
                core::LmuMessage answer;
                answer.appendBytes(piece.data(), static_cast<std::int32_t>(piece.size()));
                if (history.parse(answer)) {
                    (void)history.chronologicalOrder();
                    (void)monitor::logText({"1234", "N 1", "E 2", "3 m"}, history, strings);
                }
            }
            break;
        }
        case 4: {
            FuzzViewLink viewLink;
            monitor::GSMStatusModel model(loop, viewLink, strings);
            GsmView view;
            view.model = &model;
            model.setView(&view);
            model.start(true);
            std::unique_ptr<monitor::BERMeasurementModel> ber;
            play(
                input, loop, model.id(), [&] { render(model); },
                [&](std::uint8_t c) {
                    if (c & 8) model.searchCommand();
                    // A right-click on a row and the BER dialog opened or closed from it.
                    if ((c & 0x30) == 0x10 && !ber) {
                        (void)model.contextMenu(c >> 6);
                        ber = model.openBerMeasurement();
                    } else if ((c & 0x30) == 0x20 && ber) {
                        ber->close();
                        model.berClosed();
                        ber.reset();
                    }
                });
            if (ber) {
                ber->close();
                model.berClosed();
            }
            model.stop();
            break;
        }
        case 5: {
            FuzzViewLink viewLink;
            BerView view;
            monitor::BERMeasurementModel ber(loop, viewLink, strings, {20, 0xFFFF, 30}, 20);
            ber.setView(&view);
            ber.start("20");
            play(
                input, loop, ber.id(), [&] { render(ber); },
                [&](std::uint8_t c) { ber.setCumulative(c & 8); });
            ber.close();
            break;
        }
    }
    return 0;
}
