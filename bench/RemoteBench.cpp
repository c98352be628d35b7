// One record through the handler and a driver, locally over a pseudo-terminal and remotely through
// the Halde service on loopback, against the same simulated unit answering at once. Prints median
// and 99th percentile of both.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "BenchWindows.h"
#include "HaldeServer.h"
#include "PtyUnit.h"
#include "core/MessageWindow.h"
#include "core/RealTimeLoop.h"
#include "core/StringTable.h"
#include "core/WindowMessages.h"
#include "link/CommHandler.h"
#include "link/FbusDriver.h"
#include "link/HaldeDriver.h"
#include "link/MessageRecord.h"
#include "remote/HaldeFactories.h"

using namespace orvento;
using Clock = std::chrono::steady_clock;

namespace {

using bench::Receiver;
using YesPrompt = bench::YesPrompt;

// Connects, then times count reads of one item.
bool measure(link::DriverFactory drivers, link::ConnectionKind kind, const std::string& target,
             int count, const char* what) {
    // Each call builds its own loop, handler and windows. The local and remote runs therefore
    // share no state except the simulated unit they reach.
    core::RealTimeLoop loop;
    core::StringTable strings;
    YesPrompt prompt;
    Receiver main(loop);
    // The handler hands received records to this window through AddReceiver. Its counter is how
    // each loop pass notices that the answer has arrived.
    Receiver receiver(loop);
    link::CCommHandler handler(loop, main.handle(), {prompt, strings, std::move(drivers), {}});
    handler.AddReceiver(receiver.id());
    handler.Connect(kind, target);
    // Any link level above 0 counts as connected here, and the wait gives up after 10 s.
    if (!loop.runUntil([&] { return handler.GetLinkLevel() > 0; }, std::chrono::seconds(10))) {
        std::fprintf(stderr, "%s: no connection: %s\n", what, handler.lastDriverError().c_str());
        return false;
    }
    // Goes out as one record. The first byte is the message type and the rest is its payload, as
    // in the round-trip benchmark.
    const std::array<std::uint8_t, 7> read = {0x84, 0x09, 0x17, 0x01, 0x00, 0x30, 0x05};
    std::vector<double> times;
    // Runs count + 20 exchanges and discards the first 20 as warm-up. Each exchange waits until
    // the receiver's count passes its value from before the send, so only one request is ever in
    // flight.
    for (int i = 0; i < count + 20; ++i) {
        const int before = receiver.received;
        auto record = std::make_unique<core::LmuMessage>();
        record->appendBytes(read.data(), static_cast<std::int32_t>(read.size()));
        // The clock starts after the record is built, so building the record is not part of the
        // timing.
        const auto start = Clock::now();
        link::sendRecord(loop, handler.id(), std::move(record));
        if (!loop.runUntil([&] { return receiver.received > before; }, std::chrono::seconds(5))) {
            std::fprintf(stderr, "%s: no answer\n", what);
            return false;
        }
        if (i >= 20)
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    handler.Disconnect();
    std::sort(times.begin(), times.end());
    // Both figures are read by index from the sorted times. For count 500 the median is at index
    // 250 and p99 at index 495.
    std::printf("%-34s %d records: median %.3f ms, p99 %.3f ms\n", what, count,
                times[times.size() / 2], times[times.size() * 99 / 100]);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The first argument, read with atoi, sets how many exchanges are timed; without it the count
    // is 500.
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;

    sim::PtyUnit unit(sim::UnitHost::Options{});
    std::string error;
    if (!unit.start(error)) {
        std::fprintf(stderr, "simulated unit: %s\n", error.c_str());
        return 1;
    }
    link::FbusLink fbus;
    if (!measure(link::localDriverFactory(fbus), link::ConnectionKind::Local, unit.device(), count,
                 "local, serial link:"))
        return 1;

    halde::HaldeServer server;
    halde::ServiceConfig config;
    // Port 0 lets the system choose a free port. server.address() then reports the address
    // actually bound, and that is the address the endpoint uses.
    config.listen = "127.0.0.1:0";
    halde::UnitConfig hosted;
    hosted.name = "bench";
    hosted.address = "bench";
    if (!server.start(
            config, {hosted}, [](std::string_view) {}, error)) {
        std::fprintf(stderr, "service: %s\n", error.c_str());
        return 1;
    }
    remote::HaldeEndpoint endpoint;
    endpoint.address = server.address();
    // The same measure code runs again, with a remote driver factory built from the endpoint and
    // the target "bench", which is the name given to the hosted unit.
    if (!measure(link::remoteDriverFactory(remote::makeHaldeLinkFactory(endpoint)),
                 link::ConnectionKind::Remote, "bench", count,
                 "remote, through the Halde service:"))
        return 1;
    server.stop();
    return 0;
}
