/*
 * Tests LmuMessage, a growable byte buffer, in three groups: parameterised build cases that append
 * values and check the bytes, length and capacity; copy and assignment cases; and parameterised
 * reads that must succeed only inside the written length. The build table fixes the growth rule. A
 * new buffer holds 300 bytes, and a multi-byte append that does not fit raises capacity by its own
 * size plus 300, while a single byte at capacity raises it by 300. Reads go through readField,
 * which presets the destination to a sentinel, so a failed read can be shown to leave it
 * untouched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/LmuMessage.h"

namespace orvento::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes contents(const LmuMessage& msg) {
    // Only the first length() bytes are taken; the spare capacity behind them is not part of the
    // contents.
    return Bytes(msg.data(), msg.data() + msg.length());
}

Bytes pattern(std::size_t n, std::uint8_t first = 0) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

void appendPattern(LmuMessage& msg, std::size_t n, std::uint8_t first = 0) {
    const Bytes bytes = pattern(n, first);
    // The count is narrowed because appendBytes takes a signed 32-bit count; test sizes stay far
    // below that range.
    msg.appendBytes(bytes.data(), static_cast<std::int32_t>(n));
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- Building ----

struct BuildCase {
    // Used both as the gtest case name and by PrintTo.
    const char* name;
    // Runs on a freshly constructed message.
    std::function<void(LmuMessage&)> build;
    Bytes expected;
    // Capacity expected after build; 300 is the capacity of a new buffer.
    std::int32_t capacity;
};

// Makes gtest print only the case name instead of dumping the std::function and the byte vector.
void PrintTo(const BuildCase& c, std::ostream* os) {
    *os << c.name;
}

class LmuMessageBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(LmuMessageBuild, ProducesBytesAndCapacity) {
    LmuMessage msg;
    GetParam().build(msg);
    EXPECT_EQ(contents(msg), GetParam().expected);
    EXPECT_EQ(msg.length(), static_cast<std::int32_t>(GetParam().expected.size()));
    EXPECT_EQ(msg.capacity(), GetParam().capacity);
}

INSTANTIATE_TEST_SUITE_P(
    Core, LmuMessageBuild,
    ::testing::Values(
        BuildCase{"NewBuffer", [](LmuMessage&) {}, {}, 300},
        BuildCase{"U8", [](LmuMessage& m) { m.appendU8(0xAB); }, {0xAB}, 300},
        BuildCase{"U16IsBigEndian", [](LmuMessage& m) { m.appendU16(0x1234); }, {0x12, 0x34}, 300},
        BuildCase{"U32IsBigEndian", [](LmuMessage& m) { m.appendU32(1); }, {0, 0, 0, 1}, 300},
        BuildCase{"U32AllBytes",
                  [](LmuMessage& m) { m.appendU32(0xA1B2C3D4); },
                  {0xA1, 0xB2, 0xC3, 0xD4},
                  300},
        BuildCase{
            "TextEndsWithNul", [](LmuMessage& m) { m.appendText("AB"); }, {0x41, 0x42, 0x00}, 300},
        BuildCase{"EmptyTextIsJustNul", [](LmuMessage& m) { m.appendText(""); }, {0x00}, 300},
        BuildCase{"ExactFillDoesNotGrow", [](LmuMessage& m) { appendPattern(m, 300); },
                  pattern(300), 300},
        BuildCase{"OneByteAtCapacityGrowsByStep",
                  [](LmuMessage& m) {
                      // 300 bytes fill the block exactly, so the extra byte must grow it. The
                      // expected 600 is one step above 300, unlike the size-plus-step growth of
                      // the wider values below.
                      appendPattern(m, 300);
                      m.appendU8(0xEE);
                  },
                  concat(pattern(300), {0xEE}), 600},
        BuildCase{"LargeAppendGrowsBySizePlusStep", [](LmuMessage& m) { appendPattern(m, 600); },
                  pattern(600), 1200},
        BuildCase{"U16NotFittingGrowsByTwoPlusStep",
                  [](LmuMessage& m) {
                      // 299 bytes leave one free byte, too few for a U16, so capacity becomes 300
                      // + 2 + 300 = 602.
                      appendPattern(m, 299);
                      m.appendU16(0xBEEF);
                  },
                  concat(pattern(299), {0xBE, 0xEF}), 602},
        BuildCase{"U32NotFittingGrowsByFourPlusStep",
                  [](LmuMessage& m) {
                      // Three free bytes against four needed gives 300 + 4 + 300 = 604.
                      appendPattern(m, 297);
                      m.appendU32(0x01020304);
                  },
                  concat(pattern(297), {1, 2, 3, 4}), 604},
        BuildCase{"TextNotFittingGrowsByLengthPlusNulPlusStep",
                  [](LmuMessage& m) {
                      // "AB" with its NUL needs three bytes and only two are free, so capacity
                      // becomes 300 + 3 + 300 = 603.
                      appendPattern(m, 298);
                      m.appendText("AB");
                  },
                  concat(pattern(298), {0x41, 0x42, 0x00}), 603},
        BuildCase{"TextWhoseNulJustFits",
                  [](LmuMessage& m) {
                      // 297 + 3 = 300 exactly, so the terminator lands in the last byte and the
                      // block stays at 300.
                      appendPattern(m, 297);
                      m.appendText("AB");
                  },
                  concat(pattern(297), {0x41, 0x42, 0x00}), 300},
        BuildCase{"NegativeCountAppendsNothing",
                  [](LmuMessage& m) {
                      const std::uint8_t byte = 1;
                      // Negative counts must append nothing, including INT32_MIN, whose negation
                      // overflows. A null pointer with a zero count is accepted as well.
                      m.appendBytes(&byte, -1);
                      m.appendBytes(&byte, std::numeric_limits<std::int32_t>::min());
                      m.appendBytes(nullptr, 0);
                  },
                  {},
                  300},
        BuildCase{"AppendOther",
                  [](LmuMessage& m) {
                      LmuMessage other;
                      other.appendU16(0x0102);
                      m.appendU8(0xFF);
                      // Appends a copy of other's current bytes after m's own byte.
                      m.append(other);
                  },
                  {0xFF, 0x01, 0x02},
                  300},
        BuildCase{"AppendSelfWhileGrowing",
                  [](LmuMessage& m) {
                      appendPattern(m, 200);
                      // The message is appended to itself while it must grow (200 + 200 > 300).
                      // The source bytes must still read correctly after the block is replaced,
                      // and capacity becomes 300 + 200 + 300 = 800.
                      m.append(m);
                  },
                  concat(pattern(200), pattern(200)), 800},
        BuildCase{"ResetAfterGrowth",
                  [](LmuMessage& m) {
                      appendPattern(m, 600);
                      // reset returns to a fresh 300-byte block, not just to length zero, as the
                      // capacity after one more byte shows.
                      m.reset();
                      m.appendU8(7);
                  },
                  {7},
                  300}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- Copying ----

TEST(LmuMessageCopy, CopyConstructorCopiesTheBytesIndependently) {
    LmuMessage original;
    appendPattern(original, 450);
    LmuMessage copy(original);
    EXPECT_EQ(contents(copy), pattern(450));

    // The original must still report 450 bytes after the copy grows, so the two must not share a
    // block.
    copy.appendU8(1);
    EXPECT_EQ(original.length(), 450);
}

TEST(LmuMessageCopy, CopyAssignmentReplacesContentAndResetsTheBlock) {
    LmuMessage source;
    source.appendText("XY");
    LmuMessage target;
    appendPattern(target, 900);

    // The target held 900 bytes in a grown block. Assigning from a 3-byte source brings its
    // capacity back to 300 rather than keeping the larger block.
    target = source;
    EXPECT_EQ(contents(target), (Bytes{'X', 'Y', 0}));
    EXPECT_EQ(target.capacity(), 300);

    LmuMessage big;
    appendPattern(big, 600);
    // With a larger source, the target ends at the source's capacity, 300 + 600 + 300 = 1200.
    target = big;
    EXPECT_EQ(contents(target), pattern(600));
    EXPECT_EQ(target.capacity(), 1200);
}

TEST(LmuMessageCopy, SelfAssignmentChangesNothing) {
    LmuMessage msg;
    appendPattern(msg, 400);
    const std::int32_t capacity = msg.capacity();
    LmuMessage& alias = msg;
    // Self-assignment through a reference must keep both the contents and the capacity.
    msg = alias;
    EXPECT_EQ(contents(msg), pattern(400));
    EXPECT_EQ(msg.capacity(), capacity);
}

// ---- Reading ----

enum class Read { U8, U8Wide, U16, U16Wide, U32 };

struct ReadCase {
    const char* name;
    // U8Wide and U16Wide call readU8 and readU16 with a uint32 destination.
    Read read;
    std::int32_t offset;
    bool ok;
    std::uint32_t value;  // expected when ok
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Each destination width has its own sentinel, and no expected read value equals any of them. A
// destination left untouched can therefore be told apart from one that was written.
constexpr std::uint8_t kNarrowSentinel = 0xA5;
constexpr std::uint16_t kWordSentinel = 0xA5A5;
constexpr std::uint32_t kWideSentinel = 0xDEADBEEF;

// Reads into a destination preset to a sentinel; returns what the destination holds afterwards,
// widened, together with whether the read succeeded.
std::pair<bool, std::uint32_t> readField(const LmuMessage& msg, Read read, std::int32_t offset) {
    switch (read) {
        case Read::U8: {
            std::uint8_t v = kNarrowSentinel;
            const bool ok = msg.readU8(offset, v);
            return {ok, v};
        }
        case Read::U16: {
            std::uint16_t v = kWordSentinel;
            const bool ok = msg.readU16(offset, v);
            return {ok, v};
        }
        case Read::U8Wide: {
            std::uint32_t v = kWideSentinel;
            // Covers the overload with a wide destination. Reading 0xFF must give exactly 0xFF,
            // with no sentinel bits left in the upper bytes.
            const bool ok = msg.readU8(offset, v);
            return {ok, v};
        }
        case Read::U16Wide: {
            std::uint32_t v = kWideSentinel;
            const bool ok = msg.readU16(offset, v);
            return {ok, v};
        }
        case Read::U32: {
            std::uint32_t v = kWideSentinel;
            const bool ok = msg.readU32(offset, v);
            return {ok, v};
        }
    }
    // Reached only with a value outside the enum; it keeps every path returning.
    return {false, 0};
}

// U8Wide, U16Wide and U32 fall to the default because their destinations are uint32.
std::uint32_t sentinelFor(Read read) {
    switch (read) {
        case Read::U8:
            return kNarrowSentinel;
        case Read::U16:
            return kWordSentinel;
        default:
            return kWideSentinel;
    }
}

class LmuMessageRead : public ::testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override {
        // 8 bytes: 12 34 56 78 FF FF FF FF, in a block with spare capacity behind them.
        m_msg.appendU32(0x12345678);
        // 8 of the 300 bytes are used, so offsets 8 through 299 lie inside the block but past the
        // length. The case at offset 100 checks that reads stop at the length, not at the
        // capacity.
        m_msg.appendU32(0xFFFFFFFF);
    }
    LmuMessage m_msg;
};

TEST_P(LmuMessageRead, ReadsWithinLengthOnly) {
    const ReadCase& c = GetParam();
    const auto [ok, value] = readField(m_msg, c.read, c.offset);
    EXPECT_EQ(ok, c.ok);
    // A failed read is expected to leave the sentinel, so the test also requires that a failure
    // writes nothing.
    EXPECT_EQ(value, c.ok ? c.value : sentinelFor(c.read));
}

// Extreme offsets catch bounds checks where offset plus size overflows or a negative offset slips
// through.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Example: U32 at offset 2 reads 56 78 FF FF big-endian as 0x5678FFFF, while offset 5 would need
// bytes 5..8 and the last byte is 7. kMax - 2 plus 4 overflows int32, and that read must still
// fail.
INSTANTIATE_TEST_SUITE_P(
    Core, LmuMessageRead,
    ::testing::Values(ReadCase{"U8First", Read::U8, 0, true, 0x12},
                      ReadCase{"U8Last", Read::U8, 7, true, 0xFF},
                      ReadCase{"U8AtLength", Read::U8, 8, false, 0},
                      ReadCase{"U8InSpareCapacity", Read::U8, 100, false, 0},
                      ReadCase{"U8Negative", Read::U8, -1, false, 0},
                      ReadCase{"U8WideIsZeroExtended", Read::U8Wide, 4, true, 0xFF},
                      ReadCase{"U8WideAtLength", Read::U8Wide, 8, false, 0},
                      ReadCase{"U16First", Read::U16, 0, true, 0x1234},
                      ReadCase{"U16AtLengthMinusTwo", Read::U16, 6, true, 0xFFFF},
                      ReadCase{"U16AtLengthMinusOne", Read::U16, 7, false, 0},
                      ReadCase{"U16WideIsZeroExtended", Read::U16Wide, 6, true, 0xFFFF},
                      ReadCase{"U16WideAtLengthMinusOne", Read::U16Wide, 7, false, 0},
                      ReadCase{"U32First", Read::U32, 0, true, 0x12345678},
                      ReadCase{"U32AllOnes", Read::U32, 4, true, 0xFFFFFFFF},
                      ReadCase{"U32Straddling", Read::U32, 2, true, 0x5678FFFF},
                      ReadCase{"U32PastLength", Read::U32, 5, false, 0},
                      ReadCase{"U32Negative", Read::U32, -4, false, 0},
                      ReadCase{"U8HugeOffset", Read::U8, kMax, false, 0},
                      ReadCase{"U16HugeOffset", Read::U16, kMax, false, 0},
                      ReadCase{"U32OffsetThatOverflowsWithSize", Read::U32, kMax - 2, false, 0},
                      ReadCase{"U32MostNegativeOffset", Read::U32, kMin, false, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(LmuMessageReadEmpty, NewBufferHasNothingToRead) {
    // A new message has length 0, so every read at offset 0 must fail and leave its sentinel, even
    // though the block holds 300 bytes.
    const LmuMessage msg;
    EXPECT_EQ(msg.length(), 0);
    for (const Read read : {Read::U8, Read::U8Wide, Read::U16, Read::U16Wide, Read::U32}) {
        const auto [ok, value] = readField(msg, read, 0);
        EXPECT_FALSE(ok);
        EXPECT_EQ(value, sentinelFor(read));
    }
}

}  // namespace
}  // namespace orvento::core
