#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace orvento::core {

// The growable byte buffer in which a unit message is built and parsed. Byte 0 is the message type
// carried in the link frame header (0x84 parameter, 0x83 monitoring and test); then object id,
// operation code and data. Integers are big-endian; texts travel as their bytes plus one NUL.
//
// Growth: a new buffer reserves 300 bytes with a grow step of 300. One byte that does not fit
// grows the block by the step; n bytes that do not fit grow it by n + step; a text of n characters
// that does not fit grows it by n + 1 + step.
class LmuMessage {
public:
    static constexpr std::int32_t kGrowStep = 300;

    LmuMessage();
    LmuMessage(const LmuMessage& other);
    LmuMessage& operator=(
        const LmuMessage& other);  // reset, then append; self-assignment is a no-op
    ~LmuMessage() = default;

    void appendU8(std::uint8_t v);
    void appendU16(std::uint16_t v);
    void appendU32(std::uint32_t v);
    void appendBytes(const std::uint8_t* bytes, std::int32_t n);
    void appendText(std::string_view text);  // the characters, then a NUL
    void append(const LmuMessage& other);

    // Frees the block and reserves a fresh one of growStep bytes; length 0.
    void reset();

    std::int32_t length() const { return m_length; }
    std::int32_t capacity() const { return m_capacity; }
    const std::uint8_t* data() const { return m_data.get(); }

    // Reads a zero-extended field at offset. Fails, leaving value untouched, when the field does
    // not lie wholly within the first length() bytes.
    bool readU8(std::int32_t offset, std::uint8_t& value) const;
    bool readU8(std::int32_t offset, std::uint32_t& value) const;
    bool readU16(std::int32_t offset, std::uint16_t& value) const;
    bool readU16(std::int32_t offset, std::uint32_t& value) const;
    bool readU32(std::int32_t offset, std::uint32_t& value) const;

private:
    void growBy(std::int32_t extra);

    std::unique_ptr<std::uint8_t[]> m_data;
    std::int32_t m_capacity = 0;
    std::int32_t m_length = 0;
    std::int32_t m_growStep = kGrowStep;
};

}  // namespace orvento::core
