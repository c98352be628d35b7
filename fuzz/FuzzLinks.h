#pragma once

// Links for the fuzz targets that stand for the message handler: they keep what the code under
// test sends and deliver the fuzzer's bytes as answers, as the handler does.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/LmuMessage.h"
#include "core/Message.h"
#include "core/MessageLoop.h"
#include "core/WindowMessages.h"
#include "link/RecordLink.h"

namespace orvento::fuzz {

// The unit's answer as the handler posts it to a receiver: a copy of the bytes.
inline void postAnswer(core::MessageLoop& loop, core::WindowId window,
                       std::span<const std::uint8_t> bytes) {
    auto m = std::make_unique<core::LmuMessage>();
    m->appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    loop.post(window, core::Message(core::WM_LMU_RECEIVED, 1, core::Payload(std::move(m))));
}

// A connected link that keeps the requests and knows the windows registered for answers.
class FuzzRecordLink final : public link::RecordLink {
public:
    void sendRecord(std::unique_ptr<core::LmuMessage> request) override {
        sent.push_back(std::move(request));
    }
    void AddReceiver(core::WindowId window) override {
        if (std::find(receivers.begin(), receivers.end(), window) == receivers.end())
            receivers.push_back(window);
    }
    void RemoveReceiver(core::WindowId window) override { std::erase(receivers, window); }
    bool isConnected() const override { return true; }

    std::vector<std::unique_ptr<core::LmuMessage>> sent;
    std::vector<core::WindowId> receivers;
};

// Splits the fuzzer's input into pieces: a length byte, then that many bytes (fewer at the end).
class Pieces {
public:
    explicit Pieces(std::span<const std::uint8_t> data) : m_data(data) {}
    bool empty() const { return m_at >= m_data.size(); }
    std::uint8_t byte() { return empty() ? 0 : m_data[m_at++]; }
    std::span<const std::uint8_t> take(std::size_t n) {
        n = std::min(n, m_data.size() - std::min(m_at, m_data.size()));
        const auto piece = m_data.subspan(m_at, n);
        m_at += n;
        return piece;
    }
    std::span<const std::uint8_t> piece() { return take(byte()); }
    std::span<const std::uint8_t> rest() { return take(m_data.size()); }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_at = 0;
};

}  // namespace orvento::fuzz
