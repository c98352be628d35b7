#pragma once

// What the benchmarks over a paced serial line share: the line's arithmetic (the bytes a unit
// message puts on the line) and a simulated unit behind a pseudo-terminal with a connected handler.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

#include "BenchWindows.h"
#include "PtyUnit.h"
#include "core/RealTimeLoop.h"
#include "core/StringTable.h"
#include "link/CommHandler.h"
#include "link/FbusDriver.h"
#include "link/FbusFrame.h"
#include "link/FbusLink.h"

namespace orvento::bench {

inline constexpr unsigned kLineRate = 115200;
inline constexpr unsigned kBitsPerByte = 10;  // start bit, 8 data bits, stop bit

// Bytes of one frame carrying `data` bytes after the header: header, data, a pad byte to make the
// data even, checksum.
inline std::size_t frameBytes(std::size_t data) {
    return link::kHeaderSize + data + data % 2 + link::kChecksumSize;
}

// Bytes on the line for one message of `payload` bytes after its type byte, each frame
// acknowledged: the frames one way, their acknowledgements the other.
struct LineBytes {
    std::size_t frames = 0;
    std::size_t fragments = 0;
    std::size_t acks = 0;
    std::size_t total() const { return frames + acks; }
};
inline LineBytes messageBytes(std::size_t payload) {
    LineBytes b;
    b.fragments = link::fragmentCount(payload);
    for (std::size_t i = 0; i < b.fragments; ++i) {
        const std::size_t take =
            std::min(link::kMaxFragmentPayload, payload - i * link::kMaxFragmentPayload);
        b.frames += frameBytes((i == 0 ? link::kPrefixSize : 0) + take + link::kTrailerSize);
    }
    b.acks = b.fragments * link::kAckFrameSize;
    return b;
}

// The simulated unit on a pseudo-terminal paced at the given line rate, and the program's side of
// the road to it: loop, handler, driver and FBUS link.
struct LocalUnit {
    explicit LocalUnit(const sim::UnitHost::Options& options) : unit(options) {}

    // Starts the unit and connects to it; false (the reason on stderr) when either fails.
    bool connect() {
        using namespace std::chrono_literals;
        std::string error;
        if (!unit.start(error)) {
            std::fprintf(stderr, "simulated unit: %s\n", error.c_str());
            return false;
        }
        handler.Connect(link::ConnectionKind::Local, unit.device());
        if (!loop.runUntil([this] { return handler.GetLinkLevel() == 1; }, 10s)) {
            std::fprintf(stderr, "connect failed: %s\n", handler.lastDriverError().c_str());
            return false;
        }
        return true;
    }

    sim::PtyUnit unit;
    core::RealTimeLoop loop;
    core::StringTable strings;
    YesPrompt prompt;
    link::FbusLink fbus;
    Receiver main{loop};
    link::CCommHandler handler{
        loop, main.handle(), {prompt, strings, link::localDriverFactory(fbus), {}}};
};

}  // namespace orvento::bench
