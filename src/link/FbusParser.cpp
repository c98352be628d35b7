/*
 * Turns the raw byte stream into checked FBUS frames, then joins fragmented messages.
 * FbusParser::feed runs each byte through step's four-state machine. A good frame goes to the sink
 * as header, data and raw spans. A bad one has its bytes after the header queued in m_replay,
 * which feed drains before it returns, so replayed bytes always come before the next new byte.
 * FbusReassembler::add takes good frames, hands single frames back in m_single and builds
 * multi-frame messages in m_assembly.
 */
#include "link/FbusParser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Hex.h"

namespace orvento::link {

void FbusParser::feed(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        feed(b);
}

void FbusParser::feed(std::uint8_t byte) {
    // A replayed byte can fail another checksum and queue more replay, so the loop runs until
    // nothing waits; only then are both indices rewound to 0.
    step(byte);
    while (m_replayBegin < m_replayEnd)
        step(m_replay[m_replayBegin++]);
    m_replayBegin = m_replayEnd = 0;
}

const char* FbusParser::stateName(State state) {
    switch (state) {
        case State::Hunt:
            return "Hunt";
        case State::Header:
            return "Header";
        case State::Body:
            return "Body";
        case State::Checksum:
            return "Checksum";
    }
    return "?";
}

void FbusParser::trace(const std::string& what) const {
    m_trace(std::string("parser ") + stateName(m_state) + ": " + what);
}

void FbusParser::reset() {
    if (m_trace && m_state != State::Hunt)
        trace("reset, " + std::to_string(m_pos) + " bytes of a frame forgotten");
    m_state = State::Hunt;
    m_pos = 0;
    m_replayBegin = m_replayEnd = 0;
}

void FbusParser::step(std::uint8_t byte) {
    switch (m_state) {
        case State::Hunt:
            if (byte != kFrameId) {
                // Counted so that frameStarts can report how many bytes one hunt threw away.
                ++m_droppedBytes;
                return;
            }
            frameStarts();
            return;

        case State::Header:
            m_frame[m_pos] = byte;
            ((m_pos & 1u) == 0 ? m_even : m_odd) ^= byte;
            if (++m_pos == kHeaderSize) {
                m_dataLength = m_frame[5];  // the high length byte is ignored
                // Worked example: a low length byte of 3 gives 6 + 3 + 1 padding + 2 checksum = 12
                // bytes in all; a length of 0 gives 8.
                m_expected = kHeaderSize + m_dataLength + (m_dataLength & 1u) + kChecksumSize;
                m_state = State::Body;
            }
            return;

        case State::Body:
            m_frame[m_pos] = byte;
            ((m_pos & 1u) == 0 ? m_even : m_odd) ^= byte;
            // Switching at m_expected - 1 leaves only the last checksum byte for the Checksum
            // state. With N = 3, bytes 6 to 10 (data, padding, checksum byte 0) are stored here
            // and byte 11 is the last.
            if (++m_pos == m_expected - 1) m_state = State::Checksum;
            return;

        case State::Checksum:
            frameComplete(byte);
            return;
    }
}

void FbusParser::frameStarts() {
    if (m_trace && m_droppedBytes != m_droppedAtFrameStart)
        trace(std::to_string(m_droppedBytes - m_droppedAtFrameStart) +
              " bytes dropped before a frame start");
    m_droppedAtFrameStart = m_droppedBytes;
    m_frame[0] = kFrameId;
    m_even = kFrameId;
    m_odd = 0;
    m_pos = 1;
    m_state = State::Header;
}

void FbusParser::frameComplete(std::uint8_t lastByte) {
    m_frame[m_pos] = lastByte;
    const std::size_t length = m_pos + 1;
    m_pos = 0;
    // Checksum byte 0 sits at an even position and was XORed into m_even, so a good frame leaves
    // m_even at 0; the last byte sits at an odd position and must equal the XOR of the other
    // odd-position bytes.
    if (m_even == 0 && lastByte == m_odd) {
        m_state = State::Hunt;
        ++m_goodFrames;
        const std::span<const std::uint8_t> raw(m_frame.data(), length);
        m_sink.frameReceived({raw.first(kHeaderSize), raw.subspan(kHeaderSize, m_dataLength), raw});
        return;
    }
    ++m_badFrames;
    if (m_trace)
        trace("bad checksum, searching again in " + core::toHex(std::span(m_frame).first(length)));
    // The state is Hunt before the replay, so the replayed bytes are searched for a new 0x1E. Only
    // data, padding and both checksum bytes are replayed; the header is not.
    m_state = State::Hunt;
    m_sink.badFrame({m_frame.data(), length});
    replayBody(length - kHeaderSize);
}

void FbusParser::replayBody(std::size_t bodyLength) {
    // The body goes in front of whatever is still waiting to be replayed. The waiting bytes and the
    // body never exceed one frame body together: the body was taken from them (or, once they ran
    // out, from the port) and its six header bytes are not replayed.
    const std::size_t waiting = m_replayEnd - m_replayBegin;
    if (bodyLength + waiting > m_replay.size()) return;  // cannot happen; never overrun
    // The waiting bytes move up first (memmove, since the ranges can overlap), then the body takes
    // the front, so it is fed again before bytes left by an earlier bad frame.
    std::memmove(m_replay.data() + bodyLength, m_replay.data() + m_replayBegin, waiting);
    std::memcpy(m_replay.data(), m_frame.data() + kHeaderSize, bodyLength);
    m_replayBegin = 0;
    m_replayEnd = bodyLength + waiting;
}

const FbusFrameBuffer* FbusReassembler::add(const ReceivedFrame& frame) {
    const std::size_t n = frame.data.size();
    auto deliverAsIs = [&]() {
        std::copy(frame.header.begin(), frame.header.end(), m_single.bytes.begin());
        std::copy(frame.data.begin(), frame.data.end(), m_single.bytes.begin() + kHeaderSize);
        m_single.dataLength = static_cast<std::uint16_t>(n);
        m_cut = false;
        return &m_single;
    };
    // Too short to hold the frames-remaining and sequence bytes, so the frame is delivered whole.
    if (n < kTrailerSize) return deliverAsIs();

    const std::size_t bytes = n - kTrailerSize;
    const unsigned remaining = frame.data[n - 2];
    const std::uint8_t sequence = frame.data[n - 1];

    if (sequence & kSeqFirst) {
        // A first fragment announcing one frame is a whole message and is delivered with its
        // trailer still in the data, like any single frame.
        if (remaining == 1) {
            m_framesExpected = 0;
            return deliverAsIs();
        }
        m_framesExpected = remaining;
        std::copy(frame.header.begin(), frame.header.end(), m_assembly.bytes.begin());
        // Only the data before the trailer is kept; the trailer is not copied.
        std::copy_n(frame.data.begin(), bytes, m_assembly.bytes.begin() + kHeaderSize);
        m_writePos = kHeaderSize + bytes;
        m_cut = false;
        return nullptr;
    }

    // Example: a first fragment with r = 3 sets 3. A continuation with remaining 2 is taken (2 + 1
    // = 3) and leaves 2, and one with remaining 1 leaves 1, which completes the message. A gap, a
    // repeat or another type drops the fragment but keeps the partial message.
    if (m_framesExpected == 0 || remaining + 1 != m_framesExpected ||
        frame.type() != m_assembly.type()) {
        ++m_droppedFragments;
        return nullptr;
    }
    --m_framesExpected;
    // Keep at most the prefix and kMaxPayload payload bytes; the rest of an oversized message is
    // cut.
    const std::size_t limit = kHeaderSize + kPrefixSize + kMaxPayload;
    // The inner min keeps the free room from going below zero once m_writePos has reached the
    // limit.
    const std::size_t take = std::min(bytes, limit - std::min(limit, m_writePos));
    if (take < bytes) m_cut = true;
    std::copy_n(frame.data.begin(), take,
                m_assembly.bytes.begin() + static_cast<std::ptrdiff_t>(m_writePos));
    m_writePos += take;
    if (m_framesExpected != 1) return nullptr;

    // Joined: the length field reads as a single frame's would, 4 + payload.
    m_framesExpected = 0;
    // The trailer is counted though it was never copied. The length is stored in dataLength and
    // also written big-endian into header bytes 4 and 5.
    const std::size_t length = m_writePos - kHeaderSize + kTrailerSize;
    m_assembly.dataLength = static_cast<std::uint16_t>(length);
    m_assembly.bytes[4] = static_cast<std::uint8_t>(length >> 8);
    m_assembly.bytes[5] = static_cast<std::uint8_t>(length & 0xFF);
    return &m_assembly;
}

}  // namespace orvento::link
