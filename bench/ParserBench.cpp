// Receive parser throughput: clean frames, and frames mixed with corrupt ones that force replays.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "link/FbusFrame.h"
#include "link/FbusParser.h"

namespace {

using namespace orvento::link;

// Counts only frames whose data is not empty. The count is passed to DoNotOptimize on each
// iteration, so the compiler cannot drop the parsing as unused work.
struct CountingSink : FbusParserSink {
    std::size_t frames = 0;
    void frameReceived(const ReceivedFrame& f) override { frames += f.data.empty() ? 0u : 1u; }
};

// The generator is seeded with a fixed 7, so each call with the same flag builds the same stream.
// The loop stops once the stream holds at least 1 << 20 = 1,048,576 bytes, and each frame carries
// 122 random data bytes.
std::vector<std::uint8_t> makeStream(bool withCorruption) {
    std::mt19937 rng(7);
    std::vector<std::uint8_t> stream;
    std::array<std::uint8_t, 300> frame{};
    while (stream.size() < (1u << 20)) {
        std::vector<std::uint8_t> data(122);
        for (auto& d : data)
            d = static_cast<std::uint8_t>(rng());
        const std::size_t n = encodeFrame(kAddrComputer, kAddrUnit, 0x84, data, frame);
        // With corruption on, a frame is hit whenever rng() % 4 == 0, so about one in four. Its
        // byte 10 is XORed with 0x5A, which makes that frame bad for the parser.
        if (withCorruption && rng() % 4 == 0) frame[10] ^= 0x5A;
        stream.insert(stream.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return stream;
}

void parse(benchmark::State& state, bool withCorruption) {
    const auto stream = makeStream(withCorruption);
    CountingSink sink;
    FbusParser parser(sink);
    // One parser is fed the whole stream on every iteration, so its state carries over from one
    // pass to the next.
    for (auto _ : state) {
        parser.feed(stream);
        benchmark::DoNotOptimize(sink.frames);
    }
    // Iterations times stream size gives Google Benchmark the byte count for a bytes-per-second
    // figure.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stream.size()));
}

void BM_ParseCleanFrames(benchmark::State& state) {
    parse(state, false);
}
void BM_ParseWithCorruptFrames(benchmark::State& state) {
    parse(state, true);
}

BENCHMARK(BM_ParseCleanFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWithCorruptFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
