#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Hex.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "monitor/GSMStatusModel.h"
#include "monitor/ViewLink.h"

namespace orvento::monitor::test {

// The link as the models see it: the requests they send (as hex), the windows registered, and a
// link level the test sets.
struct FakeLink final : ViewLink {
    int level = 3;
    std::vector<std::string> requests;
    std::vector<core::WindowId> receivers;

    int linkLevel() const override { return level; }
    void send(std::unique_ptr<core::LmuMessage> request) override {
        requests.push_back(
            core::toHex(std::span(request->data(), static_cast<std::size_t>(request->length()))));
    }
    void addReceiver(core::WindowId window) override {
        if (std::find(receivers.begin(), receivers.end(), window) == receivers.end())
            receivers.push_back(window);
    }
    void removeReceiver(core::WindowId window) override { std::erase(receivers, window); }
    bool registered(core::WindowId window) const {
        return std::find(receivers.begin(), receivers.end(), window) != receivers.end();
    }

    // The requests since the last call.
    std::vector<std::string> taken() {
        std::vector<std::string> out;
        out.swap(requests);
        return out;
    }
};

struct FakeGsmView final : GSMStatusModel::View {
    int changes = 0;
    int questions = 0;
    void changed() override { ++changes; }
    void askLeaveMeasurementMode() override { ++questions; }
};

// Delivers bytes given as hex to a window as the handler does: its own copy of the answer.
inline void deliver(core::TestLoop& loop, core::WindowId window, const std::string& hex) {
    const auto bytes = core::parseHex(hex);
    auto message = std::make_unique<core::LmuMessage>();
    message->appendBytes(bytes->data(), static_cast<std::int32_t>(bytes->size()));
    loop.post(window, core::Message(core::WM_LMU_RECEIVED, 1, core::Payload(std::move(message))));
    loop.runUntilIdle();
}

// One cell of a search result: BSIC word, BCCH, RSSI.
struct Cell {
    std::uint16_t bsic;
    std::uint16_t bcch;
    std::int16_t rssi;
};

// A search result answer: 83 02 15, status, flags, two bytes, the cells and the end mark.
inline std::string searchResult(std::uint8_t status, std::uint8_t flags,
                                const std::vector<Cell>& cells, bool endMark = true) {
    core::LmuMessage m;
    for (int b : {0x83, 0x02, 0x15})
        m.appendU8(static_cast<std::uint8_t>(b));
    m.appendU8(status);
    m.appendU8(flags);
    m.appendU16(0);
    for (const Cell& c : cells) {
        m.appendU16(c.bsic);
        m.appendU16(c.bcch);
        m.appendU16(static_cast<std::uint16_t>(c.rssi));
    }
    if (endMark) m.appendU16(0xFFFF);
    return core::toHex(std::span(m.data(), static_cast<std::size_t>(m.length())));
}

// A neighbour entry of a measurement report.
struct Entry {
    std::uint8_t bsic;
    std::uint16_t bcch;
    std::int16_t drift;  // raw
    std::uint8_t length = 24;
};

// A measurement report answer: 83 02 04 00, entries from byte 10 (byte 6 holds 5), the reference
// drift at 23 when referenceValid, the entry count at 31.
inline std::string measurementReport(bool referenceValid, std::int16_t referenceDrift,
                                     const std::vector<Entry>& entries) {
    std::vector<std::uint8_t> bytes(32, 0);
    bytes[0] = 0x83;
    bytes[1] = 0x02;
    bytes[2] = 0x04;
    bytes[6] = 27;  // entries start at 27 + 5 = 32, right after the header
    bytes[15] = referenceValid ? 1 : 0;
    bytes[23] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(referenceDrift) >> 8);
    bytes[24] = static_cast<std::uint8_t>(referenceDrift & 0xFF);
    bytes[31] = static_cast<std::uint8_t>(entries.size());
    for (const Entry& e : entries) {
        std::vector<std::uint8_t> entry(e.length, 0);
        entry[1] = e.length;
        entry[3] = e.bsic;
        entry[4] = static_cast<std::uint8_t>(e.bcch >> 8);
        entry[5] = static_cast<std::uint8_t>(e.bcch & 0xFF);
        entry[20] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(e.drift) >> 8);
        entry[21] = static_cast<std::uint8_t>(e.drift & 0xFF);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return core::toHex(bytes);
}

// A GSM status model on the test loop, started and visible, with its first search answered: the
// unit reports commissioning mode, so the search starts with the (empty) neighbour list.
struct GsmRig {
    GsmRig() { model.setView(&view); }

    void startSearching() {
        model.start(true);
        link.taken();
        answer("83 02 22 00 01");
        link.taken();
    }

    void answer(const std::string& hex) { deliver(loop, model.id(), hex); }

    void failure(std::uint32_t identifier) {
        loop.post(model.id(),
                  core::Message(core::WM_LMU_RECEIVED, 0, static_cast<core::LParam>(identifier)));
        loop.runUntilIdle();
    }

    // A running search that has found these cells, measuring when the flags say so.
    void found(const std::vector<Cell>& cells, std::uint8_t flags = 0x03) {
        startSearching();
        answer(searchResult(2, flags, cells));
    }

    core::TestLoop loop;
    FakeLink link;
    core::StringTable strings;
    FakeGsmView view;
    GSMStatusModel model{loop, link, strings};
};

}  // namespace orvento::monitor::test
