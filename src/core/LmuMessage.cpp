#include "core/LmuMessage.h"

#include <array>
#include <cstring>
#include <functional>
#include <limits>

namespace orvento::core {

namespace {

// True when [offset, offset + size) lies within the first length bytes. Written so that no
// intermediate sum can overflow, whatever the offset.
bool fieldFits(std::int32_t offset, std::int32_t size, std::int32_t length) {
    return offset >= 0 && size <= length && offset <= length - size;
}

// True when p points into the block [begin, begin + size). std::less gives a total order even for
// pointers into different objects.
bool pointsInto(const std::uint8_t* p, const std::uint8_t* begin, std::int32_t size) {
    const std::less<const std::uint8_t*> before;
    return !before(p, begin) && before(p, begin + size);
}

// a + b for non-negative a and b, or 0 (which growBy ignores) when the sum overflows an int32.
std::int32_t sumOrZero(std::int32_t a, std::int32_t b) {
    return a > std::numeric_limits<std::int32_t>::max() - b ? 0 : a + b;
}

}  // namespace

LmuMessage::LmuMessage()
    : m_data(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(kGrowStep))),
      m_capacity(kGrowStep) {}

LmuMessage::LmuMessage(const LmuMessage& other) : LmuMessage() {
    append(other);
}

LmuMessage& LmuMessage::operator=(const LmuMessage& other) {
    if (this == &other) return *this;
    reset();
    append(other);
    return *this;
}

void LmuMessage::appendU8(std::uint8_t v) {
    if (m_length >= m_capacity) growBy(m_growStep);
    if (m_length >= m_capacity) return;  // the block could not grow
    m_data[static_cast<std::size_t>(m_length)] = v;
    ++m_length;
}

void LmuMessage::appendU16(std::uint16_t v) {
    const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(v >> 8),
                                            static_cast<std::uint8_t>(v)};
    appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void LmuMessage::appendU32(std::uint32_t v) {
    const std::array<std::uint8_t, 4> bytes{
        static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
        static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void LmuMessage::appendBytes(const std::uint8_t* bytes, std::int32_t n) {
    if (n <= 0 || bytes == nullptr) return;
    if (n > m_capacity - m_length) {
        // The source may lie in this very block (append(*this)); growing frees the block, so
        // the source is found again in the new one.
        const bool inside = pointsInto(bytes, m_data.get(), m_capacity);
        const std::ptrdiff_t offset = inside ? bytes - m_data.get() : 0;
        growBy(sumOrZero(n, m_growStep));
        if (n > m_capacity - m_length) return;  // the block could not grow
        if (inside) bytes = m_data.get() + offset;
    }
    std::memmove(m_data.get() + m_length, bytes, static_cast<std::size_t>(n));
    m_length += n;
}

void LmuMessage::appendText(std::string_view text) {
    // The text and its NUL must be countable as an int32.
    if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return;
    const auto n = static_cast<std::int32_t>(text.size());
    if (n + 1 > m_capacity - m_length) {
        const auto* chars = reinterpret_cast<const std::uint8_t*>(text.data());
        const bool inside = pointsInto(chars, m_data.get(), m_capacity);
        const std::ptrdiff_t offset = inside ? chars - m_data.get() : 0;
        growBy(sumOrZero(n + 1, m_growStep));
        if (n + 1 > m_capacity - m_length) return;  // the block could not grow
        if (inside) {
            text = {reinterpret_cast<const char*>(m_data.get() + offset), text.size()};
        }
    }
    std::memmove(m_data.get() + m_length, text.data(), text.size());
    m_length += n;
    m_data[static_cast<std::size_t>(m_length)] = 0;
    ++m_length;
}

void LmuMessage::append(const LmuMessage& other) {
    appendBytes(other.data(), other.length());
}

void LmuMessage::reset() {
    m_data.reset();
    m_data = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(m_growStep));
    m_capacity = m_growStep;
    m_length = 0;
}

bool LmuMessage::readU8(std::int32_t offset, std::uint8_t& value) const {
    if (!fieldFits(offset, 1, m_length)) return false;
    value = m_data[static_cast<std::size_t>(offset)];
    return true;
}

bool LmuMessage::readU8(std::int32_t offset, std::uint32_t& value) const {
    std::uint8_t byte = 0;
    if (!readU8(offset, byte)) return false;
    value = byte;
    return true;
}

bool LmuMessage::readU16(std::int32_t offset, std::uint16_t& value) const {
    if (!fieldFits(offset, 2, m_length)) return false;
    const std::uint8_t* p = m_data.get() + offset;
    value = static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    return true;
}

bool LmuMessage::readU16(std::int32_t offset, std::uint32_t& value) const {
    std::uint16_t word = 0;
    if (!readU16(offset, word)) return false;
    value = word;
    return true;
}

bool LmuMessage::readU32(std::int32_t offset, std::uint32_t& value) const {
    if (!fieldFits(offset, 4, m_length)) return false;
    const std::uint8_t* p = m_data.get() + offset;
    value = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
            std::uint32_t{p[3]};
    return true;
}

// Enlarges the block by extra bytes, keeping its contents. A non-positive extra, or one that would
// take the capacity past what an int32 can count, leaves the block as it is.
void LmuMessage::growBy(std::int32_t extra) {
    if (extra <= 0 || extra > std::numeric_limits<std::int32_t>::max() - m_capacity) return;
    const std::int32_t grown = m_capacity + extra;
    auto block = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(grown));
    std::memcpy(block.get(), m_data.get(), static_cast<std::size_t>(m_length));
    m_data = std::move(block);
    m_capacity = grown;
}

}  // namespace orvento::core
