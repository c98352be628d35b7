#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Hex.h"
#include "core/MessageWindow.h"
#include "core/TestLoop.h"
#include "core/WindowMessages.h"
#include "link/CommHandler.h"

namespace orvento::records::test {

// A link that keeps every request a record sends, as bytes, and is connected when the test says
// so.
struct CapturingLink final : link::RecordLink {
    void sendRecord(std::unique_ptr<core::LmuMessage> request) override {
        sent.emplace_back(request->data(), request->data() + request->length());
    }
    void AddReceiver(core::WindowId window) override { receivers.push_back(window); }
    void RemoveReceiver(core::WindowId window) override {
        receivers.erase(std::remove(receivers.begin(), receivers.end(), window), receivers.end());
    }
    bool isConnected() const override { return connected; }

    // The requests sent since the last call.
    std::vector<std::vector<std::uint8_t>> take() { return std::exchange(sent, {}); }

    bool connected = true;
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<core::WindowId> receivers;
};

// Every message a window gets, as (message, wParam).
struct NoteTaker final : core::MessageWindow {
    using MessageWindow::MessageWindow;
    std::vector<std::pair<std::uint32_t, core::WParam>> notes;
    core::LResult onMessage(core::Message& msg) override {
        notes.emplace_back(msg.id, msg.wParam);
        return 0;
    }
};

// A folder of its own for a test's image files.
class ImageFolder {
public:
    ImageFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvento-images-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~ImageFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const auto file = m_path / name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }

private:
    std::filesystem::path m_path;
};

// n bytes that differ from one position to the next.
inline std::vector<std::uint8_t> imageBytes(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// Delivers an answer given as hex to every receiver, as the handler does.
inline void deliver(core::TestLoop& loop, const CapturingLink& link, const std::string& hex) {
    const auto bytes = *core::parseHex(hex);
    for (core::WindowId window : link.receivers) {
        auto m = std::make_unique<core::LmuMessage>();
        m->appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        loop.post(window, core::Message(core::WM_LMU_RECEIVED, 1, core::Payload(std::move(m))));
    }
    loop.runUntilIdle();
}

// A failure notice for an unanswered request, as the handler posts it.
inline void noAnswer(core::TestLoop& loop, const CapturingLink& link, std::uint32_t identifier) {
    for (core::WindowId window : link.receivers)
        loop.post(window,
                  core::Message(core::WM_LMU_RECEIVED, 0, static_cast<core::LParam>(identifier)));
    loop.runUntilIdle();
}

inline std::uint16_t u16At(const std::vector<std::uint8_t>& m, std::size_t at) {
    return static_cast<std::uint16_t>((m.at(at) << 8) | m.at(at + 1));
}

}  // namespace orvento::records::test
