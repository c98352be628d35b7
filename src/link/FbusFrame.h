#pragma once

// FBUS frames on the serial line.
//
//   frame    = 0x1E dest src type lenHi lenLo data[N] [0x00 if N odd] csEven csOdd
//   csEven   = XOR of the bytes at even offsets before it, csOdd = XOR of those at odd offsets
//   ack      = 0x1E dest src 0x7F 0x00 0x02 ackedType (ackedSeq & 7) csEven csOdd
//   data     = [prefix 0x00 0x01]  payload[<=118]  framesRemaining  sequence   (prefix: first only)
//   sequence = 0x80 no ack wanted | 0x40 first fragment | 0x20 counter reset | number 0..7
//
// A payload of L bytes travels in K = L / 118 + 1 fragments; the frames-remaining byte counts K
// down to 1. Receivers take the length from lenLo alone, so a received frame has at most 255 data
// bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvento::link {

inline constexpr std::uint8_t kFrameId = 0x1E;
inline constexpr std::uint8_t kAddrComputer = 0x10;
inline constexpr std::uint8_t kAddrUnit = 0x00;

inline constexpr std::uint8_t kTypeAck = 0x7F;
inline constexpr std::uint8_t kTypeHandshake = 0xD0;
inline constexpr std::uint8_t kTypeIdentRequest = 0xD1;
inline constexpr std::uint8_t kTypeIdentReply = 0xD2;

inline constexpr std::uint8_t kSeqNoAck = 0x80;
inline constexpr std::uint8_t kSeqFirst = 0x40;
inline constexpr std::uint8_t kSeqReset = 0x20;
inline constexpr std::uint8_t kSeqNumberMask = 0x07;

inline constexpr std::size_t kHeaderSize = 6;
inline constexpr std::size_t kChecksumSize = 2;
inline constexpr std::size_t kPrefixSize = 2;
inline constexpr std::size_t kTrailerSize = 2;  // frames-remaining and sequence bytes
inline constexpr std::size_t kMaxFragmentPayload = 118;
// Largest frame we ever send: header, prefix, 118 payload bytes, trailer, checksum.
inline constexpr std::size_t kMaxSentFrame =
    kHeaderSize + kPrefixSize + kMaxFragmentPayload + kTrailerSize + kChecksumSize;
// Payloads to send must be shorter than this; received payloads are cut to it.
inline constexpr std::size_t kMaxPayload = 2048;
// Header and data of one delivered frame or joined message.
inline constexpr std::size_t kFrameBufferSize = 2060;
// Bytes after the header of a received frame: 255 data bytes, padding, checksum.
inline constexpr std::size_t kMaxReceivedBody = 255 + 1 + kChecksumSize;
inline constexpr std::size_t kAckFrameSize = 10;

inline constexpr std::array<std::uint8_t, 2> kPreamble = {0x55, 0x55};  // "UU"
inline constexpr std::array<std::uint8_t, kPrefixSize> kComputerPrefix = {0x00, 0x01};
// Sent to open the link: data 04 01 60, sequence byte = first fragment + counter reset.
inline constexpr std::array<std::uint8_t, 12> kHandshakeFrame = {
    0x1E, 0x00, 0x10, 0xD0, 0x00, 0x03, 0x04, 0x01, 0x60, 0x00, 0x6A, 0xD2};

// How a unit message travels between the link library and its users: type, payload length and
// payload, without frame header, message prefix or fragment trailers.
struct FbusMessage {
    std::uint8_t type = 0;
    std::uint8_t reserved = 0;
    std::uint16_t length = 0;
    std::array<std::uint8_t, kMaxPayload> payload{};

    std::span<const std::uint8_t> bytes() const { return {payload.data(), length}; }
    // Sets type and payload; a payload longer than the record holds is cut.
    void assign(std::uint8_t msgType, std::span<const std::uint8_t> data);
};

// Header and data of one delivered frame or joined message, as it sits in the receive ring.
// dataLength is the frame's length field as a single frame's would be (joined messages: 4 + the
// joined payload), never more than the bytes actually held.
struct FbusFrameBuffer {
    std::array<std::uint8_t, kFrameBufferSize> bytes{};
    std::uint16_t dataLength = 0;

    std::uint8_t dest() const { return bytes[1]; }
    std::uint8_t src() const { return bytes[2]; }
    std::uint8_t type() const { return bytes[3]; }
    std::uint8_t firstDataByte() const { return dataLength > 0 ? bytes[kHeaderSize] : 0; }
    // The payload behind the two-byte message prefix.
    std::span<const std::uint8_t> payload() const;
    FbusMessage toMessage() const;
};

// XOR checksum of the bytes taken as pairs: {even offsets, odd offsets}.
std::array<std::uint8_t, 2> frameChecksum(std::span<const std::uint8_t> bytes);

// Writes a whole frame into out (padding and checksum included); returns its length, or 0 when out
// is too small or data longer than 0xFFFF bytes.
std::size_t encodeFrame(std::uint8_t dest, std::uint8_t src, std::uint8_t type,
                        std::span<const std::uint8_t> data, std::span<std::uint8_t> out);

// The acknowledgement of a frame with the given addresses, type and sequence byte: addresses
// swapped, data = acked type and sequence number.
std::array<std::uint8_t, kAckFrameSize> encodeAck(std::uint8_t ackedDest, std::uint8_t ackedSrc,
                                                  std::uint8_t ackedType, std::uint8_t ackedSeq);

// Number of fragments for a payload of the given length: length / 118 + 1.
std::size_t fragmentCount(std::size_t payloadLength);

// Data area of fragment index (0-based) of payload: the prefix on the first, up to 118 payload
// bytes, frames remaining, and a sequence byte holding only the flags (kSeqFirst on the first,
// plus extraFlags); the caller numbers it. Returns the data length, 0 when out is too small.
std::size_t fragmentData(std::span<const std::uint8_t> payload, std::size_t index,
                         std::uint8_t extraFlags, std::span<const std::uint8_t, kPrefixSize> prefix,
                         std::span<std::uint8_t> out);

// The sending side's frame counter: incremented modulo 8 before each new frame, restarted at 0 by
// a frame that carries the reset flag.
class SequenceCounter {
public:
    // Numbers a sequence byte: returns it with the counter's new value in bits 2..0.
    std::uint8_t next(std::uint8_t sequenceFlags);
    std::uint8_t value() const { return m_value; }

private:
    std::uint8_t m_value = 0;
};

}  // namespace orvento::link
