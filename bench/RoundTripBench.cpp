// One request/answer exchange over a pseudo-terminal against a unit that answers at once: the
// request is acknowledged, the answer received and acknowledged. Prints median and 99th percentile.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ScriptedUnit.h"
#include "link/FbusLink.h"

using namespace orvento::link;

int main(int argc, char** argv) {
    const int exchanges = argc > 1 ? std::atoi(argv[1]) : 2000;
    test::ScriptedUnit unit;
    unit.setScript([](const FbusMessage& m) {
        FbusMessage answer;
        answer.assign(m.type, std::array<std::uint8_t, 8>{0x09, 0x18, 0x01, 0x00, 0x30, 0x05, 0, 1});
        return std::vector<FbusMessage>{answer};
    });
    FbusLink link;
    FbusStatus status;
    if (!link.open({}, PortSpec::ofDevice(unit.device()), 2, status)) {
        std::fprintf(stderr, "open failed: %s\n", status.text.c_str());
        return 1;
    }
    FbusMessage request;
    request.assign(0x84, std::array<std::uint8_t, 6>{0x09, 0x17, 0x01, 0x00, 0x30, 0x05});
    FbusMessage reply;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(exchanges));
    for (int i = 0; i < exchanges + 50; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!link.sendMessage(&request, nullptr, &reply, status)) {
            std::fprintf(stderr, "exchange %d failed: %s\n", i, status.text.c_str());
            return 1;
        }
        const auto end = std::chrono::steady_clock::now();
        if (i >= 50)  // warm-up excluded
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(q * static_cast<double>(times.size())))];
    };
    std::printf("round trip over a pseudo-terminal, %d exchanges: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                exchanges, at(0.5), at(0.99), times.back());
    return 0;
}
