/*
 * Tests CLMUType, CVersionData and CUserData on RecordRig, answering each request by hand. Each
 * item is requested only after the previous one is answered. A type read that completes, even with
 * unavailable items, is reported to the main frame, while a failure notice goes to subscribers.
 * Text values end at a NUL or at the end of the value, and fall back to "N/A" or to defaults. User
 * data writes all four of its items inside a begin/end bracket.
 */
#include <gtest/gtest.h>

#include "RecordRig.h"
#include "link/LinkEvents.h"
#include "records/LMUType.h"
#include "records/UserData.h"
#include "records/VersionData.h"

namespace orvento::records {
namespace {

using test::RecordRig;
using Note = std::pair<std::uint32_t, core::WParam>;

// "84 obj 18 01 00 item len status value" for a value given as hex.
std::string readAnswer(std::uint8_t object, std::uint16_t item, const std::string& value,
                       int status = 0) {
    // The parse result is dereferenced, so the value must be valid hex. The length byte counts the
    // value plus four, so "00" gives 05, and the item goes high byte first.
    const auto bytes = *core::parseHex(value);
    char head[64];
    // The head is at most 27 characters, well inside the 64-byte buffer.
    std::snprintf(head, sizeof head, "84 %02X 18 01 00 %02X %02X %02X %02X ", object, item >> 8,
                  item & 0xFF, static_cast<unsigned>(bytes.size() + 4),
                  static_cast<unsigned>(status));
    return head + value;
}

std::string textHex(const std::string& text) {
    // No NUL is appended; callers add " 00" when the value should end with one.
    return core::toHex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The fixture joins gtest with RecordRig, so tests share its loop, main frame and gauge; the
// subscriber collects notices posted on that loop.
class IdentityRecordsTest : public ::testing::Test, public RecordRig {
public:
    test::Subscriber subscriber{loop};
};

TEST_F(IdentityRecordsTest, TypeReadTellsTheMainFrame) {
    CLMUType type(context());
    type.Subscribe(subscriber.id());
    type.Register();
    // Notices from before the read are dropped, so only the read's own notice is compared.
    main.notes.clear();
    ASSERT_TRUE(type.ReadAll());
    EXPECT_EQ(sent(), std::vector<std::string>{"84 09 17 01 00 30 05"});
    answer(readAnswer(9, 0x3005, textHex("VAZOZ") + " 00"));
    // The second item is requested only after the first has been answered.
    EXPECT_EQ(sent(), std::vector<std::string>{"84 09 17 01 00 00 01"});
    answer(readAnswer(9, 0x0001, textHex("LMU SW 01 183010 X")));  // no NUL: up to the end
    EXPECT_EQ(type.lmuType(), "VAZOZ");
    EXPECT_EQ(type.softwareVersion(), "LMU SW 01 183010 X");
    EXPECT_TRUE(isCompatibleLmuType(type.lmuType()));
    // Success is reported to the main frame as WM_LMU_LINK_EVENT with 10, and not to the
    // subscriber.
    EXPECT_EQ(main.notes, (std::vector<Note>{{core::WM_LMU_LINK_EVENT, 10}}));
    EXPECT_TRUE(subscriber.notes.empty());
    EXPECT_EQ(gauge.destroyed, 1);
}

TEST_F(IdentityRecordsTest, ATypeTheUnitCannotGiveIsNotAvailableAndIncompatible) {
    CLMUType type(context());
    type.Register();
    ASSERT_TRUE(type.ReadAll());
    // Nonzero statuses 2 and 1 make both fields "N/A", and the main frame is still told once the
    // loop runs.
    answer(readAnswer(9, 0x3005, textHex("VAZOZ") + " 00", 2));
    answer(readAnswer(9, 0x0001, "00", 1));
    EXPECT_EQ(type.lmuType(), "N/A");
    EXPECT_EQ(type.softwareVersion(), "N/A");
    EXPECT_FALSE(isCompatibleLmuType(type.lmuType()));
    loop.runUntilIdle();
    EXPECT_EQ(main.notes.back(), (Note{core::WM_LMU_LINK_EVENT, 10}));
}

TEST_F(IdentityRecordsTest, AFailedTypeReadTellsTheSubscribers) {
    CLMUType type(context());
    type.Subscribe(subscriber.id());
    type.Register();
    ASSERT_TRUE(type.ReadAll());
    main.notes.clear();
    // The notice code matches the 84 09 17 head of this record's read request. Subscribers get
    // 0x801C carrying 0, and the main frame gets nothing.
    failureNotice(0x840917);
    EXPECT_EQ(subscriber.notes, (std::vector<Note>{{0x801C, 0}}));
    EXPECT_TRUE(main.notes.empty());
}

TEST_F(IdentityRecordsTest, ReadOnlyRecordsRefuseToWrite) {
    CLMUType type(context());
    CVersionData version(context());
    // Both records refuse to write: StartWrite drops the queued item, WriteAll fails, and no
    // request is sent.
    for (CDataClass* r : std::initializer_list<CDataClass*>{&type, &version}) {
        r->QueueItem(0x0001);
        EXPECT_FALSE(r->StartWrite());
        EXPECT_TRUE(r->writeQueue().empty());
        EXPECT_FALSE(r->WriteAll());
    }
    EXPECT_TRUE(sent().empty());
}

TEST(CompatibilityTest, OnlyTheExactTypeIsCompatible) {
    // Only an exact, case-sensitive match passes; a trailing space, a prefix, "N/A" or an empty
    // string all fail.
    const std::pair<const char*, bool> cases[] = {{"VAZOZ", true},   {"vazoz", false},
                                                  {"VAZOZ ", false}, {"VAZO", false},
                                                  {"N/A", false},    {"", false}};
    for (const auto& [type, ok] : cases)
        EXPECT_EQ(isCompatibleLmuType(type), ok) << type;
}

TEST_F(IdentityRecordsTest, VersionsAndHardwareNames) {
    struct Case {
        const char* name;
        std::string hwValue;
        int hwStatus;
        const char* expected;
    };
    const Case cases[] = {
        {"code 5", "00 00 00 05", 0, "RFL-1"},    {"code 1", "00 00 00 01", 0, "RFL-2"},
        {"code 2", "00 00 00 02", 0, "N/A"},      {"value too short", "00 05", 0, "N/A"},
        {"item status", "00 00 00 05", 4, "N/A"},
    };
    for (const auto& c : cases) {
        // The local subclass gives each case a fresh rig and subscriber. TestBody must be
        // overridden because it is pure virtual in ::testing::Test.
        struct Rig : IdentityRecordsTest {
            void TestBody() override {}
        } t;
        CVersionData v(t.context());
        v.Subscribe(t.subscriber.id());
        v.Register();
        ASSERT_TRUE(v.ReadAll());
        // Items go in the order 0x0001, 0x0006, 0x0005, 0x0004, 0x0010, 0x4006. Status 1 on 0x0006
        // leaves the DSP version "N/A", but the read continues.
        t.answer(readAnswer(9, 0x0001, textHex("SW 1.0") + " 00"));
        t.answer(readAnswer(9, 0x0006, textHex("DSP 2") + " 00", 1));  // not available: go on
        t.answer(readAnswer(9, 0x0005, textHex("GPS 3") + " 00"));
        t.answer(readAnswer(9, 0x0004, textHex("FPGA 4") + " 00"));
        // The hardware code is a 4-byte value: 5 gives RFL-1 and 1 gives RFL-2. Any other code, a
        // shorter value or a nonzero status gives "N/A".
        t.answer(readAnswer(9, 0x0010, c.hwValue, c.hwStatus));
        t.answer(readAnswer(9, 0x4006, textHex("SN123") + " 00"));
        EXPECT_EQ(v.hwVersion(), c.expected) << c.name;
        EXPECT_EQ(v.softwareVersion(), "SW 1.0") << c.name;
        EXPECT_EQ(v.dspVersion(), "N/A") << c.name;
        EXPECT_EQ(v.gpsVersion(), "GPS 3") << c.name;
        EXPECT_EQ(v.fpgaVersion(), "FPGA 4") << c.name;
        EXPECT_EQ(v.serialNumber(), "SN123") << c.name;
        // A single 0x800F notice carrying 1 covers the whole batch, despite the unavailable item.
        EXPECT_EQ(t.subscriber.notes, (std::vector<Note>{{0x800F, 1}})) << c.name;
    }
}

TEST_F(IdentityRecordsTest, UserDateIsReadLooselyAndWrittenPadded) {
    struct Case {
        const char* text;
        int year, month, day;
    };
    // Year, month and day are parsed in order, separated by '/'. Parsing stops at the first part
    // that is not a number and leaves the rest at their defaults, so empty text keeps 1900/1/1.
    const Case cases[] = {{"2008/7/3", 2008, 7, 3},
                          {"2008/07/03", 2008, 7, 3},
                          {"2011 12 31", 2011, 1, 1},  // no '/': the rest is not a number
                          {"2011/12", 2011, 12, 1},
                          {"", 1900, 1, 1}};
    for (const auto& c : cases) {
        CUserData user(context());
        user.Register();
        ASSERT_TRUE(user.Read({0x4002}));
        sent();
        // Empty text gives just the NUL "00"; otherwise the value is the text's hex, a space, then
        // the NUL.
        answer(readAnswer(8, 0x4002, std::string(*c.text ? textHex(c.text) + " " : "") + "00"));
        EXPECT_EQ(user.year(), c.year) << c.text;
        EXPECT_EQ(user.month(), c.month) << c.text;
        EXPECT_EQ(user.day(), c.day) << c.text;
    }
    CUserData user(context());
    user.setYear(2008);
    user.setMonth(7);
    user.setDay(3);
    // The three setters queue 0x4002 only once, and the encoded date is zero-padded to 2008/07/03
    // plus a NUL.
    EXPECT_EQ(user.writeQueue(), std::vector<std::uint16_t>{0x4002});
    EXPECT_EQ(core::toHex(*user.encodeItem(0x4002)), textHex("2008/07/03") + " 00");
}

TEST_F(IdentityRecordsTest, UserInformationIsWrittenWhole) {
    CUserData user(context());
    user.Subscribe(subscriber.id());
    user.Register();
    user.setUserName("Ann");
    ASSERT_TRUE(user.WriteAll());
    std::vector<std::string> requests;
    // Each scripted answer acknowledges the request just collected, which releases the next one;
    // the bracket answers use 13 and the item answers use 06.
    for (const char* a : {"84 08 13 00 01 00", "84 08 06 40 01 00", "84 08 06 40 02 00",
                          "84 08 06 40 03 00", "84 08 06 40 04 00", "84 08 13 00 00 00"}) {
        for (auto& r : sent())
            requests.push_back(r);
        answer(a);
    }
    // Only the user name was set, yet all four items are written. "Ann" goes out as 04 bytes with
    // its NUL, the default date as 0B (ten characters plus NUL), and each empty item as a lone
    // NUL.
    EXPECT_EQ(requests, (std::vector<std::string>{
                            "84 08 12 00 01", "84 08 05 40 01 04 41 6E 6E 00",
                            "84 08 05 40 02 0B " + textHex("1900/01/01") + " 00",
                            "84 08 05 40 03 01 00", "84 08 05 40 04 01 00", "84 08 12 00 00"}));
    EXPECT_EQ(subscriber.notes, (std::vector<Note>{{0x800E, 1}}));
}

}  // namespace
}  // namespace orvento::records
