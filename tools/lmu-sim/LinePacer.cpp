/*
 * Each pushed byte is stamped with the time its last bit reaches the far end, and pop hands out,
 * in order, the bytes whose stamps have passed. The arrival queries read the front and back stamps
 * so a serving loop can sleep until then.
 */
#include "LinePacer.h"

#include <algorithm>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace orvento::sim {

LinePacer::LinePacer(unsigned baud) {
    // Ten bits a byte: at 9600 baud that is 10'000'000'000 / 9600 = 1'041'666 ns, about 1.04 ms a
    // byte; a baud of 0 keeps the byte time at 0, so the line is unpaced.
    if (baud > 0) m_byteTime = std::chrono::nanoseconds(10'000'000'000LL / baud);
}

void LinePacer::push(std::span<const std::uint8_t> bytes, TimePoint now) {
    for (std::uint8_t b : bytes) {
        // A byte starts when the line is free: after the one before it, and not before it is sent.
        m_lastArrival = std::max(m_lastArrival, now) + m_byteTime;
        m_bytes.emplace_back(m_lastArrival, b);
    }
}

std::vector<std::uint8_t> LinePacer::pop(TimePoint now) {
    std::vector<std::uint8_t> out;
    // Unpaced, every queued byte comes out at once whatever its stamp.
    while (!m_bytes.empty() && (!paced() || m_bytes.front().first <= now)) {
        out.push_back(m_bytes.front().second);
        m_bytes.pop_front();
    }
    return out;
}

std::optional<LinePacer::TimePoint> LinePacer::nextArrival() const {
    if (m_bytes.empty()) return std::nullopt;
    return m_bytes.front().first;
}

std::optional<LinePacer::TimePoint> LinePacer::lastArrival() const {
    if (m_bytes.empty()) return std::nullopt;
    return m_bytes.back().first;
}

void wakeOnTime() {
#ifdef __linux__
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

}  // namespace orvento::sim
