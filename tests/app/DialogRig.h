#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/dialogs/DialogModel.h"
#include "app/dialogs/RecordDialogModel.h"
#include "core/Hex.h"
#include "core/LmuMessage.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "link/CommHandler.h"
#include "records/FieldTable.h"

namespace orvento::app::test {

// A link that keeps what the records send, delivers the test's answers to every receiver as the
// handler does, and is connected unless the test says otherwise.
struct FakeLink final : link::RecordLink {
    void sendRecord(std::unique_ptr<core::LmuMessage> request) override {
        sent.emplace_back(request->data(), request->data() + request->length());
    }
    void AddReceiver(core::WindowId window) override { receivers.push_back(window); }
    void RemoveReceiver(core::WindowId window) override {
        receivers.erase(std::remove(receivers.begin(), receivers.end(), window), receivers.end());
    }
    bool isConnected() const override { return connected; }

    bool connected = true;
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<core::WindowId> receivers;
};

// A window that stands for the main frame.
struct MainWindow final : core::MessageWindow {
    using MessageWindow::MessageWindow;
    core::LResult onMessage(core::Message&) override { return 0; }
};

// The widget side: how often it was told to refresh and every outcome handed to it.
struct FakeView final : DialogModel::View {
    void refresh() override { ++refreshes; }
    void act(const Outcome& outcome) override { outcomes.push_back(outcome); }
    int refreshes = 0;
    std::vector<Outcome> outcomes;
};

// A field's value for a read answer, by name (a list element by its element name).
using FieldValues = std::map<std::string, records::FieldValue>;

// The value bytes of a read answer for item, laid out by the record's field table: each field
// that is read from item at its offset, taken from values or 0 (texts empty).
inline std::vector<std::uint8_t> readValue(std::span<const records::FieldRow> table,
                                           std::uint16_t item, const FieldValues& values) {
    using records::Encoding;
    std::vector<std::uint8_t> out;
    const auto put = [&out](std::size_t at, std::int64_t v, std::size_t bytes) {
        if (out.size() < at + bytes) out.resize(at + bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            out[at + i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
    };
    std::int64_t date[3] = {1900, 1, 1};
    bool hasDate = false;
    for (const records::FieldRow& f : table) {
        if (f.item != item || !f.reads()) continue;
        for (std::size_t e = 0; e < f.count; ++e) {
            const auto it = values.find(f.elementName(e));
            const std::size_t at = f.offset + e * f.stride;
            if (f.encoding == Encoding::Text) {
                const std::string text =
                    it == values.end() ? std::string() : std::get<std::string>(it->second);
                out.assign(text.begin(), text.end());
                out.push_back(0);
                continue;
            }
            const std::int64_t v =
                it == values.end() ? 0
                : f.encoding == Encoding::Coordinate
                    ? static_cast<std::int64_t>(std::get<double>(it->second) * f.scale)
                    : std::get<std::int64_t>(it->second);
            switch (f.encoding) {
                case Encoding::U8:
                    put(at, v, 1);
                    break;
                case Encoding::U16:
                case Encoding::I16:
                    put(at, v, 2);
                    break;
                case Encoding::I32:
                case Encoding::Coordinate:
                    put(at, v, 4);
                    break;
                case Encoding::SignedPair:
                    put(at, v >= 0 ? v : 0, 2);
                    put(at + 2, v >= 0 ? 0 : -v, 2);
                    break;
                case Encoding::Date:
                    hasDate = true;
                    if (it != values.end()) date[f.offset] = v;
                    break;
                case Encoding::Text:
                    break;
            }
        }
    }
    if (hasDate) {
        char text[64];
        std::snprintf(text, sizeof text, "%04lld/%02lld/%02lld", static_cast<long long>(date[0]),
                      static_cast<long long>(date[1]), static_cast<long long>(date[2]));
        out.assign(text, text + std::char_traits<char>::length(text));
        out.push_back(0);
    }
    return out;
}

// The unit's side of a fake link, played by the test.
struct UnitSide {
    // Delivers an answer to every receiver.
    void deliver(const std::vector<std::uint8_t>& bytes) {
        for (core::WindowId window : link.receivers) {
            auto m = std::make_unique<core::LmuMessage>();
            m->appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
            loop.post(window, core::Message(core::WM_LMU_RECEIVED, 1, core::Payload(std::move(m))));
        }
        loop.runUntilIdle();
    }

    // A request that went unanswered, as the driver reports it.
    void failureNotice() {
        for (core::WindowId window : link.receivers)
            loop.post(window, core::Message(core::WM_LMU_RECEIVED, 0, 0));
        loop.runUntilIdle();
    }

    // Plays the unit until the record stops sending: reads are answered with the values (through
    // the record's field table), writes and transactions acknowledged. A request for an item in
    // failing goes unanswered (the driver's failure notice); a write of an item in refused is
    // answered with a non-zero status. Returns the items written, in order.
    std::vector<std::uint16_t> serve(std::span<const records::FieldRow> fields,
                                     const FieldValues& values = {},
                                     const std::set<std::uint16_t>& failing = {},
                                     const std::set<std::uint16_t>& refused = {}) {
        std::vector<std::uint16_t> written;
        loop.runUntilIdle();
        while (!link.sent.empty()) {
            const std::vector<std::uint8_t> request = link.sent.front();
            link.sent.erase(link.sent.begin());
            const std::uint8_t object = request.at(1), op = request.at(2);
            const auto word = [&](std::size_t at) {
                return static_cast<std::uint16_t>(request.at(at) << 8 | request.at(at + 1));
            };
            if (op == 0x17) {
                const std::uint16_t item = word(5);
                if (failing.count(item) != 0) {
                    failureNotice();
                    continue;
                }
                const auto value = readValue(fields, item, values);
                std::vector<std::uint8_t> a = {0x84,
                                               object,
                                               0x18,
                                               0x01,
                                               0x00,
                                               static_cast<std::uint8_t>(item >> 8),
                                               static_cast<std::uint8_t>(item),
                                               static_cast<std::uint8_t>(value.size() + 4),
                                               0x00};
                a.insert(a.end(), value.begin(), value.end());
                deliver(a);
            } else if (op == 0x05 || op == 0x12) {
                const std::uint16_t item = word(3);
                if (op == 0x05) written.push_back(item);
                const std::uint8_t status = op == 0x05 && refused.count(item) != 0 ? 1 : 0;
                deliver({0x84, object, static_cast<std::uint8_t>(op + 1), request.at(3),
                         request.at(4), status});
            } else {
                break;
            }
        }
        return written;
    }

    core::TestLoop& loop;
    FakeLink& link;
};

// A dialog model of type Model on a fake link, and the unit's side played by the test.
template <class Model>
struct DialogRig {
    template <class... Args>
    explicit DialogRig(bool fullControl = true, Args&&... args)
        : model(std::make_unique<Model>(
              DialogContext{records::RecordContext{&loop, main.handle(), &link, {}}, strings,
                            fullControl},
              std::forward<Args>(args)...)) {
        model->setView(&view);
    }

    void deliver(const std::vector<std::uint8_t>& bytes) { unit.deliver(bytes); }
    void failureNotice() { unit.failureNotice(); }
    // See UnitSide::serve.
    std::vector<std::uint16_t> serve(const FieldValues& values = {},
                                     const std::set<std::uint16_t>& failing = {},
                                     const std::set<std::uint16_t>& refused = {}) {
        return unit.serve(model->data().fields(), values, failing, refused);
    }

    core::TestLoop loop;
    MainWindow main{loop};
    FakeLink link;
    UnitSide unit{loop, link};
    core::StringTable strings;
    FakeView view;
    std::unique_ptr<Model> model;
};

}  // namespace orvento::app::test
