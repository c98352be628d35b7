/*
 * Drives the simulator's software image store with byte-level requests, building the initiate,
 * segment and end payloads in the big-endian layout the store parses and comparing each answer as
 * hex text. The fixture's begin() runs the fixed opening: a 0x0200 query, two 0x0100 erase
 * requests and a 0x0000 initiate. Only after that are segments taken, and an end carrying the CRC
 * of the whole image makes it the inactive image. Later tests cover refusal codes, resuming a
 * partial image, activation swapping the two names, UnitModel passing these requests through, and
 * StateFile keeping a partial download across a reload.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "SoftwareImages.h"
#include "StateFile.h"
#include "UnitModel.h"
#include "core/Hex.h"
#include "records/SoftwareDownload.h"

namespace orvento::sim {
namespace {

// value() stops the test on text that does not parse, instead of sending an empty message.
Bytes hex(std::string_view text) {
    return core::parseHex(text).value();
}

std::string hexOf(const Bytes& b) {
    return core::toHex(b);
}

// Writes only the low 16 bits, high byte first. Callers split wider values, as initiateData does
// for the size.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// Appends a length byte that counts the terminating zero, then the name, then that zero, so
// 'new.bin' adds 08, seven characters and 00.
Bytes named(Bytes b, const std::string& name) {
    b.push_back(static_cast<std::uint8_t>(name.size() + 1));
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    return b;
}

// Initiate data: kind, size, a zero word, the name.
Bytes initiateData(std::uint16_t kind, std::uint32_t size, const std::string& name) {
    Bytes b;
    put16(b, kind);
    put16(b, size >> 16);
    put16(b, size & 0xFFFF);
    b.insert(b.end(), 4, 0);
    return named(b, name);
}

// A segment is the counter, the data length and the CRC-16 of the data, each 16-bit big-endian,
// then the data itself. crcDelta shifts the CRC so a test can send a wrong one, and the cast wraps
// it to 16 bits.
Bytes segmentData(std::uint16_t counter, std::span<const std::uint8_t> data, int crcDelta = 0) {
    Bytes b;
    put16(b, counter);
    put16(b, static_cast<std::uint32_t>(data.size()));
    put16(b, static_cast<std::uint16_t>(records::crc16(data) + crcDelta));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The end payload is the CRC of the whole image followed by the name.
Bytes endData(std::uint16_t crc, const std::string& name) {
    Bytes b;
    put16(b, crc);
    return named(b, name);
}

// Byte i is i * 13 + 1 wrapped to 8 bits, so neighbouring bytes differ and a misplaced or dropped
// segment changes the result.
Bytes image(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return b;
}

struct ImagesTest : ::testing::Test {
    // Erases and initiates a download of size bytes as name.
    void begin(std::uint32_t size, const std::string& name = "new.bin") {
        // The 0x0200 query answers 00 06 when nothing is held to resume, unlike the 00 07 with
        // counts seen in the resume tests.
        EXPECT_EQ(hexOf(images.initiate(initiateData(0x0200, size, name)).message),
                  "84 0B 31 00 06");
        // The first 0x0100 request answers 32 FE and only a repeat answers 00 00, so both are sent
        // before the 0x0000 initiate that opens the download.
        EXPECT_EQ(hexOf(images.initiate(initiateData(0x0100, 0, "x")).message), "84 0B 31 32 FE");
        EXPECT_EQ(hexOf(images.initiate(initiateData(0x0100, 0, "x")).message), "84 0B 31 00 00");
        EXPECT_EQ(hexOf(images.initiate(initiateData(0x0000, size, name)).message),
                  "84 0B 31 00 00");
    }
    // Sends n bytes of data starting at offset from under the given counter, and returns the
    // answer as hex text.
    std::string send(std::uint16_t counter, std::size_t from, std::size_t n, int crcDelta = 0) {
        return hexOf(
            images.segment(segmentData(counter, std::span(data).subspan(from, n), crcDelta))
                .message);
    }

    // Starts with old.bin active and older.bin inactive, as the activation test shows.
    SoftwareImages images{"old.bin", "older.bin", 2};
    Bytes data = image(1000);
};

TEST_F(ImagesTest, AWholeDownloadBecomesTheInactiveImage) {
    begin(1000);
    EXPECT_EQ(images.inactive(), "");  // the erase took the old inactive image
    // Segments of 228 bytes cover 1000 bytes in four full ones and a last one of 88, with counters
    // 0 to 4, each acknowledged with 00 00.
    for (std::size_t i = 0, at = 0; at < 1000; ++i, at += 228)
        EXPECT_EQ(send(static_cast<std::uint16_t>(i), at, std::min<std::size_t>(228, 1000 - at)),
                  "84 0B 33 00 00");
    EXPECT_EQ(hexOf(images.end(endData(records::crc16(data), "new.bin")).message),
              "84 0B 35 00 00");
    EXPECT_EQ(images.inactive(), "new.bin");
    EXPECT_EQ(images.areaBytes(), data);
}

TEST_F(ImagesTest, BadSegmentsAreRefusedWithTheirCodes) {
    begin(1000);
    struct Case {
        const char* what;
        Bytes segment;
        const char* answer;
    };
    // Byte 3 is the low byte of the length field, so the segment claims 11 bytes while carrying
    // 10.
    Bytes wrongLength = segmentData(0, std::span(data).first(10));
    wrongLength[3] = 11;
    // No segment has been accepted yet, so counter 1 is out of order. 258 bytes exceeds the 256 a
    // segment may hold, since the state test below sends 256.
    const Case cases[] = {
        {"counter out of order", segmentData(1, std::span(data).first(228)), "84 0B 33 00 05"},
        {"bad CRC", segmentData(0, std::span(data).first(228), 1), "84 0B 33 00 05"},
        {"length not as given", wrongLength, "84 0B 33 00 0A"},
        {"longer than 256", segmentData(0, image(258)), "84 0B 33 00 0A"},
        {"beyond the image", segmentData(0, image(1002)), "84 0B 33 00 0A"},
        {"too short to carry a header", hex("00 00 00"), "84 0B 33 00 0A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexOf(images.segment(c.segment).message), c.answer) << c.what;
    // Refused segments store nothing, and the expected counter stays at 0.
    EXPECT_TRUE(images.areaBytes().empty());
    EXPECT_EQ(send(0, 0, 228), "84 0B 33 00 00");  // the refused ones changed nothing
}

TEST_F(ImagesTest, AnInterruptedImageIsOfferedForResumingAtAnEvenCount) {
    begin(1000);
    send(0, 0, 228);
    send(1, 228, 229);  // the unit takes odd segments too
    EXPECT_EQ(hexOf(images.end(endData(records::crc16(data), "new.bin")).message),
              "84 0B 35 00 0B");  // cancelled: incomplete
    // After interrupt(), the same 0x0200 query answers 00 07 with two 32-bit counts: 00 00 02 20
    // for the 544 bytes left and 00 00 01 C8 for the 456 held.
    images.interrupt();
    // 456 held (the odd byte dropped), 544 to go.
    EXPECT_EQ(hexOf(images.initiate(initiateData(0x0200, 1000, "new.bin")).message),
              "84 0B 31 00 07 00 00 02 20 00 00 01 C8");
    // Resumed segments start at byte 456, and 228 + 228 + 88 reach 1000, so the final CRC over the
    // whole image matches.
    EXPECT_EQ(send(1, 456, 228), "84 0B 33 00 00");  // numbered from 1 after a resume
    EXPECT_EQ(send(2, 684, 228), "84 0B 33 00 00");
    EXPECT_EQ(send(3, 912, 88), "84 0B 33 00 00");
    EXPECT_EQ(hexOf(images.end(endData(records::crc16(data), "new.bin")).message),
              "84 0B 35 00 00");
    EXPECT_EQ(images.areaBytes(), data);
}

TEST_F(ImagesTest, AnotherNameOrSizeIsNotResumed) {
    begin(1000);
    send(0, 0, 228);
    // Only an exact match of name and size is resumable; a change in either one gets the 00 06
    // answer.
    for (const auto& [size, name] : {std::pair{1000u, "other.bin"}, std::pair{999u, "new.bin"}})
        EXPECT_EQ(hexOf(images.initiate(initiateData(0x0200, size, name)).message),
                  "84 0B 31 00 06");
}

TEST_F(ImagesTest, TheActiveImageCannotBeDownloadedAgain) {
    // The active image's name is refused with 00 03, both when queried and when initiated after
    // the erase.
    EXPECT_EQ(hexOf(images.initiate(initiateData(0x0200, 10, "old.bin")).message),
              "84 0B 31 00 03");
    images.initiate(initiateData(0x0100, 0, "x"));
    images.initiate(initiateData(0x0100, 0, "x"));
    EXPECT_EQ(hexOf(images.initiate(initiateData(0x0000, 10, "old.bin")).message),
              "84 0B 31 00 03");
}

TEST_F(ImagesTest, StartingWithoutAnEraseIsAStateError) {
    // With no erase done, the initiate answers 00 08 and a segment is refused with the same code.
    EXPECT_EQ(hexOf(images.initiate(initiateData(0x0000, 10, "new.bin")).message),
              "84 0B 31 00 08");
    EXPECT_EQ(hexOf(images.segment(segmentData(0, image(10))).message), "84 0B 33 00 08");
}

TEST_F(ImagesTest, AWrongImageCrcDiscardsTheImage) {
    begin(100);
    send(0, 0, 100);
    // XOR with 1 flips the lowest bit, so the CRC always differs. The end then answers 00 0A and
    // leaves no stored bytes and no inactive image.
    EXPECT_EQ(hexOf(images
                        .end(endData(static_cast<std::uint16_t>(
                                         records::crc16(std::span(data).first(100)) ^ 1),
                                     "new.bin"))
                        .message),
              "84 0B 35 00 0A");
    EXPECT_TRUE(images.areaBytes().empty());
    EXPECT_EQ(images.inactive(), "");
}

TEST_F(ImagesTest, ActivationSwapsTheNamesAndRestarts) {
    // Naming the inactive image swaps the two names and asks for a restart. A name that is neither
    // image gets 00 06 and no restart.
    const auto a = images.activate(named({}, "older.bin"));
    EXPECT_EQ(hexOf(a.message), "84 0C 37 00 00");
    EXPECT_TRUE(a.restart);
    EXPECT_EQ(images.active(), "older.bin");
    EXPECT_EQ(images.inactive(), "old.bin");
    const auto wrong = images.activate(named({}, "nothing.bin"));
    EXPECT_EQ(hexOf(wrong.message), "84 0C 37 00 06");
    EXPECT_FALSE(wrong.restart);
}

TEST(UnitModelImagesTest, ImageItemsFollowTheImagesAndActivationNeedsCommissioning) {
    UnitModel unit;
    // Passes a request through the unit and returns its first answer as hex text.
    const auto read = [&](const char* request) {
        return hexOf(unit.handle(hex(request)).answers.at(0));
    };
    const std::string inactive = read("84 0C 17 01 00 00 09");
    // The answer for item 09 carries the bytes of 'lmu' within the inactive name.
    EXPECT_NE(inactive.find(core::toHex(Bytes{'l', 'm', 'u'})), std::string::npos);
    const Bytes activation = named(hex("84 0C 36"), unit.images().inactive());
    // Before setMode(0x01), the activation is refused with F0 followed by the request's byte 36.
    EXPECT_EQ(hexOf(unit.handle(activation).answers.at(0)), "84 0C F0 36");
    unit.setMode(0x01);
    const auto reply = unit.handle(activation);
    EXPECT_EQ(hexOf(reply.answers.at(0)), "84 0C 37 00 00");
    EXPECT_TRUE(reply.restartAfterAnswers);
    // Each byte takes three characters of hex text, so positions 18 and 19 are the seventh byte,
    // where the two reads differ. After activation, item 08 returns what item 09 returned before,
    // with 08 in that byte.
    EXPECT_EQ(read("84 0C 17 01 00 00 08"), inactive.substr(0, 18) + "08" + inactive.substr(20));
}

TEST(StateFileImagesTest, ImagesAndAPartialDownloadSurviveARestart) {
    // The process id in the folder name keeps concurrent test runs from sharing a state file.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("orvento-images-state-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const StateFile file((folder / "unit.json").string());
    const Bytes data = image(600);
    {
        UnitModel unit;
        std::string error;
        // The file does not exist yet, so load reports Missing.
        ASSERT_EQ(file.load(unit, error), StateFile::Load::Missing) << error;
        // The same query, erase and initiate sequence as begin(), here as whole requests for a
        // 600-byte image (02 58), followed by one 256-byte segment.
        unit.handle(named(hex("84 0B 30 02 00 00 00 02 58 00 00 00 00"), "new.bin"));
        unit.handle(hex("84 0B 30 01 00 00 00 00 00 00 00 00 00 00"));
        unit.handle(hex("84 0B 30 01 00 00 00 00 00 00 00 00 00 00"));
        unit.handle(hex("84 0B 30 01 00 00 00 00 00 00 00 00 00 00"));
        unit.handle(named(hex("84 0B 30 00 00 00 00 02 58 00 00 00 00"), "new.bin"));
        Bytes segment = hex("84 0B 32");
        const Bytes body = segmentData(0, std::span(data).first(256));
        segment.insert(segment.end(), body.begin(), body.end());
        EXPECT_EQ(hexOf(unit.handle(segment).answers.at(0)), "84 0B 33 00 00");
        // Saving in the middle of a download must keep the partial image.
        ASSERT_TRUE(file.save(unit, error)) << error;
    }
    UnitModel restarted;
    std::string error;
    ASSERT_EQ(file.load(restarted, error), StateFile::Load::Loaded) << error;
    EXPECT_EQ(restarted.images().areaBytes(), Bytes(data.begin(), data.begin() + 256));
    // The reloaded unit offers the resume: 00 00 01 58 is the 344 bytes left and 00 00 01 00 the
    // 256 held.
    EXPECT_EQ(
        hexOf(restarted.handle(named(hex("84 0B 30 02 00 00 00 02 58 00 00 00 00"), "new.bin"))
                  .answers.at(0)),
        "84 0B 31 00 07 00 00 01 58 00 00 01 00");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orvento::sim
