#include "link/FbusParser.h"

#include <algorithm>
#include <cstring>

namespace orvento::link {

void FbusParser::feed(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        feed(b);
}

void FbusParser::feed(std::uint8_t byte) {
    step(byte);
    while (m_replayBegin < m_replayEnd)
        step(m_replay[m_replayBegin++]);
    m_replayBegin = m_replayEnd = 0;
}

void FbusParser::reset() {
    m_pos = 0;
    m_replayBegin = m_replayEnd = 0;
}

void FbusParser::step(std::uint8_t byte) {
    if (m_pos == 0) {
        if (byte != kFrameId) {
            ++m_droppedBytes;
            return;
        }
        m_frame[0] = byte;
        m_even = byte;
        m_odd = 0;
        m_pos = 1;
        return;
    }

    m_frame[m_pos] = byte;
    const bool evenOffset = (m_pos & 1u) == 0;
    ++m_pos;

    if (m_pos <= kHeaderSize) {
        (evenOffset ? m_even : m_odd) ^= byte;
        if (m_pos == kHeaderSize) {
            m_dataLength = m_frame[5];  // the high length byte is ignored
            m_expected = kHeaderSize + m_dataLength + (m_dataLength & 1u) + kChecksumSize;
        }
        return;
    }
    if (m_pos < m_expected) {
        (evenOffset ? m_even : m_odd) ^= byte;
        return;
    }

    // Checksum byte 1: the frame is complete.
    const std::size_t length = m_pos;
    m_pos = 0;
    if (m_even == 0 && byte == m_odd) {
        ++m_goodFrames;
        const std::span<const std::uint8_t> raw(m_frame.data(), length);
        m_sink.frameReceived({raw.first(kHeaderSize), raw.subspan(kHeaderSize, m_dataLength), raw});
        return;
    }
    ++m_badFrames;
    m_sink.badFrame({m_frame.data(), length});
    replayBody(length - kHeaderSize);
}

void FbusParser::replayBody(std::size_t bodyLength) {
    // The body goes in front of whatever is still waiting to be replayed. The waiting bytes and the
    // body never exceed one frame body together: the body was taken from them (or, once they ran
    // out, from the port) and its six header bytes are not replayed.
    const std::size_t waiting = m_replayEnd - m_replayBegin;
    if (bodyLength + waiting > m_replay.size()) return;  // cannot happen; never overrun
    std::memmove(m_replay.data() + bodyLength, m_replay.data() + m_replayBegin, waiting);
    std::memcpy(m_replay.data(), m_frame.data() + kHeaderSize, bodyLength);
    m_replayBegin = 0;
    m_replayEnd = bodyLength + waiting;
}

const FbusFrameBuffer* FbusReassembler::add(const FrameView& frame) {
    const std::size_t n = frame.data.size();
    auto deliverAsIs = [&]() {
        std::copy(frame.header.begin(), frame.header.end(), m_single.bytes.begin());
        std::copy(frame.data.begin(), frame.data.end(), m_single.bytes.begin() + kHeaderSize);
        m_single.dataLength = static_cast<std::uint16_t>(n);
        m_cut = false;
        return &m_single;
    };
    if (n < kTrailerSize) return deliverAsIs();

    const std::size_t bytes = n - kTrailerSize;
    const unsigned remaining = frame.data[n - 2];
    const std::uint8_t sequence = frame.data[n - 1];

    if (sequence & kSeqFirst) {
        if (remaining == 1) {
            m_framesExpected = 0;
            return deliverAsIs();
        }
        m_framesExpected = remaining;
        std::copy(frame.header.begin(), frame.header.end(), m_assembly.bytes.begin());
        std::copy_n(frame.data.begin(), bytes, m_assembly.bytes.begin() + kHeaderSize);
        m_writePos = kHeaderSize + bytes;
        m_cut = false;
        return nullptr;
    }

    if (m_framesExpected == 0 || remaining + 1 != m_framesExpected ||
        frame.type() != m_assembly.type()) {
        ++m_droppedFragments;
        return nullptr;
    }
    --m_framesExpected;
    // Keep at most the prefix and kMaxPayload payload bytes; the rest of an oversized message is
    // cut.
    const std::size_t limit = kHeaderSize + kPrefixSize + kMaxPayload;
    const std::size_t take = std::min(bytes, limit - std::min(limit, m_writePos));
    if (take < bytes) m_cut = true;
    std::copy_n(frame.data.begin(), take,
                m_assembly.bytes.begin() + static_cast<std::ptrdiff_t>(m_writePos));
    m_writePos += take;
    if (m_framesExpected != 1) return nullptr;

    // Joined: the length field reads as a single frame's would, 4 + payload.
    m_framesExpected = 0;
    const std::size_t length = m_writePos - kHeaderSize + kTrailerSize;
    m_assembly.dataLength = static_cast<std::uint16_t>(length);
    m_assembly.bytes[4] = static_cast<std::uint8_t>(length >> 8);
    m_assembly.bytes[5] = static_cast<std::uint8_t>(length & 0xFF);
    return &m_assembly;
}

}  // namespace orvento::link
