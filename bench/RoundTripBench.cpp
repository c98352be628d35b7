// Request/answer exchanges over a pseudo-terminal against a unit that answers at once:
//  - the bare link: request acknowledged, answer received and acknowledged;
//  - the whole road: a record sent to the handler, queued, taken by the driver's worker, exchanged
//    over the link, queued as received and handed to a receiver window on the message loop.
// Prints median and 99th percentile of each, and what the road adds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "BenchWindows.h"
#include "ScriptedUnit.h"
#include "core/MessageWindow.h"
#include "core/RealTimeLoop.h"
#include "core/StringTable.h"
#include "core/WindowMessages.h"
#include "link/CommHandler.h"
#include "link/FbusDriver.h"
#include "link/FbusLink.h"
#include "link/MessageRecord.h"

using namespace orvento;
using namespace orvento::link;
using Clock = std::chrono::steady_clock;

namespace {

// Figures are in milliseconds, taken from the sorted sample.
struct Figures {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

// Times exchange() count times after a warm-up; false from exchange() stops the run.
bool measure(int count, const std::function<bool()>& exchange, Figures& figures) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(count));
    // The first 50 exchanges are warm-up and are not recorded, so the vector holds exactly count
    // times.
    for (int i = 0; i < count + 50; ++i) {
        const auto start = Clock::now();
        if (!exchange()) return false;
        if (i >= 50)
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // Picks index floor(q × n), capped at n − 1. With 2000 times, the median is index 1000 and p99
    // is index 1980. The cap keeps a small sample in range: with one time, every quantile is index
    // 0.
    const auto at = [&](double q) {
        return times[std::min(times.size() - 1,
                              static_cast<std::size_t>(q * static_cast<double>(times.size())))];
    };
    // The maximum is the last element after the sort.
    figures = {at(0.5), at(0.99), times.back()};
    return true;
}

void print(const char* what, int count, const Figures& f) {
    std::printf("%-40s %d exchanges: median %.3f ms, p99 %.3f ms, max %.3f ms\n", what, count,
                f.median, f.p99, f.max);
}

using bench::Receiver;
using YesPrompt = bench::YesPrompt;

}  // namespace

int main(int argc, char** argv) {
    // The first argument, read with atoi, sets the exchange count; the default is 2000.
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    test::ScriptedUnit unit;
    // Every request gets exactly one answer: the request's own type with a fixed 8-byte payload,
    // whatever the request held. Both measurements therefore see the same reply.
    unit.setScript([](const FbusMessage& m) {
        FbusMessage answer;
        answer.assign(m.type,
                      std::array<std::uint8_t, 8>{0x09, 0x18, 0x01, 0x00, 0x30, 0x05, 0, 1});
        return std::vector<FbusMessage>{answer};
    });
    const std::array<std::uint8_t, 7> requestBytes = {0x84, 0x09, 0x17, 0x01, 0x00, 0x30, 0x05};

    Figures bare;
    {
        FbusLink link;
        FbusStatus status;
        if (!link.open({}, PortSpec::ofDevice(unit.device()), 2, status)) {
            std::fprintf(stderr, "open failed: %s\n", status.text.c_str());
            return 1;
        }
        FbusMessage request;
        // The first byte becomes the message type and the remaining six bytes become the payload.
        // This is the same split the record path uses.
        request.assign(requestBytes[0], std::span(requestBytes).subspan(1));
        FbusMessage reply;
        if (!measure(
                count, [&] { return link.sendMessage(&request, nullptr, &reply, status); }, bare)) {
            std::fprintf(stderr, "exchange failed: %s\n", status.text.c_str());
            return 1;
        }
    }
    print("bare link exchange:", count, bare);

    Figures road;
    {
        core::RealTimeLoop loop;
        core::StringTable strings;
        YesPrompt prompt;
        FbusLink link;
        Receiver main(loop);
        Receiver receiver(loop);
        CCommHandler handler(loop, main.handle(), {prompt, strings, localDriverFactory(link), {}});
        handler.AddReceiver(receiver.id());
        handler.Connect(link::ConnectionKind::Local, unit.device());
        // Waits up to 10 s for link level exactly 1 before any exchange is timed.
        if (!loop.runUntil([&] { return handler.GetLinkLevel() == 1; }, std::chrono::seconds(10))) {
            std::fprintf(stderr, "connect failed: %s\n", handler.lastDriverError().c_str());
            return 1;
        }
        const bool ok = measure(
            count,
            [&] {
                // The record is built inside the timed lambda, so unlike the bare link its
                // allocation and copy count toward the road's time.
                const int before = receiver.received;
                auto record = std::make_unique<core::LmuMessage>();
                record->appendBytes(requestBytes.data(),
                                    static_cast<std::int32_t>(requestBytes.size()));
                sendRecord(loop, handler.id(), std::move(record));
                return loop.runUntil([&] { return receiver.received > before; },
                                     std::chrono::seconds(5));
            },
            road);
        // Disconnect runs before the result is checked, so the handler is shut down on the failure
        // path too.
        handler.Disconnect();
        if (!ok) {
            std::fprintf(stderr, "a record did not come back: %s\n",
                         handler.lastDriverError().c_str());
            return 1;
        }
    }
    print("record through handler and driver:", count, road);
    // These are differences between the two runs' medians and between their p99 values, not
    // per-exchange differences. The %+ format shows the sign, so a negative value means the road
    // measured faster.
    std::printf("%-40s median %+.3f ms, p99 %+.3f ms\n",
                "added by the road:", road.median - bare.median, road.p99 - bare.p99);
    return 0;
}
