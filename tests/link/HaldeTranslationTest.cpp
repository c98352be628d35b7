/*
 * Tests the translation between stored operation records and service request and reply bytes, and
 * the text that describes failed results. Records start with a type byte, where 0x84 selects the
 * parameter table and any other type the monitoring table, then an object byte and an operation
 * byte. Requests drop the object and start with 0x53; replies start with 0x54 and borrow the type
 * and object back from the record they answer. The error tests trace a result through hresultText,
 * wrapReason and the service or system description, and show that `errorDescription` asks the
 * link's GetLastError only for service codes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "link/HaldeErrors.h"
#include "link/HaldeTranslation.h"

namespace orvento::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns a table into plain int pairs so it compares directly with the expected vectors below,
// whichever field types `OperationPair` uses.
std::vector<std::pair<int, int>> pairsOf(std::span<const OperationPair> table) {
    std::vector<std::pair<int, int>> out;
    for (const auto& p : table)
        out.emplace_back(p.record, p.service);
    return out;
}

// The operation tables as the service expects them, written out independently of the code.
const std::vector<std::pair<int, int>> kExpectedParameterTable{
    {0x12, 0x01}, {0x13, 0x02}, {0x05, 0x53}, {0x06, 0x56}, {0x17, 0x54}, {0x18, 0x57},
    {0x1B, 0x58}, {0x1C, 0x59}, {0x30, 0x71}, {0x31, 0x72}, {0x32, 0x73}, {0x33, 0x74},
    {0x34, 0x75}, {0x35, 0x76}, {0x36, 0x77}, {0x37, 0x78}};
const std::vector<std::pair<int, int>> kExpectedMonitoringTable{
    {0x14, 0x63}, {0x15, 0x64}, {0x12, 0x66}, {0x13, 0x67}, {0x03, 0x47},
    {0x04, 0x41}, {0x21, 0x03}, {0x22, 0x04}, {0x23, 0x65}, {0x24, 0x69},
    {0x32, 0x80}, {0x33, 0x81}, {0x30, 0x82}, {0x31, 0x83}};

TEST(HaldeTranslationTest, TablesHoldTheServiceValues) {
    EXPECT_EQ(pairsOf(operationTable(true)), kExpectedParameterTable);
    EXPECT_EQ(pairsOf(operationTable(false)), kExpectedMonitoringTable);
    // Comparing `data()` pointers shows that `operationTableFor` hands out the same storage as
    // `operationTable`, not a copy of it.
    EXPECT_EQ(operationTableFor(0x84).data(), operationTable(true).data());
    // Type 0x83 and types that are not 0x83 at all, including 0x00 and 0xFF, must all fall back to
    // the monitoring table.
    for (int type : {0x83, 0x00, 0x85, 0xFF})
        EXPECT_EQ(operationTableFor(static_cast<std::uint8_t>(type)).data(),
                  operationTable(false).data())
            << type;
}

// Backward lookups are unambiguous only when each column holds a value once; the service tells
// the tables apart only when their service values differ.
TEST(HaldeTranslationTest, ColumnsAreUniqueAndServiceValuesOfTheTablesDisjoint) {
    // Shared by both tables, so a service value that appears in both fails the insert on its
    // second sighting.
    std::set<int> serviceValues;
    for (bool parameter : {true, false}) {
        std::set<int> records, services;
        for (const auto& p : operationTable(parameter)) {
            EXPECT_TRUE(records.insert(p.record).second) << int{p.record};
            EXPECT_TRUE(services.insert(p.service).second) << int{p.service};
            EXPECT_TRUE(serviceValues.insert(p.service).second) << int{p.service};
        }
    }
}

TEST(HaldeTranslationTest, EveryEntryTranslatesBothWays) {
    struct Case {
        std::uint8_t type;
        const std::vector<std::pair<int, int>>& table;
    };
    // Type 0x10 shows that any type other than 0x84 uses the monitoring table, not just 0x83.
    const Case cases[] = {{0x84, kExpectedParameterTable},
                          {0x83, kExpectedMonitoringTable},
                          {0x10, kExpectedMonitoringTable}};
    for (const auto& c : cases) {
        for (const auto& [record, service] : c.table) {
            const auto r = static_cast<std::uint8_t>(record);
            const auto s = static_cast<std::uint8_t>(service);
            EXPECT_EQ(translateForward(c.type, r), s) << int{c.type} << " " << record;
            EXPECT_EQ(translateBackward(c.type, s), r) << int{c.type} << " " << service;
        }
    }
}

TEST(HaldeTranslationTest, ValuesInNeitherColumnPassUnchanged) {
    struct Case {
        std::uint8_t type;
        std::uint8_t value;
    };
    const Case cases[] = {
        {0x84, 0x99}, {0x83, 0x99}, {0x84, 0x00},
        {0x83, 0xFF}, {0x84, 0x14},  // a monitoring operation in a parameter message
        {0x83, 0x17},                // a parameter operation in a monitoring message
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translateForward(c.type, c.value), c.value) << int{c.type} << " " << int{c.value};
        EXPECT_EQ(translateBackward(c.type, c.value), c.value)
            << int{c.type} << " " << int{c.value};
    }
    // A record value that is no service value of its table comes back as itself.
    EXPECT_EQ(translateBackward(0x84, 0x12), 0x12);
    EXPECT_EQ(translateBackward(0x83, 0x21), 0x21);
}

TEST(HaldeTranslationTest, RequestLayout) {
    struct Case {
        const char* name;
        Bytes record;
        Bytes request;
    };
    // The object byte (the second byte of the record) never reaches the request. The operation is
    // translated, and every later byte is copied as is. In the parameter read, 0x17 becomes 0x54,
    // giving {0x53, 0x54, 0x00, 0x10}. Records shorter than three bytes give an empty request,
    // which means nothing is sent.
    const Case cases[] = {
        {"parameter read", {0x84, 0x05, 0x17, 0x00, 0x10}, {0x53, 0x54, 0x00, 0x10}},
        {"enter commissioning", {0x83, 0x00, 0x21, 0x03}, {0x53, 0x03, 0x03}},
        {"mode query", {0x83, 0x00, 0x21, 0x00}, {0x53, 0x03, 0x00}},
        {"three bytes", {0x83, 0x07, 0x14}, {0x53, 0x63}},
        {"unknown operation", {0x84, 0x09, 0x99, 0x01, 0x02}, {0x53, 0x99, 0x01, 0x02}},
        {"two bytes: not sent", {0x84, 0x05}, {}},
        {"empty: not sent", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(haldeRequest(c.record), c.request) << c.name;
}

TEST(HaldeTranslationTest, RecordHandedBack) {
    struct Case {
        const char* name;
        Bytes record;
        Bytes reply;
        Bytes back;
    };
    const Bytes read{0x84, 0x05, 0x17, 0x00, 0x10};
    // The handed-back record is the request's type and object, then the reply's second byte
    // translated backward, then the rest of the reply. In the read case, 0x57 goes back to 0x18
    // and 0x00 0x10 0x2A follow. A reply that is empty or does not start with 0x54 gives an empty
    // record, and so does a record shorter than two bytes.
    const Case cases[] = {
        {"read answered",
         read,
         {0x54, 0x57, 0x00, 0x10, 0x2A},
         {0x84, 0x05, 0x18, 0x00, 0x10, 0x2A}},
        {"mode reply",
         {0x83, 0x00, 0x21, 0x00},
         {0x54, 0x04, 0x00, 0x14},
         {0x83, 0x00, 0x22, 0x00, 0x14}},
        {"only the operation", read, {0x54, 0x57}, {0x84, 0x05, 0x18}},
        {"a single T: type and object", read, {0x54}, {0x84, 0x05}},
        {"unknown operation", read, {0x54, 0x99, 0x01}, {0x84, 0x05, 0x99, 0x01}},
        {"not starting with T", read, {0x53, 0x57, 0x00}, {}},
        {"empty reply", read, {}, {}},
        {"record without object", {0x84}, {0x54, 0x57}, {}},
    };
    for (const auto& c : cases) {
        // `isHaldeReply` holds exactly when the first byte is 0x54, independent of the record.
        EXPECT_EQ(isHaldeReply(c.reply), !c.reply.empty() && c.reply[0] == 0x54) << c.name;
        EXPECT_EQ(haldeRecord(c.record, c.reply), c.back) << c.name;
    }
}

TEST(HaldeTranslationTest, ByteDump) {
    EXPECT_EQ(byteDump(Bytes{}), "");
    EXPECT_EQ(byteDump(Bytes{0x53, 0x03, 0x00, 0xAB}), "0x53 0x03 0x00 0xAB ");
    // Each byte takes five characters ("0x", two hex digits, a space), so 600 bytes give 3000
    // characters with no truncation.
    EXPECT_EQ(byteDump(Bytes(600, 0x7F)).size(), 3000u);  // never cut
}

TEST(HaldeErrorsTest, HresultText) {
    struct Case {
        HResult hr;
        const char* text;
    };
    // Facility is bits 16 to 28 and code the low 16 bits. For 0xDFFF0001, the value shifted right
    // by 16 is 0xDFFF, and masking it with 0x1FFF leaves facility 0x1FFF, while the code is 0x1.
    // Hex is printed without leading zeros, so S_OK prints 0x0.
    const Case cases[] = {
        {E_FAIL, "HRESULT 0x80004005L (FACILITY 0x0 CODE 0x4005)"},
        {E_UNEXPECTED, "HRESULT 0x8000FFFFL (FACILITY 0x0 CODE 0xFFFF)"},
        {serviceError(kServiceNoAnswer), "HRESULT 0x80040201L (FACILITY 0x4 CODE 0x201)"},
        {E_SERVER_UNAVAILABLE, "HRESULT 0x800706BAL (FACILITY 0x7 CODE 0x6BA)"},
        {static_cast<HResult>(0xDFFF0001u), "HRESULT 0xDFFF0001L (FACILITY 0x1FFF CODE 0x1)"},
        {S_OK, "HRESULT 0x0L (FACILITY 0x0 CODE 0x0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hresultText(c.hr), c.text);
}

TEST(HaldeErrorsTest, ReasonWrapsAtSixtyThreeCharacters) {
    const std::string a60(60, 'a'), a63(63, 'a'), a64(64, 'a');
    struct Case {
        const char* name;
        std::string reason;
        std::string wrapped;
    };
    // Lines break with CRLF at the last space that keeps a line within 63 characters. A word
    // longer than 63 characters stays whole on its own line. Existing line breaks become CRLF, and
    // blank or whitespace-only lines are dropped, as is a trailing newline.
    const Case cases[] = {
        {"short", "No answer from the unit.", "No answer from the unit."},
        {"exactly 63 with spaces", a60 + " bb", a60 + " bb"},
        {"breaks at the last space within 63", a60 + " bb cc", a60 + " bb\r\ncc"},
        {"a space right after 63 characters", a63 + " b", a63 + "\r\nb"},
        {"several lines", a60 + " x " + a60 + " y", a60 + " x\r\n" + a60 + " y"},
        {"a longer word stays whole", a64 + " b", a64 + "\r\nb"},
        {"one long word", a64, a64},
        {"own line breaks kept, empty lines dropped", "first\r\n\r\nsecond\n\n   \nthird\n",
         "first\r\nsecond\r\nthird"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapReason(c.reason), c.wrapped) << c.name;
}

TEST(HaldeErrorsTest, ServiceDescription) {
    // The minor field 0xFFFFFFFE prints signed as -2, and loc info prints as eight hex digits.
    const HaldeLastError error{3, 0xFFFFFFFEu, 0x1234, "Target unit-7 is unknown."};
    EXPECT_EQ(serviceErrorDescription(serviceError(kServiceUnknownTarget), error),
              ">>> return code:\r\nHRESULT 0x80040200L (FACILITY 0x4 CODE 0x200)\r\n\r\n"
              ">>> reason:\r\nTarget unit-7 is unknown.\r\n\r\n"
              ">>> details:\r\nmajor 3, minor -2, loc info 0x00001234");
    const std::string a60(60, 'a');
    const HaldeLastError longer{0, 0, 0, a60 + " bb cc"};
    // The reason section of a service description is wrapped with the same rule as `wrapReason`.
    EXPECT_NE(serviceErrorDescription(E_FAIL, longer).find(a60 + " bb\r\ncc\r\n\r\n>>> details"),
              std::string::npos);
}

TEST(HaldeErrorsTest, SystemDescription) {
    struct Case {
        HResult hr;
        const char* text;
    };
    // A known system message goes between the Win32 prefix and the result text, with CRLF after
    // it. With no message, as for 0x80001234, the result text follows the prefix directly.
    const Case cases[] = {
        {E_FAIL,
         "\r\nThis is Win32 error: E_FAIL Unspecified error\r\n"
         "HRESULT 0x80004005L (FACILITY 0x0 CODE 0x4005)"},
        {E_UNEXPECTED,
         "\r\nThis is Win32 error: E_UNEXPECTED Catastrophic failure\r\n"
         "HRESULT 0x8000FFFFL (FACILITY 0x0 CODE 0xFFFF)"},
        {E_INVALIDARG,
         "\r\nThis is Win32 error: The parameter is incorrect.\r\n"
         "HRESULT 0x80070057L (FACILITY 0x7 CODE 0x57)"},
        {static_cast<HResult>(0x80001234u),
         "\r\nThis is Win32 error: HRESULT 0x80001234L (FACILITY 0x0 CODE 0x1234)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(systemErrorDescription(c.hr), c.text);
}

// A link that only answers GetLastError.
class LastErrorLink final : public IHaldeLink {
public:
    // Only GetLastError matters here; the other methods fail or do nothing. `asked` counts calls,
    // so a test can see whether a description path consulted the link.
    LastErrorLink(HResult result, HaldeLastError error) : m_result(result), m_error(error) {}
    HResult Open(const std::string&) override { return E_UNEXPECTED; }
    HResult Close() override { return S_OK; }
    HResult Request(std::uint32_t, const ByteString&, ByteString&) override { return E_UNEXPECTED; }
    HResult GetLastError(HaldeLastError& error) override {
        ++asked;
        // On failure the caller's error is left untouched, and the description must then use the
        // failure path.
        if (succeeded(m_result)) error = m_error;
        return m_result;
    }
    int asked = 0;

private:
    HResult m_result;
    HaldeLastError m_error;
};

// Which path describes a result, with and without a link that can tell the reason.
TEST(HaldeErrorsTest, DescriptionPaths) {
    const HaldeLastError error{1, 2, 3, "The unit does not answer."};
    const HResult unknownTarget = serviceError(kServiceUnknownTarget);
    struct Case {
        const char* name;
        HResult hr;
        bool withLink;
        HResult lastErrorResult;
        bool asked;
        std::string description;
    };
    // Only the service code makes `errorDescription` ask GetLastError. Facility 4 with code 0x1FF,
    // another facility and E_FAIL all take the system path without asking. If GetLastError fails,
    // the text reports the original result, not the failure code. Without a link, the service code
    // is described from the system messages.
    const Case cases[] = {
        {"service code: the service's reason", unknownTarget, true, S_OK, true,
         serviceErrorDescription(unknownTarget, error)},
        {"GetLastError fails", unknownTarget, true, E_FAIL, true,
         "GetLastError failed: HRESULT 0x80040200L (FACILITY 0x4 CODE 0x200)"},
        {"no link", unknownTarget, false, S_OK, false,
         "\r\nThis is Win32 error: The service does not know the target.\r\n"
         "HRESULT 0x80040200L (FACILITY 0x4 CODE 0x200)"},
        {"facility 4, code 511", static_cast<HResult>(0x800401FFu), true, S_OK, false,
         systemErrorDescription(static_cast<HResult>(0x800401FFu))},
        {"another facility", static_cast<HResult>(0x80070200u), true, S_OK, false,
         systemErrorDescription(static_cast<HResult>(0x80070200u))},
        {"E_FAIL", E_FAIL, true, S_OK, false, systemErrorDescription(E_FAIL)},
    };
    for (const auto& c : cases) {
        LastErrorLink link(c.lastErrorResult, error);
        EXPECT_EQ(errorDescription(c.hr, c.withLink ? &link : nullptr), c.description) << c.name;
        EXPECT_EQ(link.asked, c.asked ? 1 : 0) << c.name;
    }
}

TEST(HaldeErrorsTest, DescriptionAsLines) {
    // Line breaks become LF, and leading and trailing line breaks are dropped.
    EXPECT_EQ(descriptionLines(systemErrorDescription(E_FAIL)),
              "This is Win32 error: E_FAIL Unspecified error\n"
              "HRESULT 0x80004005L (FACILITY 0x0 CODE 0x4005)");
    EXPECT_EQ(descriptionLines(">>> reason:\r\na\r\n\r\n>>> details:\r\n"),
              ">>> reason:\na\n\n>>> details:");
    EXPECT_EQ(descriptionLines("\r\n"), "");
}

TEST(HaldeErrorsTest, SystemMessagesAreOnePerResultAndOneLineEach) {
    std::set<HResult> seen;
    // Each result appears once, with a non-empty single-line text that `systemMessageText` finds
    // again. Unknown results give nullopt.
    for (const auto& m : systemMessages()) {
        EXPECT_TRUE(seen.insert(m.hr).second) << hresultText(m.hr);
        EXPECT_FALSE(m.text.empty()) << hresultText(m.hr);
        EXPECT_EQ(m.text.find_first_of("\r\n"), std::string_view::npos) << m.text;
        EXPECT_EQ(systemMessageText(m.hr), m.text);
    }
    EXPECT_EQ(systemMessageText(E_FAIL), "Unspecified error");
    EXPECT_EQ(systemMessageText(E_UNEXPECTED), "Catastrophic failure");
    EXPECT_EQ(systemMessageText(static_cast<HResult>(0x80001234u)), std::nullopt);
}

}  // namespace
}  // namespace orvento::link
