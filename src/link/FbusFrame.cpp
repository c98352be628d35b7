/*
 * Builds and takes apart FBUS frames. encodeFrame lays out the header, data, an optional pad byte
 * and the two-byte XOR checksum, and encodeAck wraps an acknowledgement through it. fragmentData
 * cuts a payload into the data areas of successive frames; the message prefix goes on the first,
 * and each gets a frames-remaining byte and a flags byte. SequenceCounter then numbers those flag
 * bytes. On receipt, FbusFrameBuffer strips the header and prefix to give an FbusMessage.
 */
#include "link/FbusFrame.h"

#include <algorithm>

namespace orvento::link {

void FbusMessage::assign(std::uint8_t msgType, std::span<const std::uint8_t> data) {
    type = msgType;
    // Copies at most payload.size() (2048) bytes, so the length always fits the 16-bit field.
    length = static_cast<std::uint16_t>(std::min(data.size(), payload.size()));
    std::copy_n(data.begin(), length, payload.begin());
}

std::span<const std::uint8_t> FbusFrameBuffer::payload() const {
    const std::size_t offset = kHeaderSize + kPrefixSize;
    // dataLength counts the two prefix and two trailer bytes, hence the 4 taken off; below 4 the
    // payload is empty. For example, dataLength 10 gives 6 bytes starting at offset 8, further
    // capped by kMaxPayload and the bytes held.
    std::size_t n = dataLength >= 4 ? dataLength - 4u : 0u;
    n = std::min({n, kMaxPayload, bytes.size() - offset});
    return {bytes.data() + offset, n};
}

FbusMessage FbusFrameBuffer::toMessage() const {
    FbusMessage m;
    m.assign(type(), payload());
    return m;
}

std::array<std::uint8_t, 2> frameChecksum(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 2> cs{0, 0};
    // Byte i goes into cs[0] when i is even and into cs[1] when odd; for example, 1E 00 10 gives
    // {1E ^ 10, 00} = {0E, 00}.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        cs[i & 1u] ^= bytes[i];
    return cs;
}

std::size_t encodeFrame(std::uint8_t dest, std::uint8_t src, std::uint8_t type,
                        std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
    const std::size_t n = data.size();
    // An odd length gains one zero pad byte while the length field keeps the unpadded n. For
    // example, n = 3 gives padded 4 and total 6 + 4 + 2 = 12, the size of kHandshakeFrame.
    const std::size_t padded = n + (n & 1u);
    const std::size_t total = kHeaderSize + padded + kChecksumSize;
    if (n > 0xFFFF || out.size() < total) return 0;
    out[0] = kFrameId;
    out[1] = dest;
    out[2] = src;
    out[3] = type;
    out[4] = static_cast<std::uint8_t>(n >> 8);
    out[5] = static_cast<std::uint8_t>(n & 0xFF);
    std::copy(data.begin(), data.end(), out.begin() + kHeaderSize);
    if (padded != n) out[kHeaderSize + n] = 0x00;
    // The checksum covers the header, data and pad, but not its own two bytes.
    const auto cs = frameChecksum(out.first(kHeaderSize + padded));
    out[total - 2] = cs[0];
    out[total - 1] = cs[1];
    return total;
}

std::array<std::uint8_t, kAckFrameSize> encodeAck(std::uint8_t ackedDest, std::uint8_t ackedSrc,
                                                  std::uint8_t ackedType, std::uint8_t ackedSeq) {
    std::array<std::uint8_t, kAckFrameSize> frame{};
    const std::array<std::uint8_t, 2> data = {ackedType,
                                              static_cast<std::uint8_t>(ackedSeq & kSeqNumberMask)};
    // Destination and source are swapped so the ack goes back to the sender, and only the low
    // three sequence bits are echoed. The frame is exactly 6 + 2 + 2 = 10 bytes, so it fills the
    // array.
    encodeFrame(ackedSrc, ackedDest, kTypeAck, data, frame);
    return frame;
}

std::size_t fragmentCount(std::size_t payloadLength) {
    // An exact multiple of 118 still gets one more fragment: 118 bytes give 2 fragments, the
    // second carrying no payload bytes but still its trailer.
    return payloadLength / kMaxFragmentPayload + 1;
}

std::size_t fragmentData(std::span<const std::uint8_t> payload, std::size_t index,
                         std::uint8_t extraFlags, std::span<const std::uint8_t, kPrefixSize> prefix,
                         std::span<std::uint8_t> out) {
    const std::size_t count = fragmentCount(payload.size());
    // The frames-remaining byte cannot hold a count above 255, so payloads of 30090 bytes or more
    // yield 0.
    if (index >= count || count > 0xFF) return 0;
    const std::size_t begin = index * kMaxFragmentPayload;
    const std::size_t take = std::min(kMaxFragmentPayload, payload.size() - begin);
    const bool first = index == 0;
    const std::size_t n = (first ? kPrefixSize : 0) + take + kTrailerSize;
    if (out.size() < n) return 0;
    std::size_t pos = 0;
    if (first) {
        std::copy(prefix.begin(), prefix.end(), out.begin());
        pos = kPrefixSize;
    }
    std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(begin), take,
                out.begin() + static_cast<std::ptrdiff_t>(pos));
    pos += take;
    // Counts down to 1: three fragments carry 3, 2 and 1 at indexes 0, 1 and 2.
    out[pos++] = static_cast<std::uint8_t>(count - index);
    out[pos++] = static_cast<std::uint8_t>((first ? kSeqFirst : 0) | extraFlags);
    return pos;
}

std::uint8_t SequenceCounter::next(std::uint8_t sequenceFlags) {
    // The reset flag restarts numbering at 0 instead of advancing; otherwise the counter wraps
    // from 7 to 0. The caller's flag bits are kept and bits 2..0 replaced, so flags 0x40 with
    // counter 3 give 0x44.
    if (sequenceFlags & kSeqReset)
        m_value = 0;
    else
        m_value = static_cast<std::uint8_t>((m_value + 1) & kSeqNumberMask);
    return static_cast<std::uint8_t>((sequenceFlags & ~kSeqNumberMask) | m_value);
}

}  // namespace orvento::link
