#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "link/FbusFrame.h"

namespace orvento::link {

// One good frame as the parser saw it. The spans point into the parser and are valid only during
// the callback.
struct ReceivedFrame {
    std::span<const std::uint8_t> header;  // 6 bytes
    std::span<const std::uint8_t> data;    // unpadded data area (N from the low length byte)
    std::span<const std::uint8_t> raw;     // the whole frame as received, checksum included

    std::uint8_t dest() const { return header[1]; }
    std::uint8_t src() const { return header[2]; }
    std::uint8_t type() const { return header[3]; }
    // The sequence byte is the last data byte; a frame without data has none (reads as 0).
    std::uint8_t sequence() const { return data.empty() ? 0 : data.back(); }
};

class FbusParserSink {
public:
    virtual ~FbusParserSink() = default;
    virtual void frameReceived(const ReceivedFrame& frame) = 0;
    // A frame whose checksum failed; its bytes after the header are being searched again.
    virtual void badFrame(std::span<const std::uint8_t> raw) { (void)raw; }
};

// Receive parser: an explicit state machine fed byte by byte.
//
//   Hunt     -- 0x1E -------------> Header    any other byte is dropped
//   Header   -- sixth header byte -> Body      the length comes from the low byte alone, an odd
//                                              length gains a padding byte, the frame is
//                                              length + 8 bytes long
//   Body     -- checksum byte 0 ---> Checksum  data, padding and checksum byte 0 go into the XOR
//                                              accumulators
//   Checksum -- last byte ---------> Hunt      good when it equals the odd accumulator while the
//                                              even one is 0
//
// After a bad checksum every byte after the header is fed through the machine again, in order and
// before the next new byte, so that a frame start hidden inside a corrupt frame is found. Fixed
// buffers only: nothing is allocated per byte or per frame.
class FbusParser {
public:
    enum class State : std::uint8_t { Hunt, Header, Body, Checksum };
    using Trace = std::function<void(std::string_view line)>;

    explicit FbusParser(FbusParserSink& sink) : m_sink(sink) {}

    void feed(std::uint8_t byte);
    void feed(std::span<const std::uint8_t> bytes);
    // Forgets a partly received frame (a new port was opened).
    void reset();
    // Lines about what the parser threw away (bytes dropped while hunting, frames that failed their
    // checksum, a frame forgotten by reset), each naming the state it happened in. None by
    // default; nothing is formatted then.
    void setTrace(Trace trace) { m_trace = std::move(trace); }

    State state() const { return m_state; }
    static const char* stateName(State state);

    std::uint64_t goodFrames() const { return m_goodFrames; }
    std::uint64_t badFrames() const { return m_badFrames; }
    std::uint64_t droppedBytes() const { return m_droppedBytes; }

private:
    void step(std::uint8_t byte);
    void frameStarts();
    void frameComplete(std::uint8_t lastByte);
    void replayBody(std::size_t bodyLength);
    void trace(const std::string& what) const;

    FbusParserSink& m_sink;
    Trace m_trace;
    State m_state = State::Hunt;
    std::array<std::uint8_t, kHeaderSize + kMaxReceivedBody> m_frame{};
    std::size_t m_pos = 0;       // bytes of the current frame stored so far
    std::size_t m_expected = 0;  // whole frame length, known once the header is in
    std::size_t m_dataLength = 0;
    std::uint8_t m_even = 0;
    std::uint8_t m_odd = 0;

    // Bytes still to be fed again after bad frames, in order.
    std::array<std::uint8_t, 2 * kMaxReceivedBody> m_replay{};
    std::size_t m_replayBegin = 0;
    std::size_t m_replayEnd = 0;

    std::uint64_t m_goodFrames = 0;
    std::uint64_t m_badFrames = 0;
    std::uint64_t m_droppedBytes = 0;
    std::uint64_t m_droppedAtFrameStart = 0;  // to report the bytes one hunt dropped
};

// Joins the fragments of a message. A first fragment (sequence flag 0x40) with frames-remaining r
// starts a message of r frames (r = 1: delivered at once); a continuation is taken only when its
// frames-remaining is one less than the frames still expected and its type matches. Joined
// messages are cut at kMaxPayload payload bytes.
class FbusReassembler {
public:
    // The delivered frame or joined message, or nullptr when the frame was kept or dropped. The
    // result stays valid until the next call.
    const FbusFrameBuffer* add(const ReceivedFrame& frame);
    // Forgets a message being joined.
    void reset() { m_framesExpected = 0; }

    std::uint64_t droppedFragments() const { return m_droppedFragments; }
    bool lastWasCut() const { return m_cut; }

private:
    FbusFrameBuffer m_single;
    FbusFrameBuffer m_assembly;
    std::size_t m_writePos = 0;  // next free byte in m_assembly
    unsigned m_framesExpected = 0;
    bool m_cut = false;
    std::uint64_t m_droppedFragments = 0;
};

}  // namespace orvento::link
