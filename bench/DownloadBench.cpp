// Firmware download over a pseudo-terminal paced as a 115200-baud serial line, against the
// simulated unit: the whole road (download record, handler, driver, FBUS link) for a 256 KiB image
// with packet sizes 226 and 228. Prints the bytes per second of the segment exchanges and how close
// they come to what the line allows, with the arithmetic of that bound.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PacedLine.h"
#include "core/WindowMessages.h"
#include "records/SoftwareDownload.h"

using namespace orvento;
using namespace std::chrono_literals;

namespace {

using bench::kBitsPerByte;
using bench::kLineRate;
using bench::LineBytes;
using bench::messageBytes;

constexpr std::size_t kImageSize = 256 * 1024;

// Records when each segment went out and how many bytes were sent by then.
struct Timeline final : core::MessageWindow {
    Timeline(core::MessageLoop& loop, const records::CSoftwareDownload& record)
        : MessageWindow(loop), m_record(record) {}
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::uint32_t>> segments;
    bool done = false;
    bool ok = false;
    core::LResult onMessage(core::Message& msg) override {
        if (msg.id == core::WM_SW_DOWNLOAD_PROGRESS)
            segments.emplace_back(std::chrono::steady_clock::now(), m_record.bytesSent());
        if (msg.id == core::WM_SW_DOWNLOAD_DONE) {
            done = true;
            ok = msg.wParam != 0;
        }
        return 0;
    }

private:
    const records::CSoftwareDownload& m_record;
};

bool run(int packetSize, const std::string& image) {
    sim::UnitHost::Options options;
    options.lineRate = kLineRate;
    options.unit.eraseSteps = 1;
    bench::LocalUnit local(options);
    if (!local.connect()) return false;
    auto& loop = local.loop;
    auto& handler = local.handler;
    auto& strings = local.strings;
    auto& main = local.main;
    records::CSoftwareDownload record({&loop, main.handle(), &handler, {}}, strings);
    record.SetPacketSize(packetSize);
    Timeline timeline(loop, record);
    record.Subscribe(timeline.id());
    record.Register();
    if (!record.StartDownload(image)) {
        std::fprintf(stderr, "download: %s\n", record.GetErrorText().c_str());
        return false;
    }
    loop.runUntil([&] { return timeline.done; }, 300s);
    record.Unregister();
    handler.Disconnect();
    if (!timeline.ok || timeline.segments.size() < 3) {
        std::fprintf(stderr, "download failed: %s\n", record.GetErrorText().c_str());
        return false;
    }
    // Segment i goes out when the answer to segment i - 1 is in: from the first segment to the
    // last, every segment but the last was exchanged whole.
    const auto& first = timeline.segments.front();
    const auto& last = timeline.segments.back();
    const std::uint32_t exchanged = timeline.segments[timeline.segments.size() - 2].second;
    const double seconds = std::chrono::duration<double>(last.first - first.first).count();
    const double measured = exchanged / seconds;

    // One segment: the request (object, operation, counter, length, CRC, data) in frames, each
    // acknowledged; the unit's answer (object, operation, result) in one frame, acknowledged.
    const std::size_t n = static_cast<std::size_t>(packetSize);
    const LineBytes request = messageBytes(2 + 6 + n);
    const LineBytes answer = messageBytes(2 + 2);
    const std::size_t total = request.total() + answer.total();
    const double perSegment = static_cast<double>(total * kBitsPerByte) / kLineRate;
    const double bound = static_cast<double>(n) / perSegment;
    std::printf("packet size %d: %zu segments in %.2f s, %.0f bytes/s\n", packetSize,
                timeline.segments.size(), seconds, measured);
    std::printf(
        "  wire bound: request %zu bytes in %zu frames + %zu bytes of acknowledgements, answer "
        "%zu + %zu = %zu bytes a segment; x %u bits / %u baud = %.3f ms; %zu / %.3f ms = %.0f "
        "bytes/s\n",
        request.frames, request.fragments, request.acks, answer.frames, answer.acks, total,
        kBitsPerByte, kLineRate, perSegment * 1000.0, n, perSegment * 1000.0, bound);
    std::printf("  %.1f %% of the wire bound\n", 100.0 * measured / bound);
    return true;
}

}  // namespace

int main() {
    const auto image = std::filesystem::temp_directory_path() /
                       ("orvento-bench-image-" + std::to_string(::getpid()) + ".bin");
    {
        std::vector<char> bytes(kImageSize);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
        std::ofstream(image, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    }
    std::printf("firmware download of %zu bytes at %u baud:\n", kImageSize, kLineRate);
    bool ok = true;
    for (const int size : {226, 228})
        ok = run(size, image.string()) && ok;
    std::filesystem::remove(image);
    return ok ? 0 : 1;
}
