/*
 * Checks the counted array encoding: a two-byte little-endian count followed by the elements. Each
 * element takes one byte in a byte array and four little-endian two's complement bytes in an int32
 * array. The encoders return an optional that is empty above kMaxArrayCount. The decoders return
 * nothing when the value's length disagrees with its count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "settings/SerialArray.h"

namespace orvento::settings {
namespace {

// Builds a value with the given count header and count * elementBytes filler bytes of 0xA5, for
// cases too long to write out. For example, counted(0xFFFF, 1) is 2 + 65535 bytes headed FF FF.
Bytes counted(std::size_t count, std::size_t elementBytes) {
    Bytes value(2 + count * elementBytes, 0xA5);
    value[0] = static_cast<std::uint8_t>(count & 0xFF);
    value[1] = static_cast<std::uint8_t>(count >> 8);
    return value;
}

TEST(SerialArray, ByteArraysCarryTheirCountLittleEndianFirst) {
    EXPECT_EQ(encodeByteArray(Bytes{}), (Bytes{0x00, 0x00}));
    EXPECT_EQ(encodeByteArray(Bytes{0x10, 0x20, 0x30}), (Bytes{0x03, 0x00, 0x10, 0x20, 0x30}));
    const Bytes many(0x1234, 0x7F);
    const auto encoded = encodeByteArray(many);
    ASSERT_TRUE(encoded);
    // 0x1234 elements give the header 0x34 then 0x12, low byte first.
    EXPECT_EQ((*encoded)[0], 0x34);
    EXPECT_EQ((*encoded)[1], 0x12);
    EXPECT_EQ(decodeByteArray(*encoded), many);
}

TEST(SerialArray, WidthListsHoldLittleEndianTwosComplementWords) {
    const std::vector<std::int32_t> widths{100, -1, 0x01020304};
    // 100 becomes 64 00 00 00, -1 becomes FF FF FF FF, and 0x01020304 becomes 04 03 02 01, each
    // after the count 03 00.
    const Bytes expected{0x03, 0x00, 0x64, 0x00, 0x00, 0x00, 0xFF,
                         0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(encodeInt32Array(widths), expected);
    EXPECT_EQ(decodeInt32Array(expected), widths);
    // A zero count decodes to an empty vector, not to a failure.
    EXPECT_EQ(decodeInt32Array(Bytes{0x00, 0x00}), std::vector<std::int32_t>{});
}

TEST(SerialArray, CountsAboveTheLargestAreRefused) {
    EXPECT_TRUE(encodeByteArray(Bytes(kMaxArrayCount)));
    EXPECT_FALSE(encodeByteArray(Bytes(kMaxArrayCount + 1)));
    EXPECT_TRUE(encodeInt32Array(std::vector<std::int32_t>(kMaxArrayCount)));
    EXPECT_FALSE(encodeInt32Array(std::vector<std::int32_t>(kMaxArrayCount + 1)));
}

struct MalformedCase {
    const char* name;
    Bytes value;
    std::size_t elementBytes;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class SerialArrayMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(SerialArrayMalformed, DecodesToNothing) {
    const MalformedCase& c = GetParam();
    if (c.elementBytes == 1)
        EXPECT_FALSE(decodeByteArray(c.value));
    else
        EXPECT_FALSE(decodeInt32Array(c.value));
}

// The count 0xFFFF is refused even when exactly that many bytes follow. Two counted elements read
// as widths need 8 bytes but have 2. A spare byte after the last element fails just as a missing
// one does.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialArrayMalformed,
    ::testing::Values(MalformedCase{"empty value", {}, 1}, MalformedCase{"half a count", {0x01}, 1},
                      MalformedCase{"fewer bytes than counted", {0x03, 0x00, 0x01, 0x02}, 1},
                      MalformedCase{"bytes after the last element", {0x01, 0x00, 0x01, 0x02}, 1},
                      MalformedCase{"reserved count", counted(0xFFFF, 1), 1},
                      MalformedCase{"width cut short", {0x01, 0x00, 0x64, 0x00, 0x00}, 4},
                      MalformedCase{"byte array read as widths", {0x02, 0x00, 0x01, 0x02}, 4},
                      MalformedCase{"width list with a spare byte",
                                    {0x01, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00},
                                    4}));

}  // namespace
}  // namespace orvento::settings
