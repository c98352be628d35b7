/*
 * Drives a CSoftwareDownload record against a capturing link, a test loop and a note taker, and
 * also checks the crc16 and DownloadRate helpers it builds on. Each test sends hex answer frames
 * through the loop and inspects the frames the record wrote, the notes it posted and its phase. A
 * download runs as a resume query (0x30), then either a resumed segment stream or erase, initiate
 * and segments from zero (0x32), and ends with an end request (0x34) sent one second after the
 * last segment answer. Timeouts come from test::noAnswer, and pauses and polls come from
 * loop.advance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DownloadRig.h"
#include "core/DownloadStrings.h"
#include "records/DownloadRate.h"
#include "records/SoftwareDownload.h"

namespace orvento::records {
namespace {

using namespace std::chrono_literals;
using test::u16At;
namespace strings = core::strings;
using Phase = CSoftwareDownload::Phase;

// Operation byte at index 2 of each request frame; each answer carries the next odd value (0x31,
// 0x33, 0x35), as the answer strings below show.
constexpr std::uint8_t kInitiate = 0x30;
constexpr std::uint8_t kSegment = 0x32;
constexpr std::uint8_t kEnd = 0x34;

// Expected frames in these tests are upper-case byte pairs separated by single spaces, so
// comparisons depend on this format.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    return core::toHex(std::span(bytes));
}

// Shared rig: the record gets the loop, the frame taker's handle and the capturing link, and notes
// collects what it posts.
struct DownloadTest : ::testing::Test {
    // Subscribes the notes taker and registers the record, so every test starts with a registered
    // record whose notifications land in notes.notes.
    DownloadTest() {
        record.Subscribe(notes.id());
        record.Register();
    }

    // Starts the download of image (written as name) and checks the resume query.
    void start(const std::vector<std::uint8_t>& image, const std::string& name = "img.bin") {
        // The image is kept so tests can compare segment contents with it, and the path is kept so
        // a test can restart the same file.
        bytes = image;
        path = folder.write(name, image);
        ASSERT_TRUE(record.StartDownload(path)) << record.GetErrorText();
        // take() returns the frames sent so far and empties link.sent, which the later
        // link.sent.empty() checks rely on.
        const auto sent = link.take();
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].at(2), kInitiate);
        // u16At reads the field at bytes 3 and 4; multi-byte fields go high byte first, as 1000
        // shows up as 00 00 03 E8.
        ASSERT_EQ(u16At(sent[0], 3), CSoftwareDownload::kInitiateResumeQuery);
    }
    void answer(const std::string& hexText) { test::deliver(loop, link, hexText); }
    // The unit has nothing of the image: erase at once, then initiate. Leaves the first segment
    // as the one request sent.
    void eraseAndInitiate() {
        // Result 6 to the query makes the record send the erase request, the first 00 ends the
        // erase and brings the initiate-start request, and the second 00 answers that and brings
        // segment 0, so three frames go out.
        answer("84 0B 31 00 06");
        answer("84 0B 31 00 00");
        answer("84 0B 31 00 00");
        auto sent = link.take();
        ASSERT_EQ(sent.size(), 3u);
        // Puts segment 0 back so the caller's take() sees it as the only request sent.
        link.sent.push_back(sent.back());
    }
    // The word parameter of each note posted with message, in arrival order; successes and
    // failures show up as 1 and 0.
    std::vector<std::uint32_t> notesOf(std::uint32_t message) const {
        std::vector<std::uint32_t> out;
        for (const auto& [id, w] : notes.notes)
            if (id == message) out.push_back(static_cast<std::uint32_t>(w));
        return out;
    }

    core::TestLoop loop;
    test::NoteTaker notes{loop};
    test::NoteTaker frame{loop};
    test::CapturingLink link;
    core::StringTable strings;
    CSoftwareDownload record{RecordContext{&loop, frame.handle(), &link, {}}, strings};
    test::ImageFolder folder;
    std::vector<std::uint8_t> bytes;
    std::string path;
};

TEST(Crc16, OfAbcIs9DD6) {
    const std::vector<std::uint8_t> abc{0x61, 0x62, 0x63};
    EXPECT_EQ(crc16(abc), 0x9DD6);
}

// crc16's second argument continues a running value: 1000 bytes fed as four 228-byte chunks and
// one of 88, each starting from the previous result, must give the same value as one pass.
TEST(Crc16, ChunksContinueTheCrcOfTheWhole) {
    const auto data = test::imageBytes(1000);
    std::uint16_t chunked = 0;
    for (std::size_t at = 0; at < data.size(); at += 228)
        chunked = crc16(std::span(data).subspan(at, std::min<std::size_t>(228, data.size() - at)),
                        chunked);
    EXPECT_EQ(chunked, crc16(data));
    EXPECT_EQ(crc16({}), 0);
}

TEST(DownloadRate, CountsFromTheFirstSegmentAndSaysNothingTooEarly) {
    DownloadRate rate;
    EXPECT_FALSE(rate.bytesPerSecond());
    // Counting starts at the resumed offset, so bytes below 456 never count towards the rate.
    rate.start(10s, 456);  // resumed at byte 456
    rate.update(10'400ms, 1000);
    EXPECT_FALSE(rate.bytesPerSecond());  // under half a second
    // 8456 - 456 = 8000 bytes in 2 s gives 4000 B/s; 16456 - 8456 = 8000 bytes left gives 2 s; a
    // total already passed gives 0, not a negative time.
    rate.update(12s, 8456);
    EXPECT_DOUBLE_EQ(*rate.bytesPerSecond(), 4000.0);
    EXPECT_DOUBLE_EQ(*rate.secondsLeft(16456), 2.0);
    EXPECT_DOUBLE_EQ(*rate.secondsLeft(8000), 0.0);
}

TEST(DownloadRate, TextsOfRatesAndDurations) {
    // kB means 1000 bytes with one decimal: 8171.4 becomes 8.2, where 1024 would give 8.0.
    // Durations round up (6.2 s shows as 0:07), switch to h:mm:ss from an hour on (3723 s) and
    // clamp negatives to zero.
    EXPECT_EQ(DownloadRate::rateText(512), "512 B/s");
    EXPECT_EQ(DownloadRate::rateText(8171.4), "8.2 kB/s");
    EXPECT_EQ(DownloadRate::durationText(6.2), "0:07");
    EXPECT_EQ(DownloadRate::durationText(765), "12:45");
    EXPECT_EQ(DownloadRate::durationText(3723), "1:02:03");
    EXPECT_EQ(DownloadRate::durationText(-3), "0:00");
}

TEST_F(DownloadTest, PacketSizeTakesOnlyEvenSizesFrom128To256) {
    struct Case {
        int size;
        bool taken;
    };
    // Only even sizes from 128 to 256 are taken: 129 fails for being odd, and 127 and 257 fail for
    // being out of range. Each case uses a fresh record set to 200, so a refused size must leave
    // 200 in place.
    for (const Case c : {Case{127, false}, Case{257, false}, Case{129, false}, Case{0, false},
                         Case{-228, false}, Case{128, true}, Case{228, true}, Case{256, true}}) {
        CSoftwareDownload fresh{RecordContext{&loop, frame.handle(), &link, {}}, strings};
        ASSERT_TRUE(fresh.SetPacketSize(200));
        EXPECT_EQ(fresh.SetPacketSize(c.size), c.taken) << c.size;
        EXPECT_EQ(fresh.packetSize(), c.taken ? c.size : 200) << c.size;
    }
}

TEST_F(DownloadTest, StartChecksRefuseBeforeAnythingIsSent) {
    const std::string empty = folder.write("empty.bin", {});
    struct Case {
        std::string path;
        std::uint32_t text;
    };
    // An empty file, a missing file and a directory are each refused during StartDownload itself,
    // so the record stays Idle, sends nothing and posts no note.
    for (const Case& c :
         {Case{empty, strings::kDownloadEmptyFile},
          Case{(folder.path() / "missing.bin").string(), strings::kDownloadOpenFailed},
          Case{folder.path().string(), strings::kDownloadOpenFailed}}) {
        EXPECT_FALSE(record.StartDownload(c.path)) << c.path;
        EXPECT_EQ(record.GetErrorText(), strings.text(c.text)) << c.path;
        EXPECT_EQ(record.phase(), Phase::Idle);
    }
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(notes.notes.empty());
}

TEST_F(DownloadTest, TheItemBatchesOfARecordDoNothing) {
    // This record has no items, so the item-wise read and write calls return false and queue
    // nothing.
    EXPECT_FALSE(record.ReadAll());
    EXPECT_FALSE(record.WriteAll());
    EXPECT_TRUE(record.readQueue().empty());
    EXPECT_TRUE(record.writeQueue().empty());
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(DownloadTest, ASecondStartIsRefusedWhileOneRuns) {
    start(test::imageBytes(300));
    // While the resume query is outstanding, a second start fails with the in-progress text, sends
    // nothing and leaves the phase alone.
    EXPECT_FALSE(record.StartDownload(path));
    EXPECT_EQ(record.GetErrorText(), strings.text(strings::kDownloadInProgress));
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(record.phase(), Phase::AskingResume);
}

TEST_F(DownloadTest, WithoutALinkTheStartIsRefused) {
    // With the link down, the start is refused before any frame is written.
    link.connected = false;
    EXPECT_FALSE(record.StartDownload(folder.write("a.bin", test::imageBytes(10))));
    EXPECT_EQ(record.GetErrorText(), strings.text(strings::kDeviceNotConnected));
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(DownloadTest, RequestsCarrySizeNameAndCrcAsTheUnitReadsThem) {
    bytes = test::imageBytes(1000);
    path = folder.write("img.bin", bytes);
    ASSERT_TRUE(record.StartDownload(path));
    // 1000 = 0x3E8; the name's length byte counts its NUL.
    EXPECT_EQ(hex(link.take().at(0)),
              "84 0B 30 02 00 00 00 03 E8 00 00 00 00 08 69 6D 67 2E 62 69 6E 00");
    answer("84 0B 31 00 06");
    // The erase request carries zeros in place of the size and the name.
    EXPECT_EQ(hex(link.take().at(0)), "84 0B 30 01 00 00 00 00 00 00 00 00 00 00");
    answer("84 0B 31 00 00");
    EXPECT_EQ(hex(link.take().at(0)),
              "84 0B 30 00 00 00 00 03 E8 00 00 00 00 08 69 6D 67 2E 62 69 6E 00");
    // The CRC the record keeps for the end request is crc16 over the whole file.
    EXPECT_EQ(record.imageCrc(), crc16(bytes));
}

TEST_F(DownloadTest, ImageGoesInSegmentsAndEndsOneSecondAfterTheLast) {
    start(test::imageBytes(1000));
    eraseAndInitiate();
    // With the packet size left as it is, 1000 bytes go as four 228-byte segments (912 bytes) and
    // a last one of 88.
    const std::vector<std::size_t> lengths{228, 228, 228, 228, 88};
    std::size_t offset = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const auto sent = link.take();
        ASSERT_EQ(sent.size(), 1u) << "segment " << i;
        const auto& m = sent[0];
        ASSERT_EQ(m.at(2), kSegment);
        EXPECT_EQ(u16At(m, 3), i);
        EXPECT_EQ(u16At(m, 5), lengths[i]);
        // Segment layout: counter at 3, length at 5, crc16 of this segment's data alone at 7, and
        // the data from byte 9 to the end.
        const std::vector<std::uint8_t> data(m.begin() + 9, m.end());
        EXPECT_EQ(data, std::vector<std::uint8_t>(
                            bytes.begin() + static_cast<long>(offset),
                            bytes.begin() + static_cast<long>(offset + lengths[i])));
        EXPECT_EQ(u16At(m, 7), crc16(data));
        offset += lengths[i];
        answer("84 0B 33 00 00");
    }
    // Progress is the truncated percent of bytes sent: 228/1000 gives 22, 456 gives 45, 684 gives
    // 68, 912 gives 91 and 1000 gives 100.
    EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_PROGRESS),
              (std::vector<std::uint32_t>{22, 45, 68, 91, 100}));
    // The end request waits a full second after the last segment's answer: nothing at 999 ms, and
    // one frame at 1000 ms.
    loop.advance(999ms);
    EXPECT_TRUE(link.sent.empty());
    loop.advance(1ms);
    const auto end = link.take();
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].at(2), kEnd);
    EXPECT_EQ(u16At(end[0], 3), crc16(bytes));
    // Success is only posted once the end request is answered, as DONE with 1; a download from
    // zero leaves resumedFrom empty.
    EXPECT_TRUE(notesOf(core::WM_SW_DOWNLOAD_DONE).empty());
    answer("84 0B 35 00 00");
    EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_DONE), std::vector<std::uint32_t>{1});
    EXPECT_EQ(record.phase(), Phase::Idle);
    EXPECT_FALSE(record.resumedFrom());
}

TEST_F(DownloadTest, ResumeAt456StartsWithSegmentOneCarryingBytes456To683) {
    start(test::imageBytes(1000));
    // Resumable, 544 bytes to go, 456 held.
    answer("84 0B 31 00 07 00 00 02 20 00 00 01 C8");
    const auto sent = link.take();
    ASSERT_EQ(sent.size(), 1u);
    // A usable offer skips the erase and the initiate: the first frame is a segment numbered 1
    // whose data starts at the held offset 456.
    EXPECT_EQ(sent[0].at(2), kSegment);
    EXPECT_EQ(u16At(sent[0], 3), 1);
    EXPECT_EQ(u16At(sent[0], 5), 228);
    EXPECT_EQ(std::vector<std::uint8_t>(sent[0].begin() + 9, sent[0].end()),
              std::vector<std::uint8_t>(bytes.begin() + 456, bytes.begin() + 684));
    EXPECT_EQ(record.resumedFrom(), 456u);
    // Progress counts the held bytes too and is posted as the segment goes out: (456 + 228)/1000
    // gives 68.
    EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_PROGRESS), std::vector<std::uint32_t>{68});
    answer("84 0B 33 00 00");
    // Two answers bring segment 2 (bytes 684 to 911) and segment 3 (the last 88 bytes), so the
    // second frame taken is counter 3.
    answer("84 0B 33 00 00");
    EXPECT_EQ(u16At(link.take().at(1), 3), 3);  // the counter goes on from there
    answer("84 0B 33 00 00");
    loop.advance(1s);
    EXPECT_EQ(link.take().at(0).at(2), kEnd);
}

TEST_F(DownloadTest, AnOfferThatCannotBeTakenLeadsToAFullDownload) {
    struct Case {
        const char* what;
        const char* answer;
    };
    // Each rejected offer falls back to a full download from an erase: 0x1C9 (457) held bytes is
    // odd, 0x400 (1024) is past the 1000-byte image, FF FF FF FE reads as negative, the fields may
    // be absent, or the result is 6 even though fields follow.
    for (const Case& c : {
             Case{"odd held bytes", "84 0B 31 00 07 00 00 02 1F 00 00 01 C9"},
             Case{"held beyond the end", "84 0B 31 00 07 00 00 00 01 00 00 04 00"},
             Case{"negative held bytes", "84 0B 31 00 07 00 00 00 01 FF FF FF FE"},
             Case{"no held bytes", "84 0B 31 00 07"},
             Case{"not resumable", "84 0B 31 00 06 00 00 02 20 00 00 01 C8"},
         }) {
        SCOPED_TRACE(c.what);
        start(test::imageBytes(1000));
        answer(c.answer);
        const auto sent = link.take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(hex(sent[0]), "84 0B 30 01 00 00 00 00 00 00 00 00 00 00");
        EXPECT_EQ(record.phase(), Phase::Erasing);
        answer("84 0B 31 00 00");
        answer("84 0B 31 00 00");
        EXPECT_EQ(u16At(link.take().at(1), 3), 0);  // segment 0
        // Aborting ends each case, so the next start() is not refused as in progress; take()
        // discards the end request the abort sends.
        EXPECT_TRUE(record.Abort());
        link.take();
    }
}

TEST_F(DownloadTest, AUnitHoldingTheWholeImageIsAskedOnlyToEnd) {
    start(test::imageBytes(1000));
    // Held bytes equal to the image size (0x3E8, 1000) leave nothing to send, so the end request
    // goes out at once, with no one-second pause.
    answer("84 0B 31 00 07 00 00 00 00 00 00 03 E8");
    const auto sent = link.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at(2), kEnd);
    answer("84 0B 35 00 00");
    EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_DONE), std::vector<std::uint32_t>{1});
}

TEST_F(DownloadTest, EraseProgressIsReportedAndPolledEveryTwoSeconds) {
    start(test::imageBytes(500));
    answer("84 0B 31 00 06");
    link.take();
    // Byte 3 is the erase percent (0x32 gives 50, 0x5A gives 90), and FE in byte 4 means the erase
    // is still running; each such answer posts ERASING with the percent.
    answer("84 0B 31 32 FE");
    EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_ERASING), std::vector<std::uint32_t>{50});
    loop.advance(1999ms);
    EXPECT_TRUE(link.sent.empty());
    loop.advance(1ms);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(hex(link.take()[0]), "84 0B 30 01 00 00 00 00 00 00 00 00 00 00");
    answer("84 0B 31 5A FE");
    loop.advance(2s);
    // Only one poll timer exists, so an answer that arrives between polls does not add a second
    // poll for the same period.
    EXPECT_EQ(link.take().size(), 1u);  // one timer, not one more per answer
    answer("84 0B 31 00 00");
    EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_ERASING), (std::vector<std::uint32_t>{50, 90}));
    EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_ERASED), std::vector<std::uint32_t>{1});
    // The final 00 posts ERASED, sends the initiate-start request and stops the poll, which the
    // silent 10 s below confirms.
    EXPECT_EQ(u16At(link.take().at(0), 3), CSoftwareDownload::kInitiateStart);
    loop.advance(10s);
    EXPECT_TRUE(link.sent.empty());  // the poll stopped
}

TEST_F(DownloadTest, EveryResultCodeHasItsText) {
    // Most codes fill the unit-error text with a symbolic name and four hex digits; 3, 5 and 8
    // have texts of their own, and codes above 12 fall back to the unknown text with the code in
    // upper-case hex.
    const auto unit = [&](const std::string& name) {
        return core::fillText(strings.text(strings::kDownloadUnitError), name);
    };
    struct Case {
        std::uint32_t code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, unit("OM_DL_OK - 0x0000")},
        {1, unit("OM_DL_ABORTED - 0x0001")},
        {2, unit("OM_DL_PARAM_ERROR - 0x0002")},
        {3, "Software already exists on the target device!"},
        {4, unit("OM_DL_HW_ERROR - 0x0004")},
        {5, core::fillText(strings.text(strings::kActivationFailed), "0005")},
        {6, unit("OM_DL_DESCR_NOT_FOUND - 0x0006")},
        {7, unit("OM_DL_RESUMABLE - 0x0007")},
        {8, strings.text(strings::kDownloadStateError)},
        {9, unit("OM_DL_FILE_ERROR - 0x0009")},
        {10, unit("OM_DL_DATA_ERROR - 0x000A")},
        {11, unit("OM_DL_CANCELLED - 0x000B")},
        {12, unit("OM_DL_NOT_SUITABLE - 0x000C")},
        {13, unit("Unknown error : (000D)")},
        {0xBEEF, unit("Unknown error : (BEEF)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record.resultErrorText(c.code), c.text) << c.code;
    EXPECT_NE(record.resultErrorText(5).find("(0005)"), std::string::npos);
}

TEST_F(DownloadTest, AFailureCodeDuringSegmentsSendsTheEndRequestAndFails) {
    start(test::imageBytes(1000));
    eraseAndInitiate();
    link.take();
    // A failing segment result (0x0A) still sends the end request, but the failure is posted at
    // once, so the record is Idle before that request is answered.
    answer("84 0B 33 00 0A");
    const auto sent = link.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at(2), kEnd);
    EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_DONE), std::vector<std::uint32_t>{0});
    EXPECT_EQ(record.GetErrorText(), record.resultErrorText(10));
    EXPECT_EQ(record.phase(), Phase::Idle);
    // Because the record is already Idle, the end request's answer posts no second note.
    answer("84 0B 35 00 0B");  // the end request's answer comes to an idle record
    EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_DONE).size(), 1u);
}

TEST_F(DownloadTest, FailureCodesInEachPhaseEndTheDownload) {
    struct Case {
        const char* what;
        std::vector<const char*> before;
        const char* failing;
        bool endRequest;
    };
    for (const Case& c : {
             // Failures in the erase or the initiate send the end request; a failing end answer
             // has nothing left to close. The end case reaches the end directly, since 0x0A held
             // bytes equals the 10-byte image.
             Case{"erase", {"84 0B 31 00 06"}, "84 0B 31 00 04", true},
             Case{"initiate", {"84 0B 31 00 06", "84 0B 31 00 00"}, "84 0B 31 00 03", true},
             Case{"end", {"84 0B 31 00 07 00 00 00 00 00 00 00 0A"}, "84 0B 35 00 0A", false},
         }) {
        SCOPED_TRACE(c.what);
        notes.notes.clear();
        start(test::imageBytes(10));
        for (const char* a : c.before)
            answer(a);
        link.take();
        answer(c.failing);
        const auto sent = link.take();
        EXPECT_EQ(sent.size(), c.endRequest ? 1u : 0u);
        if (c.endRequest) {
            EXPECT_EQ(sent.at(0).at(2), kEnd);
        }
        EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_DONE), std::vector<std::uint32_t>{0});
        EXPECT_EQ(record.phase(), Phase::Idle);
    }
}

TEST_F(DownloadTest, NoReplyNamesTheUnansweredRequest) {
    struct Case {
        std::uint8_t op;
        std::string name;
    };
    for (const Case& c :
         {Case{0x30, "OM_LOAD_DATA_INITIATE_REQ"}, Case{0x32, "OM_LOAD_DATA_SEGMENT_REQ"},
          Case{0x34, "OM_LOAD_DATA_END_REQ"}, Case{0x36, "OM_ACTIVATE_SW_REQ"},
          Case{0x44, "Unknown message : (0044)"}}) {
        notes.notes.clear();
        start(test::imageBytes(10));
        // noAnswer reports a timeout for the request with this header and operation. The record
        // names the request (or shows an unknown operation in hex), posts DONE 0 and sends nothing
        // more; the following start() is allowed because the record is Idle again.
        test::noAnswer(loop, link, 0x840B00u | c.op);
        EXPECT_EQ(record.GetErrorText(), core::fillText(strings.text(strings::kNoReplyTo), c.name));
        EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_DONE), std::vector<std::uint32_t>{0});
        EXPECT_TRUE(link.take().empty());
    }
}

TEST_F(DownloadTest, NoReplyToAnotherObjectOrWhileIdleIsIgnored) {
    // A timeout is ignored while Idle, and also when the object byte (09) or the type byte (83) is
    // not this record's.
    test::noAnswer(loop, link, 0x840B30);
    EXPECT_TRUE(notes.notes.empty());
    start(test::imageBytes(10));
    test::noAnswer(loop, link, 0x840917);
    test::noAnswer(loop, link, 0x830B30);
    EXPECT_TRUE(notes.notes.empty());
    EXPECT_EQ(record.phase(), Phase::AskingResume);
}

TEST_F(DownloadTest, AnswersOfOtherRequestsAreIgnored) {
    start(test::imageBytes(10));
    // Answers are only taken when operation, object and type all match the request outstanding;
    // mismatches change nothing and send nothing.
    answer("84 0B 33 00 00");  // a segment answer while asking
    answer("84 09 31 00 06");  // another object
    answer("83 0B 31 00 06");  // another type
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(record.phase(), Phase::AskingResume);
}

TEST_F(DownloadTest, ARefusalOrAnAnswerWithoutResultFails) {
    start(test::imageBytes(10));
    // An F0 refusal whose last byte names operation 0x30 fails the download with the refused text;
    // an answer cut off before the second result byte gets the short-answer text.
    answer("84 0B F0 30");
    EXPECT_EQ(record.GetErrorText(),
              core::fillText(strings.text(strings::kDownloadRefused), "OM_LOAD_DATA_INITIATE_REQ"));
    EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_DONE), std::vector<std::uint32_t>{0});
    link.take();
    notes.notes.clear();
    start(test::imageBytes(10));
    answer("84 0B 31 00");
    EXPECT_EQ(record.GetErrorText(), core::fillText(strings.text(strings::kDownloadShortAnswer),
                                                    "OM_LOAD_DATA_INITIATE_REQ"));
    EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_DONE), std::vector<std::uint32_t>{0});
}

TEST_F(DownloadTest, AbortSendsTheEndRequestQuietly) {
    // Abort returns false when nothing runs.
    EXPECT_FALSE(record.Abort());
    start(test::imageBytes(1000));
    eraseAndInitiate();
    link.take();
    EXPECT_TRUE(record.Abort());
    const auto sent = link.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at(2), kEnd);
    // Abort still sends the end request, but it posts no DONE note, unlike a failure.
    EXPECT_TRUE(notesOf(core::WM_SW_DOWNLOAD_DONE).empty());
    EXPECT_EQ(record.phase(), Phase::Idle);
    EXPECT_FALSE(record.Abort());
    answer("84 0B 33 00 00");  // the last segment's answer arrives late
    EXPECT_TRUE(link.sent.empty());
    // The file was let go: the same image can be downloaded again at once.
    EXPECT_TRUE(record.StartDownload(path));
}

// A 100-byte image fits in one segment, so its answer starts the one-second wait; Abort sends the
// end request at once and cancels that timer, so nothing follows at 2 s.
TEST_F(DownloadTest, AbortDuringThePauseBeforeTheEndCancelsTheEnd) {
    start(test::imageBytes(100));
    eraseAndInitiate();
    answer("84 0B 33 00 00");
    link.take();
    EXPECT_TRUE(record.Abort());
    EXPECT_EQ(link.take().size(), 1u);
    loop.advance(2s);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(DownloadTest, AnImageThatShrinksWhileSentFailsWithTheReadError) {
    start(test::imageBytes(1000));
    eraseAndInitiate();
    // The file is read again for each segment while the download runs, so shrinking it now only
    // shows when a later segment is read.
    std::filesystem::resize_file(path, 300);
    answer("84 0B 33 00 00");  // segment 1 takes bytes 228-299
    answer("84 0B 33 00 00");  // nothing left where segment 2 should be
    EXPECT_EQ(record.GetErrorText(), strings.text(strings::kDownloadReadFailed));
    EXPECT_EQ(notesOf(core::WM_SW_DOWNLOAD_DONE), std::vector<std::uint32_t>{0});
}

}  // namespace
}  // namespace orvento::records
