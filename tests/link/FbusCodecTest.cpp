/*
 * Checks the FBUS codec in three stages. encodeFrame and its helpers build frames byte for byte,
 * FbusParser cuts a noisy byte stream into frames with valid checksums, and FbusReassembler joins
 * fragments from the unit into FbusMessage values. Sinks derived from FbusParserSink collect the
 * parser's output through frameReceived and badFrame calls. A frame, as the cases lay it out, is a
 * 6-byte header starting with kFrameId, then the data, with a padding byte when its length is odd,
 * then 2 checksum bytes. Reassembly cases feed whole frames through a parser whose sink hands each
 * frame to a reassembler.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/Hex.h"
#include "link/FbusFrame.h"
#include "link/FbusParser.h"

namespace orvento::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Unwraps parseHex without a check, so it accepts only well-formed hex literals.
Bytes hex(const char* text) {
    return *core::parseHex(text);
}

// 600 bytes leaves room for every frame these cases build; encodeFrame returns the length it
// wrote, and only that prefix is kept.
Bytes frame(std::uint8_t dest, std::uint8_t src, std::uint8_t type, const Bytes& data) {
    std::array<std::uint8_t, 600> out{};
    const std::size_t n = encodeFrame(dest, src, type, data, out);
    return Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

// ---------------------------------------------------------------- building frames

TEST(FbusFrameTest, HandshakeAckAndPaddedFramesAreBuiltByteForByte) {
    struct Case {
        const char* name;
        Bytes built;
        const char* expected;
    };
    const auto ack = encodeAck(0x10, 0x00, 0x83, 0x41);
    const Case cases[] = {
        {"handshake", frame(0x00, 0x10, 0xD0, hex("04 01 60")),
         "1E 00 10 D0 00 03 04 01 60 00 6A D2"},
        {"acknowledgement of unit frame number 1", Bytes(ack.begin(), ack.end()),
         "1E 00 10 7F 00 02 83 01 8D 7C"},
        {"odd length gains one padding byte", frame(0x00, 0x10, 0x83, hex("00 01 00 21 00 01 41")),
         "1E 00 10 83 00 07 00 01 00 21 00 01 41 00 4F A5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::toHex(c.built), c.expected) << c.name;
    // The built-in handshake constant must equal the frame built from its parts.
    EXPECT_EQ(core::toHex(kHandshakeFrame), "1E 00 10 D0 00 03 04 01 60 00 6A D2");
}

TEST(FbusFrameTest, ChecksumMakesTheWholeFrameXorToZero) {
    const Bytes f = frame(0x00, 0x10, 0x84, hex("00 01 09 17 01 00 30 05 01 41"));
    // Run over the finished frame, checksum included, frameChecksum gives two zero bytes, which
    // makes it usable as a validity check on received frames.
    const auto cs = frameChecksum(f);
    EXPECT_EQ(cs[0], 0);
    EXPECT_EQ(cs[1], 0);
}

TEST(FbusFrameTest, EncodeRefusesABufferThatIsTooSmall) {
    std::array<std::uint8_t, 9> out{};
    // Two data bytes need 6 + 2 + 2 = 10 bytes of frame, one more than the buffer holds; 0 signals
    // the refusal.
    EXPECT_EQ(encodeFrame(0, 0x10, 0x84, hex("01 02"), out), 0u);
}

// One message cut into fragments: sizes, frames-remaining countdown and first-fragment flag.
TEST(FbusFrameTest, FragmentingFollowsTheDivisionRule) {
    struct Case {
        std::size_t payload;
        std::size_t frames;
        std::size_t lastPayloadBytes;
    };
    // The table follows count = payload / 118 + 1, with the last fragment carrying payload % 118:
    // 2047 = 17 × 118 + 41 gives 18 frames, and 118 itself gives one full frame plus an empty last
    // one.
    const Case cases[] = {{0, 1, 0},   {1, 1, 1},   {117, 1, 117}, {118, 2, 0},
                          {119, 2, 1}, {236, 3, 0}, {2047, 18, 41}};
    for (const auto& c : cases) {
        Bytes payload(c.payload);
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<std::uint8_t>(i);
        ASSERT_EQ(fragmentCount(c.payload), c.frames) << c.payload;
        Bytes joined;
        for (std::size_t i = 0; i < c.frames; ++i) {
            std::array<std::uint8_t, kMaxSentFrame> data{};
            // Fragment i, counted from 0; the returned n covers the prefix, the carried payload
            // and the trailer.
            const std::size_t n = fragmentData(payload, i, 0, kComputerPrefix, data);
            const bool first = i == 0;
            // The trailer is never payload, and neither is the prefix, which only the first
            // fragment has.
            const std::size_t carried = n - kTrailerSize - (first ? kPrefixSize : 0);
            if (first) {
                EXPECT_EQ(data[0], 0x00) << c.payload;
                EXPECT_EQ(data[1], 0x01) << c.payload;
            }
            // The frames-remaining countdown runs from the total down to 1 on the last fragment.
            EXPECT_EQ(data[n - 2], c.frames - i) << c.payload << " fragment " << i;
            EXPECT_EQ(data[n - 1], first ? kSeqFirst : 0) << c.payload << " fragment " << i;
            const std::size_t expectedCarried =
                i + 1 == c.frames ? c.lastPayloadBytes : kMaxFragmentPayload;
            EXPECT_EQ(carried, expectedCarried) << c.payload << " fragment " << i;
            // Skipping the prefix on the first fragment lets the carried bytes rejoin into the
            // original payload.
            const auto begin = data.begin() + (first ? 2 : 0);
            joined.insert(joined.end(), begin, begin + static_cast<std::ptrdiff_t>(carried));
        }
        EXPECT_EQ(joined, payload) << c.payload;
    }
}

TEST(FbusFrameTest, EmptyPayloadIsOneFrameOfFourDataBytes) {
    std::array<std::uint8_t, kMaxSentFrame> data{};
    // Even with no payload, prefix and trailer make 4 data bytes.
    EXPECT_EQ(fragmentData({}, 0, 0, kComputerPrefix, data), 4u);
    EXPECT_EQ(core::toHex(std::span(data).first(4)), "00 01 01 40");
}

TEST(FbusFrameTest, SequenceCounterWrapsAndRestartsOnReset) {
    SequenceCounter counter;
    std::string seen;
    const std::uint8_t flags[] = {0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0x40, 0x20, 0x20, 0};
    for (std::uint8_t f : flags)
        seen += core::toHex(std::array{counter.next(f)}) + ' ';
    // The low bits count up from 1 to 7 and wrap to 0, each value keeping the flag passed in;
    // calls with 0x20 set give 0 in the low bits, and the next plain call gives 1.
    EXPECT_EQ(seen, "41 02 03 04 05 06 07 00 01 60 41 20 20 01 ");
}

// ---------------------------------------------------------------- receive parser

struct Collected : FbusParserSink {
    std::vector<Bytes> frames;
    int bad = 0;
    void frameReceived(const ReceivedFrame& f) override {
        frames.emplace_back(f.raw.begin(), f.raw.end());
    }
    void badFrame(std::span<const std::uint8_t>) override { ++bad; }
};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(FbusParserTest, FindsTheGoodFrames) {
    // (Chosen so that no checksum byte is 0x1E, which would start a frame during the replay.)
    const Bytes a = frame(0x10, 0x00, 0x83, hex("01 00 07 22 00 05 01 41"));
    const Bytes b = frame(0x10, 0x00, 0x84, hex("01 00 09 18 01 02"));
    Bytes corruptA = a;
    // Flipping a data byte breaks the checksum.
    corruptA[9] ^= 0xFF;
    // A corrupt frame whose data area hides a whole good frame: declare a long length and put b
    // inside the data.
    Bytes hiding = concat({hex("1E 10 00 83 00 20"), b, Bytes(32 - b.size() + 2, 0xAA)});
    Bytes highLength = a;
    highLength[4] = 0x01;  // length 0x108: the high byte must not enlarge the frame
    // The checksum is recomputed over everything but the old checksum, so only the length high
    // byte differs from a valid frame.
    const auto hc = frameChecksum(Bytes(highLength.begin(), highLength.end() - 2));
    highLength[highLength.size() - 2] = hc[0];
    highLength[highLength.size() - 1] = hc[1];
    Bytes oddBad = b;
    // Only the last checksum byte is wrong, so the failure appears on the frame's final byte.
    oddBad.back() ^= 0x01;

    struct Case {
        const char* name;
        Bytes input;
        std::vector<Bytes> frames;
        int bad;
    };
    // The truncated case keeps a's first 7 bytes, so its header still declares a's length and the
    // parser reads on into the following a; that checksum fails, and replay recovers the whole
    // second a.
    const Case cases[] = {
        {"one clean frame", a, {a}, 0},
        {"garbage before the frame", concat({hex("00 55 55 FF 1F 10"), a}), {a}, 0},
        {"two frames back to back", concat({a, b}), {a, b}, 0},
        {"preamble before each frame", concat({hex("55 55"), a, hex("55 55"), b}), {a, b}, 0},
        {"corrupt frame then a good one", concat({corruptA, b}), {b}, 1},
        {"good frame hidden in a corrupt one", hiding, {b}, 1},
        {"length high byte is ignored", highLength, {highLength}, 0},
        {"wrong last checksum byte", concat({oddBad, a}), {a}, 1},
        {"truncated frame swallowing the start of a good one",
         concat({Bytes(a.begin(), a.begin() + 7), a}),
         {a},
         1},
        {"frame identifier alone", hex("1E"), {}, 0},
    };
    for (const auto& c : cases) {
        Collected sink;
        FbusParser parser(sink);
        // The whole input goes in one feed call; the replay case below feeds byte by byte instead.
        parser.feed(c.input);
        EXPECT_EQ(sink.frames, c.frames) << c.name;
        EXPECT_EQ(sink.bad, c.bad) << c.name;
    }
}

TEST(FbusParserTest, ReplayFindsAFrameThatStartsInsideACorruptOne) {
    // The good frame starts inside the corrupt frame and ends after it: replay must continue
    // straight into the bytes that come from the port afterwards.
    const Bytes good = frame(0x10, 0x00, 0x83, hex("01 00 11 22 33 01 41"));
    Bytes input = hex("1E 10 00 83 00 06 AA BB");  // 6 data bytes, padding-free, checksum next
    input.insert(input.end(), good.begin(), good.begin() + 6);  // body: AA BB + good's header
    input.insert(input.end(), good.begin() + 6, good.end());
    // The declared 6 data bytes are AA BB and good's first four bytes, and good's two length bytes
    // land in the checksum slots; the frame is rejected, and good's start lies inside it.
    Collected sink;
    FbusParser parser(sink);
    for (std::uint8_t byte : input)
        parser.feed(byte);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0], good);
}

TEST(FbusParserTest, ResetForgetsAPartialFrame) {
    const Bytes a = frame(0x10, 0x00, 0x83, hex("01 00 00 22 00 05 01 41"));
    Collected sink;
    FbusParser parser(sink);
    // Five bytes leave the parser inside the header.
    parser.feed(std::span(a).first(5));
    parser.reset();
    // After the reset, the full frame parses as if the partial one had never come.
    parser.feed(a);
    EXPECT_EQ(sink.frames, std::vector<Bytes>{a});
}

TEST(FbusParserTest, StatesFollowTheFrameGrammar) {
    using State = FbusParser::State;
    // 8 data bytes: header 6, data 8, checksum 2.
    const Bytes a = frame(0x10, 0x00, 0x83, hex("01 00 07 22 00 05 01 41"));
    const Bytes empty = frame(0x10, 0x00, 0x83, {});
    Bytes corrupt = a;
    corrupt[9] ^= 0xFF;
    const auto first = [](const Bytes& b, std::size_t n) {
        return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    };
    struct Case {
        const char* name;
        Bytes input;
        State state;
    };
    // Header plus data is 14 bytes and stays Body; the 15th byte moves to Checksum, which waits
    // for the second checksum byte. With no data, Body covers the first checksum byte, so 6 bytes
    // give Body and 7 give Checksum.
    const Case cases[] = {
        {"nothing yet", {}, State::Hunt},
        {"noise", hex("00 55 FF"), State::Hunt},
        {"the frame identifier", hex("1E"), State::Header},
        {"five header bytes", first(a, 5), State::Header},
        {"the whole header", first(a, 6), State::Body},
        {"header and data", first(a, 14), State::Body},
        {"checksum byte 0", first(a, 15), State::Checksum},
        {"a whole frame", a, State::Hunt},
        {"no data: checksum byte 0 follows the header", first(empty, 6), State::Body},
        {"no data: checksum byte 1 next", first(empty, 7), State::Checksum},
        {"a bad frame whose bytes hold no frame start", corrupt, State::Hunt},
    };
    for (const auto& c : cases) {
        Collected sink;
        FbusParser parser(sink);
        parser.feed(c.input);
        // States are compared by name, so a mismatch prints readable state names.
        EXPECT_EQ(FbusParser::stateName(parser.state()), FbusParser::stateName(c.state)) << c.name;
    }
}

TEST(FbusParserTest, TraceNamesTheStateOfWhatWasThrownAway) {
    const Bytes a = frame(0x10, 0x00, 0x83, hex("01 00 07 22 00 05 01 41"));
    Bytes corrupt = a;
    corrupt[9] ^= 0xFF;
    struct Case {
        const char* name;
        std::function<void(FbusParser&)> run;
        std::vector<std::string> lines;
    };
    // A bad frame yields two lines: the rejection naming the Checksum state with the whole frame
    // in hex, then the count of bytes dropped while hunting. Reset lines count the bytes
    // forgotten, 3 in the header and 9 in the body, and a reset while hunting logs nothing.
    const Case cases[] = {
        {"clean frames",
         [&](FbusParser& p) {
             p.feed(concat({a, a}));
         },
         {}},
        {"bytes before a frame",
         [&](FbusParser& p) {
             p.feed(concat({hex("00 55 55"), a}));
         },
         {"parser Hunt: 3 bytes dropped before a frame start"}},
        {"a bad checksum, then its body dropped while hunting",
         [&](FbusParser& p) {
             p.feed(concat({corrupt, a}));
         },
         {"parser Checksum: bad checksum, searching again in " + core::toHex(corrupt),
          "parser Hunt: 10 bytes dropped before a frame start"}},
        {"reset in the header",
         [&](FbusParser& p) {
             p.feed(std::span(a).first(3));
             p.reset();
         },
         {"parser Header: reset, 3 bytes of a frame forgotten"}},
        {"reset in the body",
         [&](FbusParser& p) {
             p.feed(std::span(a).first(9));
             p.reset();
         },
         {"parser Body: reset, 9 bytes of a frame forgotten"}},
        {"reset while hunting", [&](FbusParser& p) { p.reset(); }, {}},
    };
    for (const auto& c : cases) {
        Collected sink;
        FbusParser parser(sink);
        std::vector<std::string> lines;
        // Every trace line is kept as a string; an empty list means the parser stayed silent.
        parser.setTrace([&](std::string_view line) { lines.emplace_back(line); });
        c.run(parser);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// Random and mutated streams: no crash, and every frame delivered has a correct checksum.
TEST(FbusParserTest, RandomAndMutatedStreamsNeverDeliverABadFrame) {
    // A fixed seed makes every run see the same stream, so a failure reproduces.
    std::mt19937 rng(12345);
    std::vector<Bytes> valid;
    for (int i = 0; i < 20; ++i) {
        // Data lengths from 0 to 129 cover empty frames and odd lengths that need padding.
        Bytes data(static_cast<std::size_t>(rng() % 130));
        for (auto& d : data)
            d = static_cast<std::uint8_t>(rng());
        valid.push_back(frame(0x10, 0x00, static_cast<std::uint8_t>(rng()), data));
    }
    struct Checking : FbusParserSink {
        std::size_t frames = 0;
        void frameReceived(const ReceivedFrame& f) override {
            ++frames;
            const auto cs = frameChecksum(f.raw);
            // A fatal assertion here returns only from this call; the failure is still recorded.
            ASSERT_EQ(cs[0], 0);
            ASSERT_EQ(cs[1], 0);
            ASSERT_EQ(f.raw[0], kFrameId);
            // The delivered data excludes any padding byte: its size equals the header's length
            // byte.
            ASSERT_EQ(f.data.size(), f.header[5]);
        }
    } sink;
    FbusParser parser(sink);
    std::size_t cleanFrames = 0;
    for (int round = 0; round < 3000; ++round) {
        const int kind = static_cast<int>(rng() % 3);
        Bytes chunk;
        if (kind == 0) {  // noise, rich in frame identifiers
            chunk.resize(rng() % 300);
            for (auto& b : chunk)
                b = rng() % 4 == 0 ? kFrameId : static_cast<std::uint8_t>(rng());
        } else {
            chunk = valid[rng() % valid.size()];
            if (kind == 2) {  // flip, drop or insert bytes
                for (int m = static_cast<int>(rng() % 3) + 1; m > 0; --m) {
                    // Valid frames have at least 8 bytes and at most 3 mutations are made, so the
                    // position is always taken from a non-empty chunk.
                    const std::size_t at = rng() % chunk.size();
                    switch (rng() % 3) {
                        case 0:
                            chunk[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                            break;
                        case 1:
                            chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(at));
                            break;
                        default:
                            chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(at),
                                         static_cast<std::uint8_t>(rng()));
                    }
                    if (chunk.empty()) break;
                }
            } else {
                ++cleanFrames;
            }
        }
        parser.feed(chunk);
    }
    // Both counts must be positive: the stream held good frames, and the parser rejected some.
    EXPECT_GT(sink.frames, 0u);
    EXPECT_GT(parser.badFrames(), 0u);
    (void)cleanFrames;
}

// ---------------------------------------------------------------- reassembly

// A frame from the unit: prefix 01 00, payload, frames remaining, sequence byte.
Bytes unitFrame(std::uint8_t type, const Bytes& payload, std::uint8_t remaining, std::uint8_t seq,
                bool withPrefix) {
    // withPrefix is set only for a first fragment or a single frame; continuations start straight
    // with payload.
    Bytes data = withPrefix ? hex("01 00") : Bytes{};
    data.insert(data.end(), payload.begin(), payload.end());
    data.push_back(remaining);
    data.push_back(seq);
    return frame(0x10, 0x00, type, data);
}

struct Joined : FbusParserSink {
    FbusReassembler reassembler;
    std::vector<FbusMessage> messages;
    void frameReceived(const ReceivedFrame& f) override {
        // add returns non-null only when a message is complete, and it is converted right away.
        if (const FbusFrameBuffer* m = reassembler.add(f)) messages.push_back(m->toMessage());
    }
};

std::string describe(const std::vector<FbusMessage>& messages) {
    std::string out;
    // Each message becomes type:payload|, so an empty string means nothing was delivered.
    for (const auto& m : messages)
        out += core::toHex(std::array{m.type}) + ":" + core::toHex(m.bytes()) + "|";
    return out;
}

TEST(FbusReassemblyTest, JoinsFragmentsAndDropsWhatDoesNotFit) {
    // The first two fragments carry 118 bytes each and the last carries 2; remaining counts 3, 2,
    // 1, with sequence bytes 41, 02, 03.
    const Bytes p1(118, 0x11), p2(118, 0x22);
    const Bytes first = unitFrame(0x84, p1, 3, 0x41, true);
    const Bytes second = unitFrame(0x84, p2, 2, 0x02, false);
    const Bytes last = unitFrame(0x84, hex("33 44"), 1, 0x03, false);
    const Bytes wrongType = unitFrame(0x83, p2, 2, 0x02, false);
    // Identical to last except for its sequence byte.
    const Bytes outOfOrder = unitFrame(0x84, hex("33 44"), 1, 0x02, false);
    const Bytes single = unitFrame(0x83, hex("00 22 00 05"), 1, 0x41, true);
    const Bytes noAck = unitFrame(0x83, hex("00 22 00 05"), 1, 0xC1, true);
    // Shorter than the 2-byte trailer; the expected result is an empty message of type 83.
    const Bytes shortFrame = frame(0x10, 0x00, 0x83, hex("07"));

    Bytes all = p1;
    all.insert(all.end(), p2.begin(), p2.end());
    all.push_back(0x33);
    all.push_back(0x44);
    const std::string joined = "84:" + core::toHex(all) + "|";

    struct Case {
        const char* name;
        std::vector<Bytes> frames;
        std::string expected;
    };
    // Each case gets a fresh parser and reassembler. A second first fragment discards the
    // half-built message, so the five-frame case still yields one joined message.
    const Case cases[] = {
        {"single frame", {single}, "83:00 22 00 05|"},
        {"single frame that wants no acknowledgement", {noAck}, "83:00 22 00 05|"},
        {"three fragments", {first, second, last}, joined},
        {"continuation of another type is dropped", {first, wrongType, last}, ""},
        {"out-of-order continuation is dropped", {first, outOfOrder}, ""},
        {"continuation without a first fragment", {second, last}, ""},
        {"a new first fragment restarts the message", {first, second, first, second, last}, joined},
        {"frame shorter than a trailer is delivered as it is", {shortFrame}, "83:|"},
        {"stray continuation after a single frame",
         {single, unitFrame(0x83, hex("55"), 0, 2, false)},
         "83:00 22 00 05|"},
    };
    for (const auto& c : cases) {
        Joined sink;
        FbusParser parser(sink);
        for (const auto& f : c.frames)
            parser.feed(f);
        EXPECT_EQ(describe(sink.messages), c.expected) << c.name;
    }
}

TEST(FbusReassemblyTest, OversizedMessageIsCutAtTheRecordSize) {
    Joined sink;
    FbusParser parser(sink);
    const int frames = 30;  // 30 x 200 bytes would overrun the assembly buffer
    parser.feed(unitFrame(0x84, Bytes(200, 0x5A), frames, 0x41, true));
    for (int r = frames - 1; r >= 1; --r)
        parser.feed(unitFrame(0x84, Bytes(200, 0x5A), static_cast<std::uint8_t>(r), 0, false));
    ASSERT_EQ(sink.messages.size(), 1u);
    // The message is cut to kMaxPayload and flagged, not lost.
    EXPECT_EQ(sink.messages[0].length, kMaxPayload);
    EXPECT_TRUE(sink.reassembler.lastWasCut());
}

TEST(FbusReassemblyTest, MessageRecordHoldsThePayloadBehindThePrefix) {
    FbusFrameBuffer buffer;
    const Bytes f = unitFrame(0xD2, hex("00 03 41 42"), 1, 0x41, true);
    // Header and data are copied without the 2 checksum bytes; dataLength comes from header byte
    // 5, here 8.
    std::copy(f.begin(), f.end() - 2, buffer.bytes.begin());
    buffer.dataLength = f[5];
    const FbusMessage m = buffer.toMessage();
    EXPECT_EQ(m.type, 0xD2);
    // The 2-byte prefix and the 2-byte trailer are stripped, leaving the four payload bytes.
    EXPECT_EQ(core::toHex(m.bytes()), "00 03 41 42");
}

}  // namespace
}  // namespace orvento::link
