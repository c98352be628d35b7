/*
 * Turns byte arrays and 32-bit integer arrays into the serialised array format and back. Each
 * encoder writes the 16-bit count through appendCount and then the elements. Each decoder first
 * lets checkedCount confirm that the value's length matches its count exactly, and reads no
 * element otherwise. For example, encodeInt32Array({-1, 2}) gives the ten bytes 02 00 FF FF FF FF
 * 02 00 00 00.
 */
#include "settings/SerialArray.h"

namespace orvento::settings {

namespace {

constexpr std::size_t kCountSize = 2;

// Writes the low byte first. Callers keep count at or below kMaxArrayCount, so the two bytes hold
// it whole.
void appendCount(Bytes& out, std::size_t count) {
    out.push_back(static_cast<std::uint8_t>(count & 0xFF));
    out.push_back(static_cast<std::uint8_t>(count >> 8));
}

// The element count when the value holds a count and exactly that many elements of elementSize.
std::optional<std::size_t> checkedCount(std::span<const std::uint8_t> value,
                                        std::size_t elementSize) {
    if (value.size() < kCountSize) return std::nullopt;
    const std::size_t count =
        static_cast<std::size_t>(value[0]) | (static_cast<std::size_t>(value[1]) << 8);
    // Rejects the reserved count 0xFFFF and keeps count * elementSize far below any overflow.
    if (count > kMaxArrayCount) return std::nullopt;
    // Example: a five-byte value starting 01 00 with elementSize 4 needs 2 + 4 = 6 bytes, so it
    // decodes to nothing.
    if (value.size() != kCountSize + count * elementSize) return std::nullopt;
    return count;
}

}  // namespace

std::optional<Bytes> encodeByteArray(std::span<const std::uint8_t> elements) {
    if (elements.size() > kMaxArrayCount) return std::nullopt;
    Bytes out;
    out.reserve(kCountSize + elements.size());
    appendCount(out, elements.size());
    out.insert(out.end(), elements.begin(), elements.end());
    return out;
}

std::optional<Bytes> decodeByteArray(std::span<const std::uint8_t> value) {
    if (!checkedCount(value, 1)) return std::nullopt;
    // The two bytes 00 00 decode to an empty array, not to nothing.
    return Bytes(value.begin() + kCountSize, value.end());
}

std::optional<Bytes> encodeInt32Array(std::span<const std::int32_t> elements) {
    if (elements.size() > kMaxArrayCount) return std::nullopt;
    Bytes out;
    out.reserve(kCountSize + 4 * elements.size());
    appendCount(out, elements.size());
    for (const std::int32_t element : elements) {
        const auto bits = static_cast<std::uint32_t>(element);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
    }
    return out;
}

std::optional<std::vector<std::int32_t>> decodeInt32Array(std::span<const std::uint8_t> value) {
    const auto count = checkedCount(value, 4);
    if (!count) return std::nullopt;
    std::vector<std::int32_t> elements;
    elements.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i) {
        const std::size_t at = kCountSize + 4 * i;
        std::uint32_t bits = 0;
        for (std::size_t b = 0; b < 4; ++b)
            bits |= static_cast<std::uint32_t>(value[at + b]) << (8 * b);
        // Reverses the encoder's byte order and two's complement, so the bits 0xFFFFFFFF come back
        // as -1.
        elements.push_back(static_cast<std::int32_t>(bits));
    }
    return elements;
}

}  // namespace orvento::settings
